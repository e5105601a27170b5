// The second file of the auto-registered tree program: it reopens the first file's suites, and
// holds the cases with expected failures and time limits.
#include <varno/test/unit_test.hpp>

#include <unistd.h>

VARNO_AUTO_TEST_SUITE(outer)

VARNO_AUTO_TEST_CASE(gamma)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE(inner)

VARNO_AUTO_TEST_CASE(deep_more)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(limits)

VARNO_AUTO_TEST_CASE_EXPECTED_FAILURES(two_expected, 2)
VARNO_AUTO_TEST_CASE(two_expected)
{
    VARNO_CHECK_EQUAL(1, 2);
    VARNO_CHECK_EQUAL(3, 4);
}

VARNO_AUTO_TEST_CASE_EXPECTED_FAILURES(more_than_expected, 1)
VARNO_AUTO_TEST_CASE(more_than_expected)
{
    VARNO_CHECK_EQUAL(1, 2);
    VARNO_CHECK_EQUAL(3, 4);
}

VARNO_AUTO_TEST_CASE_TIMEOUT(too_slow, 1)
VARNO_AUTO_TEST_CASE(too_slow)
{
    for (;;)
        pause();
}

// Both decorators on one case: the limit is far away, and the one failure is allowed.
VARNO_AUTO_TEST_CASE_TIMEOUT(in_time, 30)
VARNO_AUTO_TEST_CASE_EXPECTED_FAILURES(in_time, 1)
VARNO_AUTO_TEST_CASE(in_time)
{
    VARNO_CHECK_EQUAL(5, 6);
}

VARNO_AUTO_TEST_SUITE_END()
