// The framework: the registry of test units, the observer list, the run loop and its relays,
// and the initialisation that wires the library's own observers to the user's test tree.
#ifndef VARNO_TEST_IMPL_FRAMEWORK_IPP
#define VARNO_TEST_IMPL_FRAMEWORK_IPP

#include <varno/test/framework.hpp>

#include <varno/test/death_checks.hpp>
#include <varno/test/event_fanout.hpp>
#include <varno/test/events.hpp>
#include <varno/test/detail/body_forks.hpp>
#include <varno/test/detail/fast_pass.hpp>
#include <varno/test/detail/report_lock.hpp>
#include <varno/test/detail/run_guard.hpp>
#include <varno/test/detail/run_test_filter.hpp>
#include <varno/test/detail/shared_fixture_runs.hpp>
#include <varno/test/detail/test_tree_listing.hpp>
#include <varno/test/detail/test_tree_selection.hpp>
#include <varno/test/isolation/isolated_runner.hpp>
#include <varno/test/detail/version.hpp>
#include <varno/test/isolation/worker.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/output/coloured_log_formatter.hpp>
#include <varno/test/output/coloured_report_formatter.hpp>
#include <varno/test/progress_monitor.hpp>
#include <varno/test/test_case_skip.hpp>
#include <varno/test/test_context.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/detail/run_reporters.hpp>
#include <varno/test/output/repeat_differences_report.hpp>
#include <varno/test/reporters/reporter.hpp>
#include <varno/test/results_reporter.hpp>
#include <varno/test/run_results.hpp>
#include <varno/test/test_observer.hpp>
#include <varno/test/test_tools.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_monitor.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/output_stream_guard.hpp>
#include <varno/timer.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// A program that uses only a facility such as the execution monitor, with a main of its own, has
// no test tree: the library's reference to the tree-building function is weak, so that such a
// program links without defining it. A test program that lacks it fails like one whose function
// builds no tree. Compiled into the program itself (the single-file build mode), the library is
// part of a test program, which must define the function: a missing one is a link error there.
#if !defined(VARNO_TEST_SINGLE_FILE_BUILD)
varno::unit_test::test_suite* init_unit_test_suite(int argc, char* argv[]) __attribute__((weak));
#endif

namespace varno {
namespace unit_test {

namespace ut_detail {

// Constant-initialised, so an assertion made during anyone's static initialisation finds it valid.
fast_pass_state g_fast_pass = {nullptr, nullptr, 0u, nullptr};
VARNO_TEST_THREAD_LOCAL own_pass_slot g_own_passes = {nullptr, nullptr, 0u};

} // namespace ut_detail

namespace framework {

// The one class that may write a unit's identifier and destroy units: the registry's own door
// into the test tree's otherwise closed members.
class framework_impl_access {
public:
    static void set_tu_id(test_unit& tu, test_unit_id id) { tu.p_id.value = id; }

    static void destroy(test_unit_id id, test_unit const* tu)
    {
        if (test_id_2_unit_type(id) == tut_suite)
            delete static_cast<test_suite*>(const_cast<test_unit*>(tu));
        else
            delete static_cast<test_case*>(const_cast<test_unit*>(tu));
    }
};

} // namespace framework

namespace {

// The registered units of one kind in identifier order. Identifiers are handed out in increasing
// order, so appending keeps the table sorted, and a unit is found at the position its identifier
// gives unless the identifiers have a gap (then by binary search). Cheaper than a tree of nodes:
// no allocation per unit, and a lookup is an index.
class unit_table {
public:
    using entry = std::pair<test_unit_id, test_unit const*>;

    void add(test_unit_id id, test_unit const* tu) { m_units.emplace_back(id, tu); }

    test_unit const* find(test_unit_id id) const
    {
        if (m_units.empty() || id < m_units.front().first)
            return nullptr;
        test_unit_id const offset = id - m_units.front().first;
        if (offset < m_units.size() && m_units[offset].first == id)
            return m_units[offset].second;
        auto const it = std::lower_bound(m_units.begin(), m_units.end(), id,
                                         [](entry const& e, test_unit_id key) { return e.first < key; });
        return it != m_units.end() && it->first == id ? it->second : nullptr;
    }

    std::vector<entry> const& entries() const { return m_units; }

private:
    std::vector<entry> m_units;
};

class framework_impl : public test_tree_visitor, public ut_detail::case_event_target {
public:
    framework_impl()
        : m_master_test_suite(INV_TEST_UNIT_ID), m_curr_test_case(INV_TEST_UNIT_ID),
          m_next_test_case_id(MIN_TEST_CASE_ID), m_next_test_suite_id(MIN_TEST_SUITE_ID),
          m_test_in_progress(false)
    {
    }

    // The registry owns every unit constructed during the program's life.
    ~framework_impl() override
    {
        for (unit_table const* table : {&m_test_suites, &m_test_cases})
            for (unit_table::entry const& e : table->entries())
                framework::framework_impl_access::destroy(e.first, e.second);
    }

    framework_impl(framework_impl const&) = delete;
    framework_impl& operator=(framework_impl const&) = delete;

    void set_tu_id(test_unit& tu, test_unit_id id) { framework::framework_impl_access::set_tu_id(tu, id); }

