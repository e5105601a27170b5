// Captured values as a user writes them: several at once, expressions with commas inside
// brackets, strings and containers printed as operands, values that change after the capture,
// nested scopes, and a capture that ends with its block.
#define VARNO_AUTO_TEST_MAIN "captures"
#include <varno/test/unit_test.hpp>

#include <map>
#include <string>
#include <vector>

namespace {

int add(int a, int b)
{
    return a + b;
}

} // namespace

VARNO_AUTO_TEST_CASE(several_values)
{
    int const a = 3;
    std::string const b = "x";
    std::vector<int> const v = {1, 2};
    VARNO_TEST_CAPTURE(a, b, v);
    VARNO_CHECK(a == 4);
    VARNO_CHECK_EQUAL(b, "y");
}

VARNO_AUTO_TEST_CASE(expressions)
{
    int const x = 2;
    char const c = 'q';
    VARNO_TEST_CAPTURE(add(x, 1), x * 2, c, "a, \"b\"");
    VARNO_CHECK(add(x, 1) == 4);
}

VARNO_AUTO_TEST_CASE(value_at_the_failure)
{
    int i = 0;
    VARNO_TEST_CAPTURE(i);
    for (; i < 3; ++i)
        VARNO_CHECK(i < 2);
}

VARNO_AUTO_TEST_CASE(nested_scopes)
{
    std::map<std::string, int> const counts = {{"a", 1}};
    VARNO_TEST_CAPTURE(counts);
    for (int row = 0; row < 2; ++row) {
        VARNO_TEST_INFO("row " << row);
        VARNO_TEST_CAPTURE(row);
        VARNO_CHECK(row == 0);
    }
    {
        double const ratio = 0.1 + 0.2;
        VARNO_TEST_CAPTURE(ratio);
    }
    VARNO_CHECK(counts.size() == 2);
}

VARNO_AUTO_TEST_CASE(passing_checks_show_nothing)
{
    int const a = 1;
    VARNO_TEST_CAPTURE(a);
    VARNO_CHECK(a == 1);
    VARNO_WARN(a == 2);
    VARNO_MESSAGE("a message carries no context");
}
