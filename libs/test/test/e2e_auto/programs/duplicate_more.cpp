// The second file declaring suite/twice.
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_SUITE(suite)

VARNO_AUTO_TEST_CASE(twice)
{
    VARNO_CHECK(false);
}

VARNO_AUTO_TEST_SUITE_END()