    bool test_suite_start(test_suite const& ts) override
    {
        if (!ts.check_dependencies()) {
            m_cases_reached += cases_beneath(ts);
            m_events.unit_skipped({ts});
            return false;
        }
        m_events.unit_start({ts});
        m_open_suites.push_back(&ts);
        return true;
    }

    void test_suite_finish(test_suite const& ts) override
    {
        if (!m_open_suites.empty())
            m_open_suites.pop_back();
        if (ut_detail::g_shared_fixtures_declared)
            ut_detail::leave_suite_fixtures(ts.p_id);
        finish_suite(ts);
    }

    void finish_suite(test_suite const& ts) { m_events.unit_finish({ts, 0, 0.0, 0.0}); }

    // The end of a case that did not run to its end by itself (an interrupt, a premature exit):
    // its error, its abort and the end of the run.
    void end_case_with(test_case const& tc, execution_exception const& ex)
    {
        framework::exception_caught(ex);
        framework::test_unit_aborted();
        announce_abort(tc);
        m_events.unit_finish({tc, 0, -1.0, case_wall_seconds()});
    }

    // The test cases beneath a suite, counted in declaration order (a walk would shuffle).
    static counter_t cases_beneath(test_suite const& ts)
    {
        counter_t count = 0;
        for (test_unit_id id : ts.members())
            count += test_id_2_unit_type(id) == tut_case ? 1 : cases_beneath(framework::get<test_suite>(id));
        return count;
    }

    // The run ends with `tc`: every observer hears of the abort, and the log says, right after the
    // abort's own entry, how many of the run's test cases are left unrun because of it.
    void announce_abort(test_case const& tc)
    {
        m_events.run_aborted({tc});
        counter_t const left = m_cases_in_run > m_cases_reached ? m_cases_in_run - m_cases_reached : 0;
        if (left == 0)
            return;
        std::string path;
        for (test_suite const* ts : m_open_suites)
            if (ts->p_id != m_master_test_suite)
                path += ts->p_name.get() + "/";
        path += tc.p_name.get();
        wrap_stringstream msg;
        msg << left << (left == 1 ? " test case" : " test cases") << " not run: the run was ended by a critical error in \""
            << path << "\"";
        test_tools::tt_detail::check_impl(false, msg, __FILE__, __LINE__, test_tools::tt_detail::WARN,
                                          test_tools::tt_detail::MSG_ONLY, 0);
    }

    // A case that an interrupt stopped before it began: reported as interrupted, and the run ends.
    [[noreturn]] void interrupted_before(test_case const& tc, int sig)
    {
        m_events.unit_start({tc});
        start_case_wall_clock();
        test_unit_id const bkup = m_curr_test_case;
        m_curr_test_case = tc.p_id;
        end_case_with(tc, execution_exception(execution_exception::system_fatal_error,
                                              ut_detail::interrupt_message(sig)));
        m_curr_test_case = bkup;
        throw test_aborted();
    }

    // The end of a run that exit or quick_exit cut short: the case being run gets the error, then
    // every open suite and the run are finished as a critical error would finish them, and the
    // report is written.
    void end_prematurely(char const* what)
    {
        if (!m_test_in_progress)
            return;
        if (test_case const* tc = m_visiting) {
            m_visiting = nullptr;
            m_curr_test_case = tc->p_id;
            end_case_with(*tc, execution_exception(execution_exception::user_fatal_error, what));
            m_curr_test_case = INV_TEST_UNIT_ID;
        }
        while (!m_open_suites.empty()) {
            test_suite const& ts = *m_open_suites.back();
            m_open_suites.pop_back();
            finish_suite(ts);
        }
        m_events.run_finish({});
        m_test_in_progress = false;
        results_reporter::make_report(INV_REPORT_LEVEL, INV_TEST_UNIT_ID);
        ut_detail::flush_output_files();
    }

    // The clocks of a timed case. The processor time costs two system calls (Linux has no other
    // way to read the process's clock): it is measured whenever something can show it, the log
    // at the threshold of test unit events or a listener that shows times. The wall time is read
    // once for every listener that reads it (those that show times, the run results model); its
    // start is kept here, for a case that runs a nested run, and in m_case_wall_start, where an
    // end other than the body's finds it.
    class case_timer {
    public:
        case_timer(framework_impl& frk, bool cpu_shown) : m_wall(frk.m_wall_times_read)
        {
            if (cpu_shown)
                m_cpu.emplace();
            if (m_wall) {
                m_wall_start = std::chrono::steady_clock::now();
                frk.m_case_wall_start = m_wall_start;
            }
        }

        // Read right after the body.
        unit_finish_event finish(test_case const& tc) const
        {
            double const cpu = m_cpu ? m_cpu->elapsed() : -1.0;
            double const wall = m_wall ? seconds_since(m_wall_start) : -1.0;
            return {tc, m_cpu ? static_cast<unsigned long>(cpu * 1e6) : 0, cpu, wall};
        }

    private:
        bool m_wall;
        std::chrono::steady_clock::time_point m_wall_start;
        std::optional<timer> m_cpu;
    };

