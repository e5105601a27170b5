// The runtime parameters.
#include <varno/test/impl/unit_test_parameters.ipp>
