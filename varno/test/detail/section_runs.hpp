// The runs of one test case's body, one per leaf path through its sections: what the unit test
// monitor asks, after each run, to know whether another path waits.
#ifndef VARNO_TEST_DETAIL_SECTION_RUNS_HPP
#define VARNO_TEST_DETAIL_SECTION_RUNS_HPP

#include <varno/test/detail/config.hpp>

#include <thread>

namespace varno {
namespace unit_test {

class test_case;

namespace ut_detail {

class section_tracker;
class section_runs;

// The runs of the test case being run now (null outside a test case), and whether a section filter
// was given: read inline, so that a case without sections pays a few loads and stores. Only the
// library's own files include this header: the two are not exported.
extern section_runs* g_current_section_runs;
extern bool g_section_filter_given;

// Lives while one test case runs and is, for that time, where its sections are tracked (an
// enclosing case's, in a nested run, is put back after). Nothing is allocated for a case whose
// body enters no section: the tracker is made at the first section.
class VARNO_TEST_DECL section_runs {
public:
    section_runs() noexcept
        : m_enclosing(g_current_section_runs), m_tracker(nullptr), m_owner(std::this_thread::get_id())
    {
        g_current_section_runs = this;
    }
    ~section_runs()
    {
        if (m_tracker != nullptr)
            destroy_tracker();
        g_current_section_runs = m_enclosing;
    }

    section_runs(section_runs const&) = delete;
    section_runs& operator=(section_runs const&) = delete;

    // Ends the run that just returned (closing the sections a fault left open, counting the path
    // as passed or failed) and tells whether another path waits. `faulted`: the run ended with a
    // caught error; `critical`: one that ends the whole test run, so no path follows;
    // `body_returned`: the body ran to its end (not stopped by a failed requirement or a fault).
    // When the last run is over and a section filter is set that no path matched, that is
    // reported as a failed check of the case.
    bool next_path(test_case const& tc, bool faulted, bool critical, bool body_returned)
    {
        if (m_tracker == nullptr && !g_section_filter_given)
            return false;
        return finish_run(tc, faulted, critical, body_returned);
    }

    bool has_tracker() const { return m_tracker != nullptr; }

    // Sections belong to the thread that runs the case: the tracker is that thread's alone.
    bool on_owner_thread() const noexcept { return std::this_thread::get_id() == m_owner; }

    // The tracker of this case, made on first use.
    section_tracker& tracker();

private:
    bool finish_run(test_case const& tc, bool faulted, bool critical, bool body_returned);
    void destroy_tracker() noexcept;

    section_runs* m_enclosing;
    // Owned: made by tracker(), deleted by destroy_tracker() (out of line, where the type is
    // complete).
    section_tracker* m_tracker;
    std::thread::id m_owner;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
