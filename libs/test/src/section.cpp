// Compiles sections of test cases into the library.
#include <varno/test/impl/section.ipp>
