// Component tests of the matchers: what each matches and how it says a value does not, the
// compositions' texts, the distances of floating-point values, and a matcher of a test program.
#include <varno/test/matchers.hpp>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <forward_list>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace varno::matchers;
namespace detail = varno::matchers::detail;

// Owns its strings, so a row outlives the matcher and the value it was made from, which are mostly
// temporaries.
struct outcome {
    std::string name;
    bool matched;
    std::string describe;
    std::string negated;
};

// Takes the value by reference to const, so a literal such as "Hello" arrives as a char array and
// not as a pointer. All three answers are taken here, before the temporaries of the calling
// expression die.
template <typename Value, typename Matcher>
outcome run(std::string name, Value const& value, Matcher const& m)
{
    return {std::move(name), static_cast<bool>(m.match(value)), detail::description_of(m),
            detail::negated_description_of(m)};
}

// The least these tests ask of a matcher of their own: match and describe, with no base class and
// no negated text. Its negation is then worded by the library as "does not satisfy (is even)".
struct is_even {
    bool match(int v) const { return v % 2 == 0; }
    std::string describe() const { return "is even"; }
};

struct expected_outcome {
    bool matched;
    char const* describe;
    char const* negated;
};

// Rows are paired by position, so a row added to one list needs its partner at the same place in
// the other. The name traced for a failure comes from the outcome.
void expect_rows(std::vector<outcome> const& got, std::vector<expected_outcome> const& want)
{
    // Returns from this function on a mismatch, which keeps want[i] below within bounds.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].name);
        EXPECT_EQ(got[i].matched, want[i].matched);
        EXPECT_EQ(got[i].describe, want[i].describe);
        EXPECT_EQ(got[i].negated, want[i].negated);
    }
}

TEST(matchers, StringsMatchByTheirCharactersWithOrWithoutCase)
{
    std::string const s = "Hello";
    // Typed as a C string on purpose: a bare nullptr would reach run as std::nullptr_t. The empty
    // part that "Hello" contains is not found in a null text.
    char const* const null_text = nullptr;
    // The row of bytes above ASCII compares the UTF-8 forms of an upper-case and a lower-case e
    // with acute accent, which stay different although case is ignored. A regular expression has
    // to cover the whole text, so "ell" fails on "Hello". An invalid one gives a mismatch, not an
    // exception.
    std::vector<outcome> const got = {
        run("empty part is contained", s, contains("")),
        run("part longer than the text", std::string("ab"), contains("abc")),
        run("ascii case folded", s, contains("ELL", case_insensitive)),
        run("case kept by default", s, starts_with("h")),
        run("ends, folded", s, ends_with("LO", case_insensitive)),
        run("equals needs the whole text", s, equals("Hell")),
        run("char array value", "Hello", equals("hello", case_insensitive)),
        run("null C string matches nothing", null_text, contains("")),
        run("bytes above ASCII are not folded", std::string("\xc3\x89"),
            equals("\xc3\xa9", case_insensitive)),
        run("regex whole string", s, matches("H.*o")),
        run("regex partial is no match", s, matches("ell")),
        run("regex invalid", s, matches("(")),
    };
    // The invalid expression is named as such in both texts, so a reader of either one learns why
    // nothing matched.
    expect_rows(
        got,
        {
            {true, "contains \"\"", "does not contain \"\""},
            {false, "contains \"abc\"", "does not contain \"abc\""},
            {true, "contains \"ELL\" (ignoring case)", "does not contain \"ELL\" (ignoring case)"},
            {false, "starts with \"h\"", "does not start with \"h\""},
            {true, "ends with \"LO\" (ignoring case)", "does not end with \"LO\" (ignoring case)"},
            {false, "equals \"Hell\"", "does not equal \"Hell\""},
            {true, "equals \"hello\" (ignoring case)", "does not equal \"hello\" (ignoring case)"},
            {false, "contains \"\"", "does not contain \"\""},
            {false, "equals \"\xc3\xa9\" (ignoring case)", "does not equal \"\xc3\xa9\" (ignoring case)"},
            {true, "matches \"H.*o\"", "does not match \"H.*o\""},
            {false, "matches \"ell\"", "does not match \"ell\""},
            {false, "matches \"(\", not a valid regular expression",
             "does not match \"(\", not a valid regular expression"},
        });
}

