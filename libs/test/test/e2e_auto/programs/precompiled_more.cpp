// The second file of the precompiled-header program: its cases join the same master suite.
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_CASE(in_second_file)
{
    VARNO_CHECK(true);
}
