// A run that a critical error ends in its first test case: the cases after it, in the same
// suite, in a later suite and in a suite nested in that one, never run, and the report must
// still count all four cases the run announced.
#define VARNO_AUTO_TEST_MAIN "aborted_run"
#include <varno/test/unit_test.hpp>

#include <csignal>

VARNO_AUTO_TEST_CASE(crashes)
{
    VARNO_CHECK(true);
    std::raise(SIGSEGV);
}

VARNO_AUTO_TEST_CASE(next_case)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE(later)

VARNO_AUTO_TEST_CASE(first)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE(deeper)

VARNO_AUTO_TEST_CASE(last)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE_END()