TEST(matchers, RangesAreSearchedCountedAndComparedInAnyOrder)
{
    std::vector<int> const v = {3, 1, 2, 1};
    // std::forward_list has no size(), so size_is has to count its elements.
    std::forward_list<int> const no_size_member = {5, 6};
    std::vector<char const*> const c_strings = {"a", "b"};
    // An array of its own, so its address differs from that of the "b" in c_strings, and a
    // comparison of pointers would not find it.
    char buffer[] = "b";
    // In the counts row both sides have four elements, but v holds 1 twice and 2 once while the
    // list has it the other way round. {1, 2, 3} has the same distinct values and fails on size
    // alone. The size of v is 4, which is 2 away from 2 and so outside the margin of 0.5. On an
    // empty range none_of holds and any_of does not.
    std::vector<outcome> const got = {
        run("element", v, contains(2)),
        run("C strings by their characters", c_strings, contains(static_cast<char const*>(buffer))),
        run("all listed", v, contains_all({1, 3})),
        run("one listed missing", v, contains_all({1, 4})),
        run("same counts", v, unordered_equals({1, 1, 2, 3})),
        run("counts differ", v, unordered_equals({1, 2, 2, 3})),
        run("sizes differ", v, unordered_equals({1, 2, 3})),
        run("size counted by walking", no_size_member, size_is(2)),
        run("size by a matcher", v, size_is(!within_abs(2, 0.5))),
        run("empty", std::string(), is_empty()),
        run("all of", v, all_of(is_even())),
        run("any of", v, any_of(is_even())),
        run("none of an empty range", std::vector<int>(), none_of(is_even())),
        run("any of an empty range", std::vector<int>(), any_of(is_even())),
    };
    // The negation of a statement about all elements speaks of one element, and the reverse: "has
    // every element matching" turns into "has an element not matching".
    expect_rows(got,
                {
                    {true, "contains 2", "does not contain 2"},
                    {true, "contains \"b\"", "does not contain \"b\""},
                    {true, "contains all of {1, 3}", "does not contain all of {1, 3}"},
                    {false, "contains all of {1, 4}", "does not contain all of {1, 4}"},
                    {true, "equals {1, 1, 2, 3} in any order", "does not equal {1, 1, 2, 3} in any order"},
                    {false, "equals {1, 2, 2, 3} in any order", "does not equal {1, 2, 2, 3} in any order"},
                    {false, "equals {1, 2, 3} in any order", "does not equal {1, 2, 3} in any order"},
                    {true, "has size 2", "does not have size 2"},
                    {true, "has a size that is not within 0.5 of 2", "has a size that is within 0.5 of 2"},
                    {true, "is empty", "is not empty"},
                    {false, "has every element matching (is even)", "has an element not matching (is even)"},
                    {true, "has an element matching (is even)", "has no element matching (is even)"},
                    {true, "has no element matching (is even)", "has an element matching (is even)"},
                    {false, "has an element matching (is even)", "has no element matching (is even)"},
                });
}

// A negated composition is worded by De Morgan's laws: the parts are negated and "and" changes
// places with "or". The negated text is therefore a sentence about the parts, not a "not" before
// the whole.
TEST(matchers, CompositionsSayTheirPartsAndTheNegationOfTheWhole)
{
    auto const starts = starts_with("a");
    auto const ends = ends_with("z");
    // In the nested row "az" both starts with "a" and ends with "z", so the left part holds and
    // the right part does not, and the whole is false. For 3 the matcher !is_even() matches, and
    // its negated text is the plain "is even" again.
    std::vector<outcome> const got = {
        run("and", std::string("abz"), starts && ends),
        run("or", std::string("b"), starts || ends),
        run("not", std::string("a"), !starts),
        run("not of a matcher without a negation", 3, !is_even()),
        run("nested parts in parentheses", std::string("az"), (starts || ends) && !(starts && ends)),
        run("predicate", 9, predicate([](int x) { return x > 5; }, std::string("is above 5"))),
    };
    expect_rows(got, {
                         {true, "starts with \"a\" and ends with \"z\"",
                          "does not start with \"a\" or does not end with \"z\""},
                         {false, "starts with \"a\" or ends with \"z\"",
                          "does not start with \"a\" and does not end with \"z\""},
                         {false, "does not start with \"a\"", "starts with \"a\""},
                         {true, "does not satisfy (is even)", "is even"},
                         {false,
                          "(starts with \"a\" or ends with \"z\") and (does not start with \"a\" or does not "
                          "end with \"z\")",
                          "(does not start with \"a\" and does not end with \"z\") or (starts with \"a\" and "
                          "ends with \"z\")"},
                         {true, "is above 5", "does not satisfy (is above 5)"},
                     });
}

