// A typed declaration listing one type twice would make two test cases of one name, one of them
// impossible to select: the tree is refused, as for two declarations of one name.
#define VARNO_AUTO_TEST_MAIN "generated duplicate"
#include <varno/test/test_case_template.hpp>
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_CASE_TEMPLATE(twice_listed, T, int, long, int)
{
    VARNO_CHECK(T() == T());
}
