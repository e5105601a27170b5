// A label that the selection syntax or CTest's list of labels would change is refused.
#define VARNO_AUTO_TEST_MAIN "bad label"
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_CASE_LABELS(a_case, "ok", "two words")
VARNO_AUTO_TEST_CASE(a_case)
{
    VARNO_CHECK(true);
}
