// Matcher checks as a user writes them: every matcher passing and failing, compositions, a matcher
// of the program's own, a predicate, all three levels, and a failed requirement that ends its case.
#define VARNO_AUTO_TEST_MAIN "matchers"
#include <varno/test/matchers.hpp>
#include <varno/test/unit_test.hpp>

#include <cstddef>
#include <limits>
#include <list>
#include <string>
#include <string_view>
#include <vector>

using namespace varno::matchers;

namespace {

// A matcher of the program's own: a class with match() and describe().
struct is_even {
    // A negative odd value leaves a remainder of -1, not 1, so comparing with 0 is right for
    // either sign.
    bool match(int v) const { return v % 2 == 0; }
    std::string describe() const { return "is even"; }
};

// One that also says its negation.
struct is_positive {
    // Zero and NaN are both refused, since neither compares greater than 0.
    bool match(double v) const { return v > 0; }
    std::string describe() const { return "is positive"; }
    std::string describe_negated() const { return "is not positive"; }
};

} // namespace

VARNO_AUTO_TEST_SUITE(strings)

VARNO_AUTO_TEST_CASE(passing)
{
    std::string const greeting = "hello, world";
    VARNO_CHECK_THAT(greeting, contains("lo, w"));
    VARNO_CHECK_THAT(greeting, starts_with("hello"));
    VARNO_CHECK_THAT(greeting, ends_with(std::string("world")));
    VARNO_CHECK_THAT("Hello", equals("hELLO", case_insensitive));
    // The class must cover each character, as the pattern has to span the whole of "a1b22".
    VARNO_CHECK_THAT(std::string_view("a1b22"), matches("[a-z0-9]+"));
    VARNO_CHECK_THAT(greeting, contains("WORLD", case_insensitive));
}

