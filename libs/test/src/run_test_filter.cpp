// The run-test selection of auto-registered units.
#include <varno/test/impl/run_test_filter.ipp>
