// Compiles the runner of test thread bodies into the library.
#include <varno/test/impl/test_thread.ipp>
