// A labels decorator whose case is declared in another suite labels nothing: the tree is refused,
// as for the other decorators.
#define VARNO_AUTO_TEST_MAIN "orphan labels"
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_CASE_LABELS(elsewhere, "slow")

VARNO_AUTO_TEST_SUITE(inner)

VARNO_AUTO_TEST_CASE(elsewhere)
{
    VARNO_CHECK(true);
}

VARNO_AUTO_TEST_SUITE_END()
