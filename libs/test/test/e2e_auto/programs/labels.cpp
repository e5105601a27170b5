// Labels on test cases, suites and generated sets: listed, selected with --run_test=@label, and
// handed to CTest by the discovery.
#define VARNO_AUTO_TEST_MAIN "labels"
#include <varno/test/data_test_case.hpp>
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_CASE(plain)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_CASE_LABELS(uploads, "slow", "network")
VARNO_AUTO_TEST_CASE(uploads)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE(storage)
VARNO_AUTO_TEST_SUITE_LABELS("database")

VARNO_AUTO_TEST_CASE(reads)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_CASE_LABELS(writes, "slow")
VARNO_AUTO_TEST_CASE(writes)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()

// A generated set takes its labels on its suite.
VARNO_AUTO_TEST_CASE_LABELS(sizes, "fast")
VARNO_DATA_TEST_CASE(sizes, n, {1, 2})
{
    VARNO_CHECK(n > 0);
}
