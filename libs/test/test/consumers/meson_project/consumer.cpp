// The Meson consumer's test program: the README's quick start with one case that fails.
#define VARNO_AUTO_TEST_MAIN "meson consumer"
#include <varno/test/unit_test.hpp>

#include <vector>

VARNO_AUTO_TEST_CASE(passes)
{
    VARNO_CHECK_EQUAL(1 + 1, 2);
}

VARNO_AUTO_TEST_CASE(fails)
{
    VARNO_CHECK_EQUAL(1 + 1, 3);
}

VARNO_AUTO_TEST_SUITE(vectors)

VARNO_AUTO_TEST_CASE(push_back_grows)
{
    std::vector<int> v;
    v.push_back(7);
    VARNO_REQUIRE_EQUAL(v.size(), 1u);
    VARNO_CHECK(v[0] == 7);
}

VARNO_AUTO_TEST_SUITE_END()