TEST(matchers, NumbersWithinAMarginAFractionOrAFewRepresentableValues)
{
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // In binary this is not 0.3 but the next double above it, about 5.6e-17 away. That gap lies
    // between the margins 1e-16 and 1e-17 below and is exactly one ULP.
    double const sum = 0.1 + 0.2;
    // Infinity minus infinity is NaN, so equal infinities need more than a test of the difference.
    // The relative margin is a fraction of the larger magnitude: 100 and 110 differ by 10, within
    // 11, in either order, while 100 and 112 differ by 12, beyond 11.2. In float, 0.1f + 0.2f
    // rounds to the same value as 0.3f, hence a distance of 0.
    std::vector<outcome> const got = {
        run("absolute", sum, within_abs(0.3, 1e-16)),
        run("absolute too tight", sum, within_abs(0.3, 1e-17)),
        run("equal infinities", inf, within_abs(inf, 0)),
        run("nan is near nothing", nan, within_abs(nan, inf)),
        run("relative to the larger", 110.0, within_rel(100, 0.1)),
        run("relative, symmetric", 100.0, within_rel(110, 0.1)),
        run("relative too tight", 100.0, within_rel(112, 0.1)),
        run("one ulp", sum, within_ulp(0.3, 1)),
        run("float in its own type", 0.1f + 0.2f, within_ulp(0.3f, 0)),
    };
    expect_rows(got, {
                         {true, "is within 1e-16 of 0.3", "is not within 1e-16 of 0.3"},
                         {false, "is within 1e-17 of 0.3", "is not within 1e-17 of 0.3"},
                         {true, "is within 0 of inf", "is not within 0 of inf"},
                         {false, "is within inf of nan", "is not within inf of nan"},
                         {true, "is within a relative 0.1 of 100", "is not within a relative 0.1 of 100"},
                         {true, "is within a relative 0.1 of 110", "is not within a relative 0.1 of 110"},
                         {false, "is within a relative 0.1 of 112", "is not within a relative 0.1 of 112"},
                         {true, "is within 1 ULP of 0.3", "is not within 1 ULP of 0.3"},
                         {true, "is within 0 ULP of 0.3", "is not within 0 ULP of 0.3"},
                     });
}

// The distance is the number of steps from one representable value to the next. The two zeros
// count as one value, so from the smallest negative to the smallest positive double is two steps.
// Infinity is one step past DBL_MAX, and NaN gets the largest distance there is.
TEST(matchers, UlpDistanceCountsRepresentableValuesAcrossZero)
{
    struct row {
        double a, b;
        std::uint64_t distance;
    } const rows[] = {
        {0.0, -0.0, 0},
        {1.0, std::nextafter(1.0, 2.0), 1},
        {-DBL_TRUE_MIN, DBL_TRUE_MIN, 2},
        {-1.0, std::nextafter(-1.0, -2.0), 1},
        {DBL_MAX, std::numeric_limits<double>::infinity(), 1},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, UINT64_MAX},
    };
    for (row const& r : rows) {
        EXPECT_EQ(detail::ulp_distance(r.a, r.b), r.distance) << r.a << " " << r.b;
        // The distance must not depend on the order of the arguments.
        EXPECT_EQ(detail::ulp_distance(r.b, r.a), r.distance) << r.b << " " << r.a;
    }
    // Float arguments have to be measured in float steps. Widened to double, the pair on the next
    // line would be 2^29 steps apart instead of 1.
    EXPECT_EQ(detail::ulp_distance(-FLT_TRUE_MIN, FLT_TRUE_MIN), 2u);
    EXPECT_EQ(detail::ulp_distance(1.0f, std::nextafter(1.0f, 0.0f)), 1u);
}

// A matcher made from a named string sees later changes to it, so that string must outlive the
// matcher. One made from a temporary has to hold its own copy, since the temporary is gone by the
// next statement.
TEST(matchers, AMatcherKeepsAnLvalueByReferenceAndATemporaryByValue)
{
    std::string text = "abc";
    auto const kept = contains(text);
    text = "xyz";
    // Holds only if the matcher now looks for "xyz"; a copy of the old "abc" would not be found in
    // "wxyz".
    EXPECT_TRUE(kept.match(std::string("wxyz")));
    auto const copied = contains(std::string("abc"));
    EXPECT_TRUE(copied.match(std::string("abcd")));
}

} // namespace
