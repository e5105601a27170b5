// The run loop's side of suite and global fixtures: which fixtures each test case needs, and the
// instances live in this process, built when a case first needs them and destroyed when its
// suite (or the run) ends.
#ifndef VARNO_TEST_DETAIL_SHARED_FIXTURE_RUNS_HPP
#define VARNO_TEST_DETAIL_SHARED_FIXTURE_RUNS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {

class test_case;

namespace ut_detail {

struct shared_fixture_type;

// Whether the program declares any shared fixture: read inline, so that a program without one
// pays a load per test case. The library's own; not exported.
extern bool g_shared_fixtures_declared;

// A suite fixture as the tree holds it: the fixture and the suite it serves.
struct suite_fixture_link {
    shared_fixture_type const* type;
    test_unit_id suite;
    std::string suite_name;
};

// The suite fixtures around a set of test cases, outermost first, kept once; each test case of
// the set is then given the returned number.
VARNO_TEST_DECL std::size_t add_suite_fixture_chain(std::vector<suite_fixture_link> chain);
VARNO_TEST_DECL void set_case_fixture_chain(test_unit_id test_case, std::size_t chain);

// Before a test case's body, in the process that runs it: destroys the live fixtures the case is
// not inside, and builds those it needs, global ones first, then its suites' from the outermost.
// Returns why the case cannot run (a fixture could not be built, now or for an earlier case),
// or null.
VARNO_TEST_DECL std::string const* enter_shared_fixtures(test_case const& tc);
// After a suite's last case: its fixtures (and any within it) are destroyed.
VARNO_TEST_DECL void leave_suite_fixtures(test_unit_id suite);
// At the end of the run: every live fixture, global ones last.
VARNO_TEST_DECL void leave_shared_fixtures();

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
