// The progress monitor: the observer that moves a progress bar by the test cases run or skipped.
#ifndef VARNO_TEST_IMPL_PROGRESS_MONITOR_IPP
#define VARNO_TEST_IMPL_PROGRESS_MONITOR_IPP

#include <varno/test/utils/output_stream_guard.hpp>
#include <varno/progress.hpp>
#include <varno/test/progress_monitor.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <iostream>
#include <memory>

namespace varno {
namespace unit_test {

namespace {

struct progress_monitor_impl {
    progress_monitor_impl() : m_stream(&std::cout) {}

    std::ostream* m_stream;
    std::unique_ptr<progress_display> m_progress_display;
};

progress_monitor_impl& s_pm_impl()
{
    static progress_monitor_impl the_inst;
    return the_inst;
}

// The bar that may still move: a bar that has reached its end (normally, or completed after an
// abort) stays as it is, even if the run reports the aborted test case's finish afterwards.
progress_display* open_bar()
{
    progress_display* const bar = s_pm_impl().m_progress_display.get();
    return bar && bar->count() < bar->expected_count() ? bar : nullptr;
}

} // namespace

void progress_monitor_t::test_start(counter_t test_cases_amount)
{
    // The old bar goes first: the new one is drawn by its constructor.
    s_pm_impl().m_progress_display.reset();
    ut_detail::output_stream_guard const guard(*s_pm_impl().m_stream);
    s_pm_impl().m_progress_display =
        std::make_unique<progress_display>(test_cases_amount, *s_pm_impl().m_stream, "\n", "", "");
}

void progress_monitor_t::test_finish() {}

// A stopped run completes its bar, so that the terminal is never left in the middle of one: the
// stars still missing are written and the line ends.
void progress_monitor_t::test_aborted()
{
    if (progress_display* const bar = open_bar()) {
        ut_detail::output_stream_guard const guard(*s_pm_impl().m_stream);
        *bar += bar->expected_count() - bar->count();
    }
}

void progress_monitor_t::test_unit_start(test_unit const&) {}

void progress_monitor_t::test_unit_finish(test_unit const& tu, unsigned long)
{
    if (tu.p_type != tut_case)
        return;
    if (progress_display* const bar = open_bar()) {
        ut_detail::output_stream_guard const guard(*s_pm_impl().m_stream);
        ++*bar;
    }
}

void progress_monitor_t::test_unit_skipped(test_unit const& tu)
{
    progress_display* const bar = open_bar();
    if (!bar)
        return;

    test_case_counter tcc;
    traverse_test_tree(tu, tcc);
    // Adding nothing would still draw a star.
    if (tcc.m_count != 0) {
        ut_detail::output_stream_guard const guard(*s_pm_impl().m_stream);
        *bar += tcc.m_count;
    }
}

void progress_monitor_t::test_unit_aborted(test_unit const&) {}
void progress_monitor_t::assertion_result(bool) {}
void progress_monitor_t::exception_caught(execution_exception const&) {}

void progress_monitor_t::set_stream(std::ostream& ostr)
{
    s_pm_impl().m_stream = &ostr;
}

bool progress_monitor_t::shows_unit_times() const
{
    return false;
}

progress_monitor_t::~progress_monitor_t() = default;

} // namespace unit_test
} // namespace varno

VARNO_TEST_SINGLETON_INSTANCE(varno::unit_test::progress_monitor_t)

#endif
