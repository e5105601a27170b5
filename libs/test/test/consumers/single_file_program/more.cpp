// The program's second file: the ordinary header only, whichever way the library is built.
#include <varno/test/unit_test.hpp>

#include <string>
#include <vector>

VARNO_AUTO_TEST_SUITE(group)

VARNO_AUTO_TEST_CASE(collections)
{
    std::vector<int> const left{1, 2, 3};
    std::vector<int> const right{1, 2, 4};
    VARNO_CHECK_EQUAL_COLLECTIONS(left.begin(), left.end(), right.begin(), right.end());
    VARNO_WARN_MESSAGE(std::string("a") == "b", "only a warning");
}

VARNO_AUTO_TEST_SUITE_END()
