// The paths of the units an event is about.
#ifndef VARNO_TEST_IMPL_UNIT_PATHS_IPP
#define VARNO_TEST_IMPL_UNIT_PATHS_IPP

#include <varno/test/reporters/unit_paths.hpp>

#include <varno/test/unit_test_suite.hpp>

namespace varno {
namespace unit_test {
namespace reporters {

std::string unit_paths::path_of(test_unit const& tu) const
{
    if (m_suites.empty())
        return std::string();
    std::string const& parent = m_suites.back();
    return parent.empty() ? tu.p_name.get() : parent + '/' + tu.p_name.get();
}

void unit_paths::started(test_unit const& tu)
{
    // The first unit started is the master suite, which no path names.
    std::string path = path_of(tu);
    if (tu.p_type == tut_suite)
        m_suites.push_back(std::move(path));
    else
        m_case = std::move(path);
}

void unit_paths::finished(test_unit const& tu)
{
    if (tu.p_type == tut_suite) {
        if (!m_suites.empty())
            m_suites.pop_back();
    } else {
        m_case.clear();
    }
}

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
