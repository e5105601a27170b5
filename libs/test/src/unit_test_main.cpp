// Compiles the library-supplied main into the library.
#include <varno/test/impl/unit_test_main.ipp>
