// An auto-registered program whose VARNO_AUTO_TEST_MAIN has no value: the master suite gets the
// default name.
#define VARNO_AUTO_TEST_MAIN
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_CASE(only_case)
{
    VARNO_CHECK(true);
}
