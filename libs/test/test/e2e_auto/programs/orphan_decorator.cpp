// A time limit for a test case that the suite does not hold (misspelled): the program must fail
// instead of silently running the case without its limit.
#define VARNO_AUTO_TEST_MAIN "orphan decorator"
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_SUITE(suite)

VARNO_AUTO_TEST_CASE_TIMEOUT(slow_cse, 10)
VARNO_AUTO_TEST_CASE(slow_case)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()