VARNO_AUTO_TEST_CASE(failing)
{
    std::string const greeting = "hello, world";
    // A null pointer rather than an empty string, to see how a string matcher treats a subject
    // with no text.
    char const* const none = nullptr;
    VARNO_CHECK_THAT(greeting, contains("bye"));
    VARNO_CHECK_THAT(greeting, starts_with("world"));
    VARNO_CHECK_THAT(greeting, ends_with("hello"));
    VARNO_CHECK_THAT(greeting, equals("Hello, World"));
    VARNO_CHECK_THAT(greeting, equals("HELLO", case_insensitive));
    VARNO_CHECK_THAT(greeting, matches("hello")); // the whole string must match
    // The bracket is never closed, so this is not a valid regular expression and no subject could
    // match it.
    VARNO_CHECK_THAT(greeting, matches("[unclosed"));
    VARNO_CHECK_THAT(none, contains("x"));
    VARNO_CHECK_THAT("tab\there", contains("\n"));
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(ranges)

VARNO_AUTO_TEST_CASE(passing)
{
    std::vector<std::string> const names = {"a", "b"};
    std::list<int> const numbers = {3, 1, 2};
    int const array[] = {4, 6};
    VARNO_CHECK_THAT(names, contains("b"));
    // The extra 2 and the order 3, 1, 2 do not matter here; unordered_equals below ignores only
    // the order.
    VARNO_CHECK_THAT(numbers, contains_all({1, 3}));
    VARNO_CHECK_THAT(numbers, unordered_equals({1, 2, 3}));
    VARNO_CHECK_THAT(numbers, unordered_equals(std::vector<int>{2, 3, 1}));
    VARNO_CHECK_THAT(numbers, size_is(3));
    // The size goes through a nested matcher: the array has 2 elements, and 2 lies exactly 1 from
    // 3, so the bound itself counts as within.
    VARNO_CHECK_THAT(array, size_is(within_abs(3, 1)));
    VARNO_CHECK_THAT(std::vector<int>(), is_empty());
    VARNO_CHECK_THAT(array, all_of(is_even()));
    VARNO_CHECK_THAT(numbers, any_of(is_even()));
    VARNO_CHECK_THAT(array, none_of(predicate([](int v) { return v > 10; }, "is above 10")));
}

VARNO_AUTO_TEST_CASE(failing)
{
    std::vector<std::string> const names = {"a", "b"};
    std::vector<int> const numbers = {3, 1, 2, 2};
    VARNO_CHECK_THAT(names, contains("c"));
    VARNO_CHECK_THAT(numbers, contains_all({1, 5}));
    // Both sides have four elements and the same distinct values; only the repeats differ, 2 twice
    // against 3 twice, so duplicates have to be counted.
    VARNO_CHECK_THAT(numbers, unordered_equals({1, 2, 3, 3}));
    VARNO_CHECK_THAT(numbers, size_is(3));
    // The size is 4, which the inner matcher accepts, so its negation fails.
    VARNO_CHECK_THAT(numbers, size_is(!within_abs(4, 1)));
    VARNO_CHECK_THAT(numbers, is_empty());
    VARNO_CHECK_THAT(numbers, all_of(is_even()));
    VARNO_CHECK_THAT(numbers, any_of(predicate([](int v) { return v > 10; }, "is above 10")));
    VARNO_CHECK_THAT(numbers, none_of(is_even()));
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(numbers)

VARNO_AUTO_TEST_CASE(passing)
{
    // In binary doubles the sum is 0.30000000000000004, the next value above 0.3 and about 5.6e-17
    // away from it.
    double const sum = 0.1 + 0.2;
    VARNO_CHECK_THAT(sum, within_abs(0.3, 1e-15));
    VARNO_CHECK_THAT(sum, within_rel(0.3, 1e-15));
    VARNO_CHECK_THAT(sum, within_ulp(0.3, 1));
    // In single precision the sum rounds to the same value as 0.3f, so a distance of 0 is enough.
    VARNO_CHECK_THAT(0.1f + 0.2f, within_ulp(0.3f, 0));
    // The two zeros differ in their sign bit yet compare equal, so they must count as 0 steps
    // apart.
    VARNO_CHECK_THAT(-0.0, within_ulp(0.0, 0));
}

VARNO_AUTO_TEST_CASE(failing)
{
    double const sum = 0.1 + 0.2;
    double const not_a_number = std::numeric_limits<double>::quiet_NaN();
    VARNO_CHECK_THAT(sum, within_abs(0.3, 1e-17));
    // The relative difference is about 1.9e-16, above this tolerance but below the 1e-15 that
    // passes.
    VARNO_CHECK_THAT(sum, within_rel(0.3, 1e-17));
    VARNO_CHECK_THAT(sum, within_ulp(0.3, 0));
    // A difference with NaN is NaN, which compares false with any tolerance, however large.
    VARNO_CHECK_THAT(not_a_number, within_abs(0.0, 1e300));
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(compositions)

VARNO_AUTO_TEST_CASE(passing)
{
    std::string const path = "src/main.cpp";
    VARNO_CHECK_THAT(path, starts_with("src/") && ends_with(".cpp"));
    VARNO_CHECK_THAT(path, ends_with(".hpp") || ends_with(".cpp"));
    VARNO_CHECK_THAT(path, !contains(".."));
    VARNO_CHECK_THAT(4, is_even() && !predicate([](int v) { return v > 10; }, "is above 10"));
}

VARNO_AUTO_TEST_CASE(failing)
{
    std::string const path = "src/main.cpp";
    // The second half holds, so the failure comes from the prefix alone.
    VARNO_CHECK_THAT(path, starts_with("include/") && ends_with(".cpp"));
    VARNO_CHECK_THAT(path, ends_with(".hpp") || ends_with(".h"));
    VARNO_CHECK_THAT(path, !contains("main"));
    // Both halves fail: the path starts with "s", and it does end with ".cpp".
    VARNO_CHECK_THAT(path, (starts_with("a") || starts_with("b")) && !ends_with(".cpp"));
    VARNO_CHECK_THAT(7, is_even());
    VARNO_CHECK_THAT(7, !is_even());
    // Neither side holds: the value is negative, and it lies 0.5 from -1, beyond 0.25.
    VARNO_CHECK_THAT(-1.5, is_positive() || within_abs(-1, 0.25));
    // The distance is now 0, so the inner "or" holds through its second side and the negation
    // fails.
    VARNO_CHECK_THAT(-1.5, !(is_positive() || within_abs(-1.5, 0.25)));
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(levels)

VARNO_AUTO_TEST_CASE(warning_and_requirement)
{
    std::vector<int> const empty;
    // An empty vector does not have size 1, but a warning lets the case go on to the requirement.
    VARNO_WARN_THAT(empty, size_is(1));
    VARNO_REQUIRE_THAT(empty, !is_empty());
    VARNO_ERROR("not reached");
}

VARNO_AUTO_TEST_CASE(requirement_passes)
{
    VARNO_REQUIRE_THAT(std::string("x"), equals("x"));
    VARNO_WARN_THAT(2, is_even());
}

VARNO_AUTO_TEST_SUITE_END()
