// The first of two files that both declare suite/twice: the program must fail, since one path
// could not name one test case.
#define VARNO_AUTO_TEST_MAIN "duplicate"
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_SUITE(suite)

VARNO_AUTO_TEST_CASE(twice)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()
