// The selection of test units by the run-test parameter: paths of name patterns below the master
// suite, names and patterns found at any depth, labels, and exclusions of each of them.
#ifndef VARNO_TEST_DETAIL_RUN_TEST_FILTER_HPP
#define VARNO_TEST_DETAIL_RUN_TEST_FILTER_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {

// True when `name` matches `pattern` as a whole, where each '*' in the pattern stands for any run
// of characters (also none) and every other character for itself.
VARNO_TEST_DECL bool wildcard_match(const_string pattern, const_string name);

// The value is a list of patterns separated by ','; each selects units, or, written after a '!',
// takes them out of the selection with everything beneath them:
//   "a/b*"     a path below the master suite, '/' between the names: the unit whose names match
//              level by level ("*" within one name), with everything beneath it; a leading '/'
//              ("/a") makes a single name such a path too
//   "*split*"  a pattern without '/' that holds a '*': every unit whose whole path, names joined
//              by '/', matches it ('*' then runs across levels)
//   "name"     a name without '/' or '*': the top-level unit of that name and every test case of
//              that name at any depth
//   "@label"   every unit carrying a matching label ("@db*"), with everything beneath it
// Without any selecting pattern everything is selected, before the exclusions. A '\' makes the
// next ',', '/', '*', '!', '@' or '\' an ordinary character of a name; empty patterns are ignored.
class VARNO_TEST_DECL run_test_filter {
public:
    explicit run_test_filter(const_string value);

    // What the filter makes of one unit, given what it made of the suite holding it.
    enum verdict {
        excluded, // an exclusion matches it: neither the unit nor anything beneath it runs
        open,     // not selected itself: a suite is looked into, a test case is left out
        selected, // it runs, with everything beneath it that is not excluded
        named     // selected by a pattern without wildcards that names it exactly
    };

    // `path`: the unit's names below the master suite, outermost first; `labels`: its own labels.
    // The master suite itself counts as `open` (or as `selected` when nothing selects by pattern).
    verdict judge(std::vector<const_string> const& path, bool is_case, std::vector<const_string> const& labels,
                  verdict parent) const;

    // What the master suite counts as for `judge`.
    verdict top() const { return m_include.empty() ? selected : open; }

    bool selects_everything() const { return m_include.empty() && m_exclude.empty(); }

private:
    // One name of a pattern; `wild[i]` says whether text[i] is a wildcard '*' (not an escaped one).
    struct name_pattern {
        std::string text;
        std::vector<bool> wild;
        bool has_wildcard() const;
        bool matches(const_string name) const;
    };
    enum kind { path_kind, anywhere_kind, label_kind };
    struct pattern {
        kind k;
        std::vector<name_pattern> names; // path: one per level; anywhere and label: exactly one
        bool matches(std::vector<const_string> const& path, bool is_case, std::vector<const_string> const& labels,
                     std::string const& joined) const;
        bool exact() const;
    };

    void add(pattern&& p, bool exclusion);

    std::vector<pattern> m_include;
    std::vector<pattern> m_exclude;
    bool m_needs_joined_path = false;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
