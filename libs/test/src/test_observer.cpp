// Compiles the test observer interface into the library.
#include <varno/test/impl/test_observer.ipp>