    static double seconds_since(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // For a case that does not end after its body (an interrupt, a premature exit, --abort_after)
    // the wall clock runs from its start as well; a worker's case comes with the time the worker
    // measured.
    void start_case_wall_clock()
    {
        if (m_wall_times_read)
            m_case_wall_start = std::chrono::steady_clock::now();
    }

    // Negative when no listener reads it.
    double case_wall_seconds() const { return m_wall_times_read ? seconds_since(m_case_wall_start) : -1.0; }

    void visit(test_case const& tc) override
    {
        ++m_cases_reached;
        if (!tc.check_dependencies()) {
            m_events.unit_skipped({tc});
            return;
        }

        if (int const sig = ut_detail::interrupt_signal())
            interrupted_before(tc, sig);

        if (m_stopped_after_failures) {
            not_run_after_failures(tc);
            return;
        }

        m_visiting = &tc;
        m_events.unit_start({tc});

        if (m_isolated) {
            visit_isolated(tc);
            return;
        }

        if (m_wall_times_read || unit_test_log.shows_test_unit_events()) {
            run_timed_case(tc);
            return;
        }
        test_unit_id const bkup = m_curr_test_case;
        m_curr_test_case = tc.p_id;
        unit_test_monitor_t::error_level const run_result = execute_body(tc);
        end_case(tc, run_result, unit_finish_event{tc, 0, -1.0, -1.0}, bkup);
    }

    // A case whose times something reads: its clocks are read right after its body.
    void run_timed_case(test_case const& tc)
    {
        // Timed without a listener that reads the wall time: the log shows test unit events.
        bool const cpu_shown = m_times_shown || !m_wall_times_read || unit_test_log.shows_test_unit_events();
        case_timer const clocks(*this, cpu_shown);
        test_unit_id const bkup = m_curr_test_case;
        m_curr_test_case = tc.p_id;
        unit_test_monitor_t::error_level const run_result = execute_body(tc);
        end_case(tc, run_result, clocks.finish(tc), bkup);
    }

    // After the body of a case run in this process: what it asked for, its finish, and the end of
    // the run after a critical error; `bkup` is the current case to restore. Inlined in both
    // callers, so that an untimed case pays nothing for the timed one.
    [[gnu::always_inline]] void end_case(test_case const& tc, unit_test_monitor_t::error_level run_result,
                                         unit_finish_event const& finish, test_unit_id bkup)
    {
        bool const critical = unit_test_monitor_t::is_critical_error(run_result);

        if (critical)
            announce_abort(tc);
        // Taken whatever the outcome, so that a skip never reaches a later case.
        ut_detail::skip_request skip;
        if (ut_detail::take_skip_request(skip) && !critical)
            m_events.case_skip({tc, skip.reason, skip.file, skip.line});
        m_visiting = nullptr;
        m_events.unit_finish(finish);
        count_failed_case(tc);

        m_curr_test_case = bkup;

        if (critical)
            throw test_aborted();
    }

    // --abort_after: the run stops after that many failed test cases; every case after them is
    // reported as skipped, with the reason.
    void count_failed_case(test_case const& tc)
    {
        counter_t const limit = runtime_config::abort_after();
        if (limit == 0)
            return;
        test_results const& tr = results_collector.results(tc.p_id);
        if (!tr.passed() && !tr.p_skipped && ++m_failed_cases >= limit)
            m_stopped_after_failures = true;
    }

    void not_run_after_failures(test_case const& tc)
    {
        test_unit_id const bkup = m_curr_test_case;
        m_curr_test_case = tc.p_id;
        std::string const reason = "the run stopped after " + std::to_string(m_failed_cases) + " failed test case" +
                                   (m_failed_cases == 1 ? "" : "s") + " (--abort_after)";
        m_events.unit_start({tc});
        start_case_wall_clock();
        m_events.case_skip({tc, const_string(reason), tc.p_file_name, tc.p_line_num});
        m_events.unit_finish({tc, 0, -1.0, case_wall_seconds()});
        m_curr_test_case = bkup;
    }

    // The case's body runs in a worker process, whose events are replayed here; whatever
    // happens to that process fails this case alone, so the run goes on.
    void visit_isolated(test_case const& tc)
    {
        start_case_wall_clock();
        test_unit_id const bkup = m_curr_test_case;
        m_curr_test_case = tc.p_id;
        unsigned long const elapsed = m_isolated->run(tc);
        bool const interrupted = m_isolated->interrupted();
        if (interrupted)
            announce_abort(tc);
        m_visiting = nullptr;
        // A worker measures the case's wall time.
        m_events.unit_finish({tc, elapsed, -1.0, static_cast<double>(elapsed) / 1e6});
        count_failed_case(tc);
        m_curr_test_case = bkup;
        if (interrupted)
            throw test_aborted();
    }

    // The body under the monitor, and what a jump out of it leaves put right.
    static unit_test_monitor_t::error_level execute_body(test_case const& tc)
    {
        // A fatal signal leaves the body by a jump that skips the destructors of its context
        // frames: the stack of frames is put back as it was, so no later failure reads a dead one.
        if (ut_detail::g_shared_fixtures_declared) {
            // A suite or global fixture that cannot be built fails each case it would serve.
            if (std::string const* failure = ut_detail::enter_shared_fixtures(tc)) {
                framework::exception_caught(
                    execution_exception(execution_exception::cpp_exception_error, const_string(*failure)));
                framework::test_unit_aborted();
                return unit_test_monitor_t::unexpected_exception;
            }
        }
        context_frame* const outer_context = ut_detail::g_innermost_context;
        unit_test_monitor_t::error_level const level = unit_test_monitor.execute_and_translate(tc);
        ut_detail::reset_context(outer_context);
        // A death check's child that the jump left waiting is ended, not left behind.
        ut_detail::end_abandoned_death_check();
        // A jump out of a time-out or a fatal signal may have left this thread inside a report.
        ut_detail::report_lock::drop_abandoned_scopes();
        return level;
    }

    // In a worker: the body, as visit runs it serially.
    static int run_case_body(test_case const& tc);

    // What the replay of an isolated case leaves to the run loop: the passes, counted as a serial
    // run counts them, and the section paths for the collector.
    void passes(counter_t count) override
    {
        counter_t* const counter = __atomic_load_n(&ut_detail::g_fast_pass.pass_counter, __ATOMIC_RELAXED);
        if (counter != nullptr) {
            __atomic_fetch_add(counter, count, __ATOMIC_RELAXED);
            return;
        }
        assertion_event const ev{true, log_successful_tests, const_string(), 0, nullptr};
        for (counter_t i = 0; i < count; ++i)
            m_events.assertion(ev);
    }

    void section_paths(counter_t passed, counter_t failed) override
    {
        test_case const& tc = framework::current_test_case();
        for (counter_t i = 0; i < passed; ++i)
            results_collector.section_path_finished(tc, false);
        for (counter_t i = 0; i < failed; ++i)
            results_collector.section_path_finished(tc, true);
    }

    // Passes may be counted without telling the listeners only while none asks to hear them and
    // none is registered twice: the library's own react to a pass only by counting it (the log's
    // own reasons to see passes are its blockers), and the collector sets the counter itself.
    void update_fast_pass()
    {
        ut_detail::report_lock_guard const lock;
        std::vector<test_event_listener*> const& listeners = m_events.listeners();
        bool foreign = m_events.hears_passed_assertions();
        for (std::size_t i = 0; i < listeners.size() && !foreign; ++i)
            foreign = std::find(listeners.begin() + static_cast<std::ptrdiff_t>(i) + 1, listeners.end(),
                                listeners[i]) != listeners.end();
        bool const has_collector =
            std::find(listeners.begin(), listeners.end(), &results_collector) != listeners.end();
        m_times_shown = m_events.shows_unit_times();
        // The run results model keeps each case's wall time for the outputs written from it.
        m_wall_times_read =
            m_times_shown || std::find(listeners.begin(), listeners.end(), &run_results) != listeners.end();
        m_failure_details_read = m_events.reads_details_of(false);
        m_pass_details_read = m_events.reads_details_of(true);
        if (foreign)
            ut_detail::g_fast_pass.block(ut_detail::fast_pass_state::foreign_observers);
        else
            ut_detail::g_fast_pass.unblock(ut_detail::fast_pass_state::foreign_observers);
        // Without the collector nobody counts, so a pass must not be counted behind its back.
        if (!has_collector)
            ut_detail::g_fast_pass.set_counter(nullptr);
    }

    test_unit_id m_master_test_suite;
    test_unit_id m_curr_test_case;
    // A listener shows the cases' times, so they are measured.
    bool m_times_shown = false;
    // A listener reads the cases' wall times (unit_finish_event::wall_seconds), so they are measured.
    bool m_wall_times_read = false;
    // When the wall clock of the case being visited was started.
    std::chrono::steady_clock::time_point m_case_wall_start;
    // A listener reads the texts of failed (passed) checks, so they are composed.
    bool m_failure_details_read = false;
    bool m_pass_details_read = false;
    // The registry of every constructed unit, suites and cases apart.
    unit_table m_test_suites;
    unit_table m_test_cases;

    test_unit const* find(test_unit_id id) const
    {
        return (test_id_2_unit_type(id) == tut_suite ? m_test_suites : m_test_cases).find(id);
    }

    test_unit_id m_next_test_case_id;
    test_unit_id m_next_test_suite_id;

    bool m_test_in_progress;
    // The test cases of the top-level run, and how many of them the walk has reached (run or
    // skipped): what an abort leaves unrun.
    counter_t m_cases_in_run = 0;
    counter_t m_cases_reached = 0;
    unsigned int m_shuffle_seed = 0;
    // --abort_after: the failed test cases so far, and whether the limit was reached.
    counter_t m_failed_cases = 0;
    bool m_stopped_after_failures = false;
    // The worst result code of the repeats of the selection run so far (--repeat).
    int m_worst_repeat_code = 0;
    // What a premature end must finish: the suites entered and not yet left, and the case whose
    // start has been sent and whose finish has not.
    std::vector<test_suite const*> m_open_suites;
    test_case const* m_visiting = nullptr;
    // The tree-building function selected by the run-test parameter itself (auto-registration
    // does, before it builds the tree).
    bool m_selection_done = false;
    // The program defines no tree-building function (nor VARNO_AUTO_TEST_MAIN, which defines one).
    bool m_tree_function_missing = false;

    // Every listener of the run's events, the observers among them through their adapters.
    event_fanout m_events;

    // Set for the duration of a run whose cases run isolated.
    std::unique_ptr<ut_detail::isolated_runner> m_isolated;
};

framework_impl& s_frk_impl()
{
    static framework_impl the_inst;
    return the_inst;
}

int framework_impl::run_case_body(test_case const& tc)
{
    s_frk_impl().m_curr_test_case = tc.p_id;
    return execute_body(tc);
}

// A terminal gets the same text with colours; a file, a pipe and the XML formats never do.
void use_terminal_colours()
{
    output::colour_choice const choice = runtime_config::color_output();
    // A log or report sent to a file is not on a terminal, whatever the standard streams are.
    int const log_fd = runtime_config::log_file().empty() ? STDOUT_FILENO : -1;
    int const report_fd = runtime_config::report_file().empty() ? STDERR_FILENO : -1;
    if (runtime_config::log_format() == CLF && output::colour_wanted(choice, log_fd))
        unit_test_log.set_formatter(new output::coloured_log_formatter);
    if (runtime_config::report_format() == CLF && output::colour_wanted(choice, report_fd))
        results_reporter::set_format(new output::coloured_report_formatter);
}

// Of two result codes, the one that says more went wrong: an error (200) before a failed check
// (201), either before success.
int worse_result_code(int a, int b)
{
    if (a == exit_exception_failure || b == exit_exception_failure)
        return exit_exception_failure;
    return a != exit_success ? a : b;
}

// The files asked for instead of the standard streams, and the report of the repeats' results.
// They live until the process ends: the log and the reporter may write to them during any static
// destruction, so they are never destroyed, and they are flushed when the run and the report end.
// The other outputs are reporters (run_reporters.hpp).
struct output_files {
    std::ofstream* log = nullptr;
    std::ofstream* report = nullptr;
    output::repeat_differences_report* repeats = nullptr;

