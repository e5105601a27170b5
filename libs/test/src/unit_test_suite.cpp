// Compiles the test tree into the library.
#include <varno/test/impl/unit_test_suite.ipp>
