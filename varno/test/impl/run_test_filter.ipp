// The run-test selection: parsing of the parameter's value and matching of unit paths.
#ifndef VARNO_TEST_IMPL_RUN_TEST_FILTER_IPP
#define VARNO_TEST_IMPL_RUN_TEST_FILTER_IPP

#include <varno/test/detail/run_test_filter.hpp>

#include <cstddef>

namespace varno {
namespace unit_test {
namespace ut_detail {

bool wildcard_match(const_string pattern, const_string name)
{
    // Greedy matching that, on a mismatch, lets the last '*' swallow one more character: linear
    // in practice and never exponential, whatever the number of stars.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = pattern.size();
    std::size_t star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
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
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

run_test_filter::run_test_filter(const_string value)
{
    std::vector<std::string> path;
    std::string name;
    bool is_label = false;
    auto end_name = [&] {
        if (!name.empty())
            path.push_back(name);
        name.clear();
    };
    auto end_path = [&] {
        if (is_label) {
            if (!name.empty())
                m_labels.push_back(name);
            name.clear();
        }
        end_name();
        if (!path.empty())
            m_paths.push_back(path);
        path.clear();
        is_label = false;
    };
    for (char c : value) {
        if (c == ',')
            end_path();
        else if (c == '@' && !is_label && path.empty() && name.empty())
            is_label = true;
        else if (c == '/' && !is_label)
            end_name();
        else
            name += c;
    }
    end_path();
}

run_test_filter::match run_test_filter::classify(std::vector<const_string> const& unit_path) const
{
    // Labels alone: nothing is selected by its path, though something beneath may carry a label.
    if (m_paths.empty())
        return m_labels.empty() ? selected : on_path;
    match result = excluded;
    for (std::vector<std::string> const& path : m_paths) {
        std::size_t common = path.size() < unit_path.size() ? path.size() : unit_path.size();
        std::size_t i = 0;
        while (i < common && wildcard_match(path[i], unit_path[i]))
            ++i;
        if (i < common)
            continue;
        if (path.size() <= unit_path.size())
            return selected;
        result = on_path;
    }
    return result;
}

bool run_test_filter::selects_label(const_string label) const
{
    for (std::string const& pattern : m_labels)
        if (wildcard_match(pattern, label))
            return true;
    return false;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
