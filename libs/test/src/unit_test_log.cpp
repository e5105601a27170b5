// Compilation unit of the log core.
#include <varno/test/impl/unit_test_log.ipp>
