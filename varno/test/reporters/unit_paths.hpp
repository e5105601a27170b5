// The path of the unit an event is about, as --run_test selects it (its suites below the master
// suite, then its name; empty for the master suite), kept from the units' start and finish events
// for the reporters that name units so.
#ifndef VARNO_TEST_REPORTERS_UNIT_PATHS_HPP
#define VARNO_TEST_REPORTERS_UNIT_PATHS_HPP

#include <varno/test/detail/config.hpp>

#include <string>
#include <vector>

namespace varno {
namespace unit_test {

class test_unit;

namespace reporters {

class VARNO_TEST_DECL unit_paths {
public:
    // The path of `tu` under the suites open now.
    std::string path_of(test_unit const& tu) const;
    // The running test case's path, empty outside a case.
    std::string const& current_case() const { return m_case; }

    void started(test_unit const& tu);
    void finished(test_unit const& tu);

private:
    // The open suites' paths, the master suite's (empty) first.
    std::vector<std::string> m_suites;
    std::string m_case;
};

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
