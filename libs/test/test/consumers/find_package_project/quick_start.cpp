// The consumer's first file: a complete test program in the form of the README's quick start.
#define VARNO_AUTO_TEST_MAIN "consumer"
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_CASE(passes)
{
    VARNO_CHECK(1 + 1 == 2);
}

VARNO_AUTO_TEST_SUITE(group)

VARNO_AUTO_TEST_CASE(fails)
{
    VARNO_CHECK_EQUAL(1 + 1, 3);
}

VARNO_AUTO_TEST_SUITE_END()
