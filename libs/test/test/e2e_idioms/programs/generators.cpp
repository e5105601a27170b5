// Values generated inside test cases: a list, each generator kind, two generators crossed, a
// generator with sections before and after it, one on a fixture, one in a data-driven case, and
// failures of each kind inside a generated path (a check, a requirement, an exception).
#define VARNO_AUTO_TEST_MAIN "generators"
#include <varno/test/data_test_case.hpp>
#include <varno/test/generators.hpp>
#include <varno/test/unit_test.hpp>

#include <stdexcept>
#include <string>
#include <tuple>

namespace {

int twice(int x)
{
    return x == 3 ? 7 : 2 * x;
}

struct counter {
    int start = 10;
};

} // namespace

VARNO_AUTO_TEST_SUITE(kinds)

VARNO_TEST("a list of values")
{
    auto x = VARNO_GENERATE(1, 2, 3, 4);
    VARNO_CHECK_EQUAL(twice(x), 2 * x);
}

VARNO_TEST("values of a type")
{
    auto word = VARNO_GENERATE(varno::gen::values<std::string>({"one", "three"}));
    VARNO_CHECK_LT(word.size(), 5u);
}

VARNO_TEST("a range with a step")
{
    auto x = VARNO_GENERATE(varno::gen::range(0, 10, 4));
    VARNO_CHECK_EQUAL(x % 4, 0);
}

VARNO_TEST("random numbers")
{
    auto x = VARNO_GENERATE(varno::gen::random(1, 6, 3));
    VARNO_CHECK(x >= 1 && x <= 6);
}

VARNO_TEST("a table of rows")
{
    auto [word, length] = VARNO_GENERATE(varno::gen::table<std::string, std::size_t>({{"ab", 2}, {"abc", 4}}));
    VARNO_CHECK_EQUAL(word.size(), length);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(combined)

VARNO_TEST("two generators cross")
{
    auto a = VARNO_GENERATE(1, 2);
    auto b = VARNO_GENERATE(10, 20);
    VARNO_CHECK_NE(a * b, 40);
}

VARNO_TEST("sections before and after")
{
    VARNO_SECTION("before") { VARNO_CHECK(true); }
    auto x = VARNO_GENERATE(1, 2);
    VARNO_SECTION("after")
    {
        VARNO_SECTION("positive") { VARNO_CHECK_GT(x, 0); }
        VARNO_SECTION("small") { VARNO_CHECK_LT(x, 2); }
    }
}

VARNO_FIXTURE_TEST("on a fresh fixture", counter)
{
    auto step = VARNO_GENERATE(1, 2);
    start += step;
    VARNO_CHECK_EQUAL(start, 10 + step);
}

VARNO_DATA_TEST_CASE(in_a_data_case, factor, {1, 3})
{
    auto x = VARNO_GENERATE(1, 2);
    VARNO_CHECK_EQUAL(twice(x * factor), 2 * x * factor);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(failures)

VARNO_TEST("a requirement ends one value's run")
{
    auto x = VARNO_GENERATE(1, 2, 3);
    VARNO_REQUIRE_NE(x, 2);
    VARNO_CHECK(true);
}

VARNO_TEST("an exception ends one value's run")
{
    auto text = VARNO_GENERATE(varno::gen::values<std::string>({"7", "x1"}));
    VARNO_CHECK_EQUAL(std::stoi(text), 7);
}

VARNO_AUTO_TEST_SUITE_END()
