// A test program built with pkg-config and the compiler alone.
#define VARNO_AUTO_TEST_MAIN "plain build"
#include <varno/test/unit_test.hpp>

#include <vector>

VARNO_AUTO_TEST_SUITE(vectors)

VARNO_AUTO_TEST_CASE(grows)
{
    std::vector<int> v;
    v.push_back(1);
    VARNO_CHECK_EQUAL(v.size(), 1u);
}

VARNO_AUTO_TEST_SUITE_END()
