// Test cases for the run-control parameters: passing ones, one that always fails, and one that
// fails on the second of its runs only, as a flaky test does, so that repeats tell it apart.
#define VARNO_AUTO_TEST_MAIN "run control"
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_SUITE(steady)

VARNO_TEST("passes") { VARNO_CHECK(true); }

VARNO_TEST("always fails")
{
    int const answer = 41;
    VARNO_CHECK_EQUAL(answer, 42); // the check a debugger stops at
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_TEST("flaky")
{
    static int runs = 0;
    ++runs;
    VARNO_CHECK_NE(runs, 2);
}

VARNO_TEST("fails as well") { VARNO_ERROR("on every run"); }

VARNO_TEST("passes at the end") { VARNO_CHECK(true); }
