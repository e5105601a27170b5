// The runs of one test case's body, one per leaf path through its sections: what the unit test
// monitor asks, after each run, to know whether another path waits.
#ifndef VARNO_TEST_DETAIL_SECTION_RUNS_HPP
#define VARNO_TEST_DETAIL_SECTION_RUNS_HPP

#include <varno/test/detail/config.hpp>

#include <memory>

namespace varno {
namespace unit_test {

class test_case;

namespace ut_detail {

class section_tracker;

// Lives while one test case runs and is, for that time, where its sections are tracked (an
// enclosing case's, in a nested run, is put back after). Nothing is allocated for a case whose
// body enters no section: the tracker is made at the first section.
class VARNO_TEST_DECL section_runs {
public:
    section_runs() noexcept;
    ~section_runs();

    section_runs(section_runs const&) = delete;
    section_runs& operator=(section_runs const&) = delete;

    // Ends the run that just returned (closing the sections a fault left open, counting the path
    // as passed or failed) and tells whether another path waits. `faulted`: the run ended with a
    // caught error; `critical`: one that ends the whole test run, so no path follows;
    // `body_returned`: the body ran to its end (not stopped by a failed requirement or a fault).
    // When the last run is over and a section filter is set that no path matched, that is
    // reported as a failed check of the case.
    bool next_path(test_case const& tc, bool faulted, bool critical, bool body_returned);

    bool has_tracker() const { return m_tracker != nullptr; }

    // The tracker of this case, made on first use.
    section_tracker& tracker();

private:
    section_runs* m_enclosing;
    std::unique_ptr<section_tracker> m_tracker;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
