// The run-test selection: parsing of the parameter's value and the verdict on each unit.
#ifndef VARNO_TEST_IMPL_RUN_TEST_FILTER_IPP
#define VARNO_TEST_IMPL_RUN_TEST_FILTER_IPP

#include <varno/test/detail/run_test_filter.hpp>

#include <cstddef>
#include <cstring>
#include <utility>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// Greedy matching that, on a mismatch, lets the last star swallow one more character: linear in
// practice and never exponential, whatever the number of stars. `is_star(i)` says whether the
// pattern's i-th character is a wildcard.
template <typename IsStar>
bool match_wildcards(const_string pattern, IsStar is_star, const_string name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = pattern.size();
    std::size_t star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && is_star(p)) {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != pattern.size()) {
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && is_star(p))
        ++p;
    return p == pattern.size();
}

// The characters that a '\' turns into ordinary characters of a name.
bool is_escapable(char c)
{
    return c != '\0' && std::strchr(",/*!@\\", c) != nullptr;
}

} // namespace

bool wildcard_match(const_string pattern, const_string name)
{
    return match_wildcards(pattern, [&pattern](std::size_t i) { return pattern[i] == '*'; }, name);
}

bool run_test_filter::name_pattern::has_wildcard() const
{
    for (bool w : wild)
        if (w)
            return true;
    return false;
}

bool run_test_filter::name_pattern::matches(const_string name) const
{
    return match_wildcards(const_string(text), [this](std::size_t i) { return bool(wild[i]); }, name);
}

bool run_test_filter::pattern::exact() const
{
    if (k == label_kind)
        return false;
    for (name_pattern const& n : names)
        if (n.has_wildcard())
            return false;
    return true;
}

bool run_test_filter::pattern::matches(std::vector<const_string> const& path, bool is_case,
                                       std::vector<const_string> const& labels, std::string const& joined) const
{
    switch (k) {
    case path_kind:
        if (names.size() != path.size())
            return false;
        for (std::size_t i = 0; i < path.size(); ++i)
            if (!names[i].matches(path[i]))
                return false;
        return true;
    case anywhere_kind: {
        name_pattern const& n = names.front();
        if (n.has_wildcard())
            return n.matches(const_string(joined));
        const_string const text(n.text);
        return (path.size() == 1 && path.front() == text) || (is_case && path.back() == text);
    }
    case label_kind:
        for (const_string label : labels)
            if (names.front().matches(label))
                return true;
        return false;
    }
    return false;
}

void run_test_filter::add(pattern&& p, bool exclusion)
{
    if (p.names.empty())
        return;
    if (p.k == anywhere_kind && p.names.front().has_wildcard())
        m_needs_joined_path = true;
    (exclusion ? m_exclude : m_include).push_back(std::move(p));
}

run_test_filter::run_test_filter(const_string value)
{
    std::size_t i = 0;
    std::size_t const end = value.size();
    while (i <= end) {
        // One pattern, up to the next ',' that no '\' makes ordinary.
        bool const exclusion = i < end && value[i] == '!';
        if (exclusion)
            ++i;
        pattern p{anywhere_kind, {}};
        if (i < end && value[i] == '@') {
            // A label holds none of the separators, so its pattern is the text up to the ','.
            p.k = label_kind;
            name_pattern label;
            for (++i; i < end && value[i] != ','; ++i) {
                label.text += value[i];
                label.wild.push_back(value[i] == '*');
            }
            if (!label.text.empty())
                p.names.push_back(std::move(label));
        } else {
            name_pattern name;
            auto end_name = [&] {
                if (!name.text.empty())
                    p.names.push_back(std::move(name));
                name = name_pattern();
            };
            for (; i < end && value[i] != ','; ++i) {
                char c = value[i];
                if (c == '\\' && i + 1 < end && is_escapable(value[i + 1])) {
                    name.text += value[++i];
                    name.wild.push_back(false);
                } else if (c == '/') {
                    p.k = path_kind;
                    end_name();
                } else {
                    name.text += c;
                    name.wild.push_back(c == '*');
                }
            }
            end_name();
        }
        add(std::move(p), exclusion);
        ++i; // past the ','
    }
}

run_test_filter::verdict run_test_filter::judge(std::vector<const_string> const& path, bool is_case,
                                                std::vector<const_string> const& labels, verdict parent) const
{
    std::string joined;
    if (m_needs_joined_path) {
        for (const_string name : path) {
            if (!joined.empty())
                joined += '/';
            joined.append(name.begin(), name.size());
        }
    }
    for (pattern const& p : m_exclude)
        if (p.matches(path, is_case, labels, joined))
            return excluded;
    verdict result = parent == selected || parent == named || m_include.empty() ? selected : open;
    for (pattern const& p : m_include) {
        if (!p.matches(path, is_case, labels, joined))
            continue;
        if (p.exact())
            return named;
        result = selected;
    }
    return result;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
