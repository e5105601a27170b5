// A small ordinary run (a passing case, a failing one, a message) whose output shows what the
// runtime parameters chose; the bad-input cases start it with every parameter given a bad value.
#define VARNO_AUTO_TEST_MAIN "bad input"
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_CASE(passes)
{
    VARNO_CHECK(1 + 1 == 2);
}

VARNO_AUTO_TEST_CASE(fails)
{
    VARNO_MESSAGE("a message");
    VARNO_CHECK_EQUAL(1 + 1, 3);
}
