// The runtime parameters' header at the place where programs written for earlier versions
// include it; the declarations are in varno/test/unit_test_parameters.hpp.
#ifndef VARNO_TEST_DETAIL_UNIT_TEST_PARAMETERS_HPP
#define VARNO_TEST_DETAIL_UNIT_TEST_PARAMETERS_HPP

#include <varno/test/unit_test_parameters.hpp>

#endif
