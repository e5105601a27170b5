// A test program built with varno/test/unit_test.hpp as its precompiled header: the header is
// already included when this file defines its master suite's name and includes it again.
#define VARNO_AUTO_TEST_MAIN "precompiled"
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_SUITE(checks)

VARNO_AUTO_TEST_CASE(passes)
{
    VARNO_CHECK_EQUAL(1 + 1, 2);
}

VARNO_AUTO_TEST_CASE(fails)
{
    VARNO_CHECK_EQUAL(2 + 2, 5);
}

VARNO_AUTO_TEST_SUITE_END()
