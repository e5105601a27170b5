// Test cases declared in a program that forgot VARNO_AUTO_TEST_MAIN: no file defines the master
// suite, so the framework has no tree; it says which macro would have provided one.
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_CASE(never_runs)
{
    VARNO_CHECK(true);
}
