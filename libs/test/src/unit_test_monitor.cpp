// Compiles the unit test monitor into the library.
#include <varno/test/impl/unit_test_monitor.ipp>