    // The outputs that are written from the run's records.
    bool need_run_results() const { return repeats || ut_detail::run_reporters_read_records(); }
};

output_files& s_output_files()
{
    static output_files files;
    return files;
}

std::ofstream* open_output_file(std::string const& name, char const* what)
{
    std::ofstream* file = new std::ofstream(name, std::ios::out | std::ios::trunc);
    if (!*file) {
        delete file;
        throw std::logic_error(std::string("the ") + what + " file \"" + name +
                               "\" could not be opened for writing");
    }
    ut_detail::name_output(file, std::string("the ") + what + " file \"" + name + '"');
    return file;
}

} // namespace

namespace ut_detail {

void flush_output_files()
{
    output_files& files = s_output_files();
    // The log and the report stay open for what static destruction may still write; a write or a
    // flush that fails is noted by the guard, and the run then fails.
    for (std::ofstream* file : {files.log, files.report})
        if (file != nullptr) {
            output_stream_guard const guard(*file);
            file->flush();
        }
    close_run_reporters();
}

void finish_report()
{
    output_files& files = s_output_files();
    // Plain text after an XML report would break its document.
    finish_run_reporters(runtime_config::report_format() == CLF);
    if (files.repeats && runtime_config::report_format() == CLF)
        files.repeats->print(output_stream_guard(files.report ? *files.report : std::cerr));
}

} // namespace ut_detail

namespace {

// The regular files the outputs were opened on. Two outputs written to one file would interleave
// into a file that neither format can read, so each output needs one of its own; a device or a
// pipe (/dev/null, /dev/stdout) may serve several, as the system lets it.
struct opened_file {
    std::string description;
    dev_t device;
    ino_t inode;
};

void claim_file(std::vector<opened_file>& opened, std::string const& name, std::string description)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    for (opened_file const& earlier : opened)
        if (earlier.device == st.st_dev && earlier.inode == st.st_ino)
            throw std::logic_error(earlier.description + " and " + description +
                                   " are the same file; each output needs a file of its own");
    opened.push_back(opened_file{std::move(description), st.st_dev, st.st_ino});
}

void claim_into(void* opened, std::string const& file, std::string const& description)
{
    claim_file(*static_cast<std::vector<opened_file>*>(opened), file, description);
}

std::string log_file_description()
{
    return "the log file \"" + runtime_config::log_file() + '"';
}

std::string report_file_description()
{
    return "the report file \"" + runtime_config::report_file() + '"';
}

void open_output_files()
{
    output_files& files = s_output_files();
    // Opening truncates: the files that exist already are claimed first, so that a refused pair
    // leaves such a file as it was. Those made by the opening are claimed as they are opened.
    {
        std::vector<opened_file> existing;
        if (!runtime_config::log_file().empty() && !files.log)
            claim_file(existing, runtime_config::log_file(), log_file_description());
        if (!runtime_config::report_file().empty() && !files.report)
            claim_file(existing, runtime_config::report_file(), report_file_description());
        ut_detail::claim_run_reporter_files(claim_into, &existing);
    }
    std::vector<opened_file> opened;
    if (!runtime_config::log_file().empty() && !files.log) {
        files.log = open_output_file(runtime_config::log_file(), "log");
        claim_file(opened, runtime_config::log_file(), log_file_description());
        unit_test_log.set_stream(*files.log);
    }
    if (!runtime_config::report_file().empty() && !files.report) {
        files.report = open_output_file(runtime_config::report_file(), "report");
        claim_file(opened, runtime_config::report_file(), report_file_description());
        results_reporter::set_stream(*files.report);
    }
    ut_detail::open_run_reporters(files.report ? static_cast<std::ostream&>(*files.report) : std::cerr,
                                  claim_into, &opened);
    if ((runtime_config::repeat() > 1 || runtime_config::until_failure()) && !files.repeats) {
        files.repeats = new output::repeat_differences_report;
        run_results.add_listener(*files.repeats);
    }
}

} // namespace

namespace {

// A tree built by hand gets the same selection as an auto-registered one (which selected while it
// built); then every tree is listed here when the listing is asked for, and dealt into shards.
void select_test_units(test_suite& master)
{
    framework_impl& impl = s_frk_impl();
    const_string const run_test = runtime_config::test_to_run();
    ut_detail::run_test_filter const filter(run_test);
    if (!impl.m_selection_done && !filter.selects_everything() &&
        ut_detail::test_tree_selection::select(master, filter) == 0)
        throw std::logic_error("no test case matches the run_test value \"" +
                               std::string(run_test.begin(), run_test.end()) + "\"");

    runtime_config::content_listing const listing = runtime_config::list_content();
    if (listing != runtime_config::content_listing::none) {
        if (listing == runtime_config::content_listing::json)
            ut_detail::test_tree_listing::write_json(std::cout, master);
        else
            ut_detail::test_tree_listing::write_plain(std::cout, master);
        std::cout.flush();
        if (!std::cout)
            throw std::logic_error("the test tree listing could not be written to standard output");
        std::exit(EXIT_SUCCESS);
    }

    if (!runtime_config::shard_status_file().empty()) {
        // Tells Bazel that the program runs only its shard.
        std::ofstream touched(runtime_config::shard_status_file(), std::ios::out | std::ios::app);
    }
    if (runtime_config::shard_count() > 1)
        ut_detail::test_tree_selection::keep_shard(master, runtime_config::shard_index(),
                                                   runtime_config::shard_count());
}

void end_run_prematurely(char const* what)
{
    s_frk_impl().end_prematurely(what);
}

} // namespace

namespace framework {

void init(int argc, char* argv[])
{
    runtime_config::init(&argc, argv);
    if (runtime_config::help() || runtime_config::short_help()) {
        runtime_config::print_help(std::cout);
        std::cout.flush();
        std::exit(std::cout ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    if (runtime_config::list_reporters()) {
        reporters::list(std::cout);
        std::cout.flush();
        std::exit(std::cout ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    if (runtime_config::version()) {
        std::cout << "Varno.Test " << VARNO_TEST_VERSION_MAJOR << '.' << VARNO_TEST_VERSION_MINOR << '.'
                  << VARNO_TEST_VERSION_PATCH << '\n';
        std::cout.flush();
        std::exit(std::cout ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    // A worker executed anew by an isolated run writes none of the run's files.
    if (!ut_detail::isolated_run::take_worker_channel())
        open_output_files();

    unit_test_log.set_threshold_level(runtime_config::log_level());
    unit_test_log.set_format(runtime_config::log_format());

    results_reporter::set_level(runtime_config::report_level());
    results_reporter::set_format(runtime_config::report_format());
    use_terminal_colours();

    register_listener(results_collector);
    register_listener(unit_test_log);
    if (runtime_config::show_progress())
        register_listener(progress_monitor);
    if (s_output_files().need_run_results())
        register_listener(run_results);
    ut_detail::register_run_reporters();

    if (runtime_config::detect_memory_leak() > 0)
        detect_memory_leak(runtime_config::detect_memory_leak());

#if defined(VARNO_TEST_SINGLE_FILE_BUILD)
    test_suite* master_suite = init_unit_test_suite(argc, argv);
#else
    bool const has_tree_function = &::init_unit_test_suite != nullptr;
    s_frk_impl().m_tree_function_missing = !has_tree_function;
    test_suite* master_suite = has_tree_function ? init_unit_test_suite(argc, argv) : nullptr;
#endif
    if (master_suite == nullptr)
        throw std::logic_error("Fail to initialize test suite");

    s_frk_impl().m_master_test_suite = master_suite->p_id;
    select_test_units(*master_suite);
}

void register_test_unit(test_case* tc)
{
    framework_impl& impl = s_frk_impl();
    if (tc->p_id.get() != INV_TEST_UNIT_ID)
        throw std::logic_error("Test case already registered");

    test_unit_id const new_id = impl.m_next_test_case_id;
    if (new_id == MAX_TEST_CASE_ID)
        throw std::logic_error("Too many test cases");

    // Enter first: if the registry cannot grow, nothing else has changed.
    impl.m_test_cases.add(new_id, tc);
    ++impl.m_next_test_case_id;
    impl.set_tu_id(*tc, new_id);
}

void register_test_unit(test_suite* ts)
{
    framework_impl& impl = s_frk_impl();
    if (ts->p_id.get() != INV_TEST_UNIT_ID)
        throw std::logic_error("Test suite already registered");

    test_unit_id const new_id = impl.m_next_test_suite_id;
    if (new_id == MAX_TEST_SUITE_ID)
        throw std::logic_error("Too many test suites");

    impl.m_test_suites.add(new_id, ts);
    ++impl.m_next_test_suite_id;
    impl.set_tu_id(*ts, new_id);
}

void register_observer(test_observer& to)
{
    framework_impl& impl = s_frk_impl();
    impl.m_events.add_observer(to);
    impl.update_fast_pass();
}

void reset_observers()
{
    framework_impl& impl = s_frk_impl();
    impl.m_events.clear();
    impl.update_fast_pass();
}

void register_listener(test_event_listener& listener)
{
    framework_impl& impl = s_frk_impl();
    impl.m_events.add(listener);
    impl.update_fast_pass();
}

void deregister_listener(test_event_listener& listener)
{
    framework_impl& impl = s_frk_impl();
    impl.m_events.remove(listener);
    impl.update_fast_pass();
}

test_suite const& master_test_suite()
{
    return get<test_suite>(s_frk_impl().m_master_test_suite);
}

test_case const& current_test_case()
{
    return get<test_case>(s_frk_impl().m_curr_test_case);
}

test_unit const& get(test_unit_id id, test_unit_type t)
{
    framework_impl& impl = s_frk_impl();
    test_unit const* tu = impl.find(id);
    if (tu == nullptr)
        throw std::logic_error("Invalid test unit identifier");
    if ((tu->p_type.get() & t) == 0)
        throw std::logic_error("Invalid test unit type");
    return *tu;
}

void run(test_unit_id id, bool continue_test)
{
    framework_impl& impl = s_frk_impl();
    if (id == INV_TEST_UNIT_ID)
        id = impl.m_master_test_suite;
    if (id == INV_TEST_UNIT_ID)
        throw std::logic_error("Test unit is initialized");

    test_case_counter tcc;
    traverse_test_tree(id, tcc);

    // The thread that runs the cases is where their monitor catches a failed requirement.
    ut_detail::abort_scope const may_abort;

    bool const call_start_finish = !continue_test || !impl.m_test_in_progress;
    bool const was_in_progress = impl.m_test_in_progress;
    // A top-level run cannot end unseen: interrupts and premature exits end it as errors.
    std::unique_ptr<ut_detail::run_guard> guard;
    if (!was_in_progress)
        guard = std::make_unique<ut_detail::run_guard>(&end_run_prematurely);
    impl.m_test_in_progress = true;
    // A child that a body forks while another thread reports must still be able to report.
    ut_detail::report_lock::reset_in_forked_children();
    // A process a body forks that comes back from the body ends there, whatever runs the body.
    ut_detail::body_forks::watch();

    if (!was_in_progress && ut_detail::isolated_run::in_worker()) {
        // The program executed anew as a worker of an isolated run: it runs what it is sent.
        varno::detail::run_signal_scope const signal_scope;
        ut_detail::isolated_run::serve_as_worker(&framework_impl::run_case_body);
    }

    // The seed is known before the observers hear of the start, so that the reports of the run
    // can record it.
    int const seed_param = runtime_config::random_seed();
    unsigned int const seed = seed_param == 1 ? static_cast<unsigned int>(std::time(nullptr))
                                              : static_cast<unsigned int>(seed_param);
    impl.m_shuffle_seed = seed;

    if (!was_in_progress) {
        // A run's failed cases (--abort_after) and the worst of its repeats are its own: a later
        // run of the process starts without those of an earlier one (a run nested in a case
        // counts on with the run it is in).
        impl.m_failed_cases = 0;
        impl.m_stopped_after_failures = false;
        impl.m_worst_repeat_code = 0;
    }
    if (call_start_finish) {
        impl.m_events.run_start({tcc.m_count * (runtime_config::repeat() > 1 ? runtime_config::repeat() : 1)});
    }
    if (guard)
        guard->arm_exit_handlers();

    // Seeding after the count, which already draws from rand() when shuffling, and before the
    // walk: the order of a run then depends only on the seed and the tree.
    if (seed_param != 0) {
        wrap_stringstream msg;
        msg << "Test cases order is shuffled using seed: ";
        if (seed_param == 1)
            msg << seed;
        else
            msg << seed_param;
        test_tools::tt_detail::check_impl(false, msg, __FILE__, __LINE__, test_tools::tt_detail::WARN,
                                          test_tools::tt_detail::MSG_ONLY, 0);
        std::srand(seed);
    }

    // An isolated run learns the order of its cases from a walk of its own, which shuffles as the
    // real walk will; seeding again gives the real walk the same order.
    struct isolated_run_end {
        framework_impl& impl;
        bool isolated;
        ~isolated_run_end()
        {
            if (isolated)
                impl.m_isolated.reset(); // ends every worker still running
        }
    } const isolated_run{impl, runtime_config::isolate() && !impl.m_isolated};
    if (isolated_run.isolated) {
        impl.m_isolated = std::make_unique<ut_detail::isolated_runner>(
            runtime_config::jobs(), runtime_config::isolate_each_case(), &framework_impl::run_case_body, impl);
        impl.m_isolated->plan(id);
        if (seed_param != 0)
            std::srand(seed);
    }

    // --repeat and --until_failure: the selection runs again, in the same order (the same seed),
    // until the repeats are done, a repeat fails, a critical error ends the run or --abort_after
    // stops it. Only a top-level run repeats.
    bool const until_failure = call_start_finish && runtime_config::until_failure();
    counter_t const repeats_asked = call_start_finish ? runtime_config::repeat() : 1;
    // 0 for no bound: until a repeat fails.
    counter_t const repeats = until_failure ? repeats_asked : repeats_asked == 0 ? 1 : repeats_asked;
    output_files& files = s_output_files();
    for (unsigned long repeat = 1;; ++repeat) {
        if (repeat > 1) {
            wrap_stringstream msg;
            msg << "Repeat " << repeat;
            if (repeats > 1)
                msg << " of " << repeats;
            test_tools::tt_detail::check_impl(false, msg, __FILE__, __LINE__, test_tools::tt_detail::WARN,
                                              test_tools::tt_detail::MSG_ONLY, 0);
            if (seed_param != 0)
                std::srand(seed);
            if (impl.m_isolated) {
                // The isolated runner plans one walk: a new one for each repeat.
                impl.m_isolated.reset();
                impl.m_isolated = std::make_unique<ut_detail::isolated_runner>(
                    runtime_config::jobs(), runtime_config::isolate_each_case(), &framework_impl::run_case_body,
                    impl);
                impl.m_isolated->plan(id);
                if (seed_param != 0)
                    std::srand(seed);
            }
        }
        if (call_start_finish) {
            impl.m_cases_in_run = tcc.m_count;
            impl.m_cases_reached = 0;
        }
        bool critical = false;
        try {
            // The test cases' signal handling stays installed from one case to the next.
            varno::detail::run_signal_scope const signal_scope;
            traverse_test_tree(id, impl);
        } catch (test_aborted const&) {
            // The abort has already finished every enclosing suite; the run ends here.
            critical = true;
        }
        if (repeats == 1 && !until_failure)
            break;
        int const code = results_collector.results(id).result_code();
        impl.m_worst_repeat_code = worse_result_code(impl.m_worst_repeat_code, code);
        if (files.repeats)
            files.repeats->repeat_finished();
        if (critical || impl.m_stopped_after_failures || (until_failure && code != 0) ||
            (repeats != 0 && repeat >= repeats))
            break;
    }

    if (call_start_finish) {
        if (ut_detail::g_shared_fixtures_declared)
            ut_detail::leave_shared_fixtures();
        impl.m_events.run_finish({});
    }

    impl.m_test_in_progress = was_in_progress;
}

void run(test_unit const* tu, bool continue_test)
{
    run(tu->p_id, continue_test);
}

void assertion_result(bool passed)
{
    s_frk_impl().m_events.assertion(assertion_event{passed, passed ? log_successful_tests : log_all_errors,
                                                    const_string(), 0, nullptr});
}

void exception_caught(execution_exception const& ex)
{
    s_frk_impl().m_events.error(error_event{ex, &ut_detail::last_checkpoint()});
}

void test_unit_aborted()
{
    s_frk_impl().m_events.unit_aborted({current_test_case()});
}

} // namespace framework

namespace ut_detail {

event_fanout const& run_events()
{
    return s_frk_impl().m_events;
}

bool details_read(bool passed)
{
    framework_impl const& impl = s_frk_impl();
    return passed ? impl.m_pass_details_read : impl.m_failure_details_read;
}

test_case const* running_test_case()
{
    framework_impl& impl = s_frk_impl();
    if (impl.m_curr_test_case == INV_TEST_UNIT_ID)
        return nullptr;
    return static_cast<test_case const*>(impl.find(impl.m_curr_test_case));
}

void mark_selection_done()
{
    s_frk_impl().m_selection_done = true;
}

bool tree_function_missing()
{
    return s_frk_impl().m_tree_function_missing;
}

unsigned int shuffle_seed()
{
    return s_frk_impl().m_shuffle_seed;
}

int worst_repeat_result_code(int last)
{
    return worse_result_code(s_frk_impl().m_worst_repeat_code, last);
}

test_suite const* master_suite_or_null()
{
    framework_impl& impl = s_frk_impl();
    if (impl.m_master_test_suite == INV_TEST_UNIT_ID)
        return nullptr;
    return static_cast<test_suite const*>(impl.find(impl.m_master_test_suite));
}

// A hook for the project's own tests, declared in their support library
// (framework_hooks.hpp) and not exported from the shared library.
bool advance_next_test_case_id(test_unit_id next_id)
{
    framework_impl& impl = s_frk_impl();
    // Identifiers above the next one were never handed out, so moving forward cannot collide.
    if (next_id < impl.m_next_test_case_id || next_id > MAX_TEST_CASE_ID)
        return false;
    impl.m_next_test_case_id = next_id;
    return true;
}

} // namespace ut_detail

} // namespace unit_test
} // namespace varno

#endif
