// Component tests of the run-test selection: wildcard matching of names, and the verdict on every
// unit of a sample tree for each form of the parameter value.
#include <varno/test/detail/run_test_filter.hpp>

#include <gtest/gtest.h>

#include <string>
#include <utility>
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

// A tree as the filter sees it, walked as the selection walks a real one: each unit judged with
// its path, kind and labels, knowing what its suite was judged.
struct unit {
    std::string name;
    std::vector<char const*> labels;
    std::vector<unit> members; // empty for a test case
    bool is_suite() const { return !members.empty(); }
};

unit const& sample_tree()
{
    static unit const tree{"",
                           {},
                           {{"first", {}, {}},
                            {"split_top", {}, {}},
                            {"strings",
                             {"text"},
                             {{"split_basic", {}, {}},
                              {"split_empty", {}, {}},
                              {"join_basic", {}, {}},
                              {"slow_split", {"slow"}, {}},
                              {"deep", {}, {{"split_basic", {}, {}}, {"first", {}, {}}}}}},
                            {"numbers", {"slow"}, {{"parse", {}, {}}, {"format", {"fast"}, {}}}},
                            {"odd", {}, {{"a,b", {}, {}}, {"a*b", {}, {}}, {"axb", {}, {}}, {"!bang", {}, {}}, {"@at", {}, {}}}}}};
    return tree;
}

// The selected test cases by path, ' ' between them; a case named exactly is marked with '='.
void walk(unit const& suite, run_test_filter const& filter, run_test_filter::verdict parent,
          std::vector<std::string>& path, std::string& out)
{
    for (unit const& member : suite.members) {
        path.push_back(member.name);
        std::vector<const_string> names(path.begin(), path.end());
        std::vector<const_string> labels(member.labels.begin(), member.labels.end());
        run_test_filter::verdict const v = filter.judge(names, !member.is_suite(), labels, parent);
        if (member.is_suite()) {
            if (v != run_test_filter::excluded)
                walk(member, filter, v, path, out);
        } else if (v == run_test_filter::selected || v == run_test_filter::named) {
            std::string joined;
            for (std::string const& n : path)
                joined += (joined.empty() ? "" : "/") + n;
            out += (out.empty() ? "" : " ") + joined + (v == run_test_filter::named ? "=" : "");
        }
        path.pop_back();
    }
}

std::string selected_by(char const* value)
{
    run_test_filter const filter{const_string(value)};
    std::vector<std::string> path;
    std::string out;
    walk(sample_tree(), filter, filter.top(), path, out);
    return out;
}

TEST(RunTestFilter, SelectsByPathNameWildcardLabelAndExclusion)
{
    struct row {
        char const* value;
        char const* selected;
    };
    row const rows[] = {
        // Paths below the master suite, a name per level, '*' within one name: a unit with
        // everything beneath it.
        {"strings/split_basic", "strings/split_basic="},
        {"strings/deep", "strings/deep/split_basic strings/deep/first"},
        {"strings/*", "strings/split_basic strings/split_empty strings/join_basic strings/slow_split "
                      "strings/deep/split_basic strings/deep/first"},
        {"*/split_*", "strings/split_basic strings/split_empty"},
        {"*/deep/f*", "strings/deep/first"},
        {"strings/missing", ""},
        {"first/below", ""}, // a test case holds nothing
        {"strings/split_basic/", "strings/split_basic="},
        {"strings//split_basic", "strings/split_basic="},
        // A leading '/' keeps a single name at the top.
        {"/first", "first="},
        {"/strings", "strings/split_basic strings/split_empty strings/join_basic strings/slow_split "
                     "strings/deep/split_basic strings/deep/first"},
        // A name alone: the top-level unit, and every test case of that name at any depth.
        {"first", "first= strings/deep/first="},
        {"split_basic", "strings/split_basic= strings/deep/split_basic="},
        {"numbers", "numbers/parse numbers/format"},
        {"deep", ""}, // a suite is found by name at the top only
        // A '*' without any '/' runs across levels, over the whole path.
        {"*split*", "split_top strings/split_basic strings/split_empty strings/slow_split strings/deep/split_basic"},
        {"*basic", "strings/split_basic strings/join_basic strings/deep/split_basic"},
        {"split*", "split_top"},
        {"num*", "numbers/parse numbers/format"},
        // Labels, with everything beneath the unit that carries one.
        {"@slow", "strings/slow_split numbers/parse numbers/format"},
        {"@fa*", "numbers/format"},
        {"@slow,first", "first= strings/slow_split strings/deep/first= numbers/parse numbers/format"},
        // Exclusions, alone (from everything) or mixed with selections, in any order.
        {"strings/*,!strings/slow*", "strings/split_basic strings/split_empty strings/join_basic "
                                     "strings/deep/split_basic strings/deep/first"},
        {"!strings/slow*,strings/*", "strings/split_basic strings/split_empty strings/join_basic "
                                     "strings/deep/split_basic strings/deep/first"},
        {"!@slow", "first split_top strings/split_basic strings/split_empty strings/join_basic "
                   "strings/deep/split_basic strings/deep/first odd/a,b odd/a*b odd/axb odd/!bang odd/@at"},
        {"@slow,!@fast", "strings/slow_split numbers/parse"},
        {"strings,!deep", "strings/split_basic strings/split_empty strings/join_basic strings/slow_split "
                          "strings/deep/split_basic strings/deep/first"}, // "deep" names no top-level unit
        {"strings,!strings/deep", "strings/split_basic strings/split_empty strings/join_basic strings/slow_split"},
        {"strings,!first", "strings/split_basic strings/split_empty strings/join_basic strings/slow_split "
                           "strings/deep/split_basic"},
        {"*split*,!*/deep/*", "split_top strings/split_basic strings/split_empty strings/slow_split"},
        {"!*,first", ""},
        {"odd,!odd/a*", "odd/!bang odd/@at"},
        // '\' makes a separator, a star, '!' or '@' part of a name.
        {"odd/a\\,b", "odd/a,b="},
        {"odd/a\\*b", "odd/a*b="},
        {"odd/a*b", "odd/a,b odd/a*b odd/axb"},
        {"odd/!bang", "odd/!bang="}, // '!' and '@' only mean something where a pattern starts
        {"odd/@at", "odd/@at="},
        {"\\!bang", "odd/!bang="},
        {"\\@at", "odd/@at="},
        {"!odd/\\!bang,odd", "odd/a,b odd/a*b odd/axb odd/@at"},
        {"odd/a\\b", ""}, // before an ordinary character a '\' is itself
    };
    for (row const& r : rows)
        EXPECT_EQ(selected_by(r.value), r.selected) << "value \"" << r.value << '"';
}

TEST(RunTestFilter, AValueWithoutAnyPatternSelectsEverything)
{
    for (char const* value : {"", ",", "/", ",/,", "!", "@", "!@,!"}) {
        run_test_filter filter{const_string(value)};
        EXPECT_TRUE(filter.selects_everything()) << '"' << value << '"';
        EXPECT_EQ(filter.top(), run_test_filter::selected) << '"' << value << '"';
    }
    EXPECT_FALSE(run_test_filter{const_string("!x")}.selects_everything());
    EXPECT_EQ(run_test_filter{const_string("!x")}.top(), run_test_filter::selected);
    EXPECT_EQ(run_test_filter{const_string("x")}.top(), run_test_filter::open);
}

TEST(RunTestFilter, BlanksArePartOfNames)
{
    EXPECT_EQ(selected_by(" first"), "");
    EXPECT_EQ(selected_by("first "), "");
}

} // namespace
