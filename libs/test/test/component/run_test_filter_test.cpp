// Component tests of the run-test selection: wildcard matching of names and the classification
// of unit paths against the parsed parameter value.
#include <varno/test/detail/run_test_filter.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varno::unit_test::const_string;
using varno::unit_test::ut_detail::run_test_filter;
using varno::unit_test::ut_detail::wildcard_match;

struct wildcard_case {
    char const* pattern;
    char const* name;
    bool matches;
};

TEST(WildcardMatch, MatchesWholeNamesWithStarsStandingForAnyRun)
{
    wildcard_case const cases[] = {
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"*", "anything at all", true},
        {"a*", "a", true},
        {"a*", "abc", true},
        {"a*", "ba", false},
        {"*c", "abc", true},
        {"*c", "abcd", false},
        {"a*c", "ac", true},
        {"a*c", "abbbc", true},
        {"a*c", "abcb", false},
        {"*b*", "abc", true},
        {"*b*", "acd", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxcyyb", false},
        // A later star must be able to take over after an early partial match.
        {"*ab", "aab", true},
        {"*aab", "aaab", true},
        {"a**b", "ab", true},
        {"Check", "check", false},
    };
    for (wildcard_case const& c : cases)
        EXPECT_EQ(c.matches, wildcard_match(c.pattern, c.name))
            << '"' << c.pattern << "\" vs \"" << c.name << '"';
}

TEST(WildcardMatch, ManyStarsOnALongMismatchStayFast)
{
    std::string name(5000, 'a');
    std::string pattern;
    for (int i = 0; i < 50; ++i)
        pattern += "*a";
    pattern += "b";
    EXPECT_FALSE(wildcard_match(const_string(pattern), const_string(name)));
}

std::vector<const_string> path_of(std::vector<char const*> const& names)
{
    return std::vector<const_string>(names.begin(), names.end());
}

struct classify_case {
    char const* value;
    std::vector<char const*> unit_path;
    run_test_filter::match expected;
};

TEST(RunTestFilter, ClassifiesUnitPathsAgainstEveryListedPath)
{
    auto const excluded = run_test_filter::excluded;
    auto const on_path = run_test_filter::on_path;
    auto const selected = run_test_filter::selected;
    classify_case const cases[] = {
        // An exact path selects its unit and everything beneath it, and marks its ancestors.
        {"s/t", {"s"}, on_path},
        {"s/t", {"s", "t"}, selected},
        {"s/t", {"s", "t", "u"}, selected},
        {"s/t", {"s", "x"}, excluded},
        {"s/t", {"x"}, excluded},
        {"s/t", {"x", "t"}, excluded},
        {"s", {"s"}, selected},
        {"s", {"s", "anything"}, selected},
        {"s", {"sx"}, excluded},
        // Wildcards match within one name only.
        {"s*", {"suite"}, selected},
        {"*/t", {"a"}, on_path},
        {"*/t", {"a", "t"}, selected},
        {"*/t", {"a", "u"}, excluded},
        {"s/*", {"s", "t"}, selected},
        {"*", {"t"}, selected},
        // Several paths: the strongest outcome wins, whichever comes first.
        {"a/b,c", {"c"}, selected},
        {"a/b,c", {"a"}, on_path},
        {"a/b,a", {"a"}, selected},
        {"a,a/b", {"a", "z"}, selected},
        {"a/b,c", {"d"}, excluded},
        // Empty names and empty paths are left out.
        {"s/", {"s"}, selected},
        {"s//t", {"s", "t"}, selected},
        {",s,", {"s"}, selected},
        {",s,", {"t"}, excluded},
    };
    for (classify_case const& c : cases) {
        run_test_filter filter{const_string(c.value)};
        EXPECT_FALSE(filter.selects_everything()) << c.value;
        EXPECT_EQ(c.expected, filter.classify(path_of(c.unit_path))) << "value \"" << c.value << '"';
    }
}

TEST(RunTestFilter, AValueWithoutAnyPathSelectsEverything)
{
    for (char const* value : {"", ",", "/", ",/,"}) {
        run_test_filter filter{const_string(value)};
        EXPECT_TRUE(filter.selects_everything()) << '"' << value << '"';
        EXPECT_EQ(run_test_filter::selected, filter.classify(path_of({"any"}))) << '"' << value << '"';
    }
}

// A path that starts with '@' is a label pattern: it selects by label, never by name, and alone it
// leaves every unit to be decided by its labels (on_path: something beneath may carry one).
TEST(RunTestFilter, LabelPatternsSelectByLabelOnly)
{
    struct label_case {
        char const* value;
        char const* label;
        bool selects_label;
        char const* name;
        run_test_filter::match by_path;
    };
    label_case const cases[] = {
        {"@slow", "slow", true, "slow", run_test_filter::on_path},
        {"@slow", "slower", false, "x", run_test_filter::on_path},
        {"@sl*", "slower", true, "x", run_test_filter::on_path},
        {"@a/b", "a/b", true, "a", run_test_filter::on_path}, // '/' is part of the label pattern
        {"@slow,s", "slow", true, "s", run_test_filter::selected},
        {"@slow,s", "db", false, "t", run_test_filter::excluded},
        {"s/@x", "x", false, "s", run_test_filter::on_path}, // '@' inside a path is a character of a name
        {"@", "", false, "x", run_test_filter::selected},    // an empty label pattern is left out
    };
    for (label_case const& c : cases) {
        run_test_filter filter{const_string(c.value)};
        EXPECT_EQ(c.selects_label, filter.selects_label(const_string(c.label))) << c.value << " / " << c.label;
        EXPECT_EQ(c.by_path, filter.classify(path_of({c.name}))) << c.value << " / " << c.name;
    }
    EXPECT_FALSE(run_test_filter{const_string("@slow")}.selects_everything());
}

TEST(RunTestFilter, BlanksArePartOfNames)
{
    run_test_filter filter{const_string(" s")};
    EXPECT_EQ(run_test_filter::excluded, filter.classify(path_of({"s"})));
    EXPECT_EQ(run_test_filter::selected, filter.classify(path_of({" s"})));
}

} // namespace
