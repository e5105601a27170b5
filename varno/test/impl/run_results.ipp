// The run results model: per test case records built from the run's events and the log's failure
// entries, handed to the listeners as each case finishes.
#ifndef VARNO_TEST_IMPL_RUN_RESULTS_IPP
#define VARNO_TEST_IMPL_RUN_RESULTS_IPP

#include <varno/test/run_results.hpp>

#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/section.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_log_formatter.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <new>
#include <ostream>
#include <streambuf>

namespace varno {
namespace unit_test {

namespace {

using steady = std::chrono::steady_clock;

double seconds_since(steady::time_point start)
{
    return std::chrono::duration<double>(steady::now() - start).count();
}

// One context line of a failure (a scope open around it, the last checkpoint, a section), after
// those before.
void append_context(std::string& text, context_line const& context)
{
    if (!text.empty())
        text += '\n';
    text += context.kind == context_line::checkpoint ? "last checkpoint: " : "context: ";
    text += context.file;
    text += "(" + std::to_string(context.line) + "): ";
    text += context.message;
}

// Tells the listeners of every case beneath a skipped suite, each under its own suite path.
class skipped_suite_walker : public test_tree_visitor {
public:
    skipped_suite_walker(std::vector<std::string>& path, std::function<void(test_case const&)> on_case)
        : m_path(path), m_on_case(std::move(on_case))
    {
    }

    void visit(test_case const& tc) override { m_on_case(tc); }
    bool test_suite_start(test_suite const& ts) override
    {
        m_path.push_back(ts.p_name.get());
        return true;
    }
    void test_suite_finish(test_suite const&) override { m_path.pop_back(); }

private:
    std::vector<std::string>& m_path;
    std::function<void(test_case const&)> m_on_case;
};

struct run_results_impl {
    std::vector<run_results_listener*> m_listeners;
    case_record m_current;
    // Failures are kept only while a case runs.
    bool m_case_running = false;
    run_summary m_summary;
    std::vector<std::string> m_suite_path;
    // For each open suite, the member the run reached last: after a critical error ends the run,
    // the members after it were never reached, and are reported as skipped as the suite finishes.
    std::vector<std::pair<test_suite const*, test_unit_id>> m_open_suites;
    bool m_run_aborted = false;
    steady::time_point m_run_start;

    void begin_case(test_case const& tc)
    {
        m_current.unit = &tc;
        m_current.name = tc.p_name.get();
        m_current.suite_path.clear();
        for (std::string const& name : m_suite_path) {
            if (!m_current.suite_path.empty())
                m_current.suite_path += '/';
            m_current.suite_path += name;
        }
        m_current.file = tc.p_file_name.get();
        m_current.line = tc.p_line_num.get();
        m_current.wall_time = 0;
        m_current.status = case_record::passed;
        m_current.skip_reason.clear();
        m_current.assertions = 0;
        m_current.failures.clear();
    }

    void end_case()
    {
        m_case_running = false;
        ++m_summary.tests;
        switch (m_current.status) {
        case case_record::failed:
            ++m_summary.failures;
            break;
        case case_record::error:
            ++m_summary.errors;
            break;
        case case_record::skipped:
            ++m_summary.skipped;
            break;
        case case_record::passed:
            break;
        }
        m_summary.wall_time = seconds_since(m_run_start);
        for (run_results_listener* l : m_listeners)
            l->case_finished(m_current, m_summary);
    }

    void skip_case(test_case const& tc, char const* reason)
    {
        begin_case(tc);
        m_current.status = case_record::skipped;
        m_current.skip_reason = reason;
        end_case();
    }

    void skip_unit(test_unit const& tu, char const* reason);

    void reached(test_unit const& tu)
    {
        if (!m_open_suites.empty())
            m_open_suites.back().second = tu.p_id;
    }

    // The members of the finishing suite that the aborted run never reached.
    void skip_unreached(test_suite const& ts, test_unit_id last_reached)
    {
        std::vector<test_unit_id> const& members = ts.members();
        auto it = std::find(members.begin(), members.end(), last_reached);
        if (it == members.end())
            return;
        for (++it; it != members.end(); ++it)
            skip_unit(framework::get<test_unit>(*it), m_abort_reason.c_str());
    }

    // Why the cases an abort left unrun were not run: the case that ended the run, and its error.
    std::string m_abort_reason;
};

run_results_impl& s_rr_impl()
{
    static run_results_impl the_inst;
    return the_inst;
}

char const* const DEPENDENCY_SKIP_REASON = "a test unit it depends on did not pass";

} // namespace

void run_results_impl::skip_unit(test_unit const& tu, char const* reason)
{
    if (tu.p_type != tut_suite) {
        skip_case(static_cast<test_case const&>(tu), reason);
        return;
    }
    // Every case beneath a skipped suite is skipped with it, under its own suite's path.
    std::vector<std::string> saved = m_suite_path;
    skipped_suite_walker walker(m_suite_path, [this, reason](test_case const& tc) { skip_case(tc, reason); });
    traverse_test_tree(static_cast<test_suite const&>(tu), walker);
    m_suite_path = std::move(saved);
}

std::string selection_path(case_record const& record)
{
    std::string::size_type const below_master = record.suite_path.find('/');
    if (below_master == std::string::npos)
        return record.name;
    return record.suite_path.substr(below_master + 1) + '/' + record.name;
}

failure_record const* case_record::first_failure() const
{
    auto const error = std::find_if(failures.begin(), failures.end(),
                                    [](failure_record const& f) { return f.kind == failure_record::error; });
    if (error != failures.end())
        return &*error;
    return failures.empty() ? nullptr : &failures.front();
}

run_results_listener::~run_results_listener() = default;

void run_results_t::on_run_start(run_start_event const&)
{
    run_results_impl& impl = s_rr_impl();
    impl.m_summary = run_summary();
    impl.m_summary.random_seed = ut_detail::shuffle_seed();
    impl.m_summary.start_time = static_cast<long long>(std::time(nullptr));
    impl.m_suite_path.clear();
    impl.m_open_suites.clear();
    impl.m_run_aborted = false;
    impl.m_run_start = steady::now();
    // The master suite's name is known before its start event: listeners name the run by it.
    if (test_unit const* master = ut_detail::master_suite_or_null())
        impl.m_summary.master_suite_name = master->p_name.get();
    for (run_results_listener* l : impl.m_listeners)
        l->run_started(impl.m_summary);
}

void run_results_t::on_run_finish(run_finish_event const&)
{
    run_results_impl& impl = s_rr_impl();
    impl.m_summary.wall_time = seconds_since(impl.m_run_start);
    for (run_results_listener* l : impl.m_listeners)
        l->run_finished(impl.m_summary);
}

void run_results_t::on_run_aborted(run_aborted_event const&)
{
    run_results_impl& impl = s_rr_impl();
    impl.m_run_aborted = true;
    impl.m_abort_reason = "not run: the run was ended by a critical error";
    case_record const& ending = impl.m_current;
    if (ending.unit == nullptr)
        return;
    // The case by the path the selection takes: below the master suite.
    std::string::size_type const below_master = ending.suite_path.find('/');
    std::string const path = below_master == std::string::npos
                                 ? ending.name
                                 : ending.suite_path.substr(below_master + 1) + '/' + ending.name;
    impl.m_abort_reason += " in \"" + path + "\"";
    if (failure_record const* error = ending.first_failure())
        impl.m_abort_reason += ": " + error->message;
}

void run_results_t::on_unit_start(unit_start_event const& ev)
{
    test_unit const& tu = ev.unit;
    run_results_impl& impl = s_rr_impl();
    impl.reached(tu);
    if (tu.p_type == tut_suite) {
        impl.m_suite_path.push_back(tu.p_name.get());
        impl.m_open_suites.emplace_back(&static_cast<test_suite const&>(tu), INV_TEST_UNIT_ID);
        return;
    }
    impl.begin_case(static_cast<test_case const&>(tu));
    impl.m_case_running = true;
}

void run_results_t::on_unit_finish(unit_finish_event const& ev)
{
    test_unit const& tu = ev.unit;
    run_results_impl& impl = s_rr_impl();
    if (tu.p_type == tut_suite) {
        if (!impl.m_open_suites.empty()) {
            std::pair<test_suite const*, test_unit_id> const open = impl.m_open_suites.back();
            if (impl.m_run_aborted && open.first == &tu)
                impl.skip_unreached(*open.first, open.second);
            impl.m_open_suites.pop_back();
        }
        if (!impl.m_suite_path.empty())
            impl.m_suite_path.pop_back();
        return;
    }
    case_record& cr = impl.m_current;
    // The framework measures it while this model listens; 0 for a finish that comes without it.
    cr.wall_time = ev.wall_seconds >= 0 ? ev.wall_seconds : 0;
    test_results const& tr = results_collector.results(tu.p_id);
    cr.assertions = tr.p_assertions_passed + tr.p_assertions_failed;
    bool const had_error = std::any_of(cr.failures.begin(), cr.failures.end(), [](failure_record const& f) {
        return f.kind == failure_record::error;
    });
    if (tr.passed())
        cr.status = case_record::passed;
    else if (tr.p_skipped)
        cr.status = case_record::skipped; // skipped at run time, its reason already kept
    else
        cr.status = had_error ? case_record::error : case_record::failed;
    impl.end_case();
}

void run_results_t::on_unit_skipped(unit_skipped_event const& ev)
{
    test_unit const& tu = ev.unit;
    run_results_impl& impl = s_rr_impl();
    impl.reached(tu);
    impl.skip_unit(tu, DEPENDENCY_SKIP_REASON);
}

void run_results_t::on_case_skip(case_skip_event const& ev)
{
    s_rr_impl().m_current.skip_reason.assign(ev.reason.begin(), ev.reason.end());
}

namespace {

// Keeps a failure of the running case. Out of memory, the record keeps what could be made and says
// that the rest was lost; a record that cannot be kept at all is dropped: either way the event
// goes on to the listeners after this one (the log writes its entry after the event).
template <typename Fill>
void keep_failure(failure_record::kind_type kind, Fill const& fill)
{
    run_results_impl& impl = s_rr_impl();
    if (!impl.m_case_running)
        return;
    try {
        impl.m_current.failures.emplace_back();
    } catch (std::bad_alloc const&) {
        return;
    }
    failure_record& f = impl.m_current.failures.back();
    f.kind = kind;
    try {
        fill(f);
    } catch (std::bad_alloc const&) {
        static char const lost[] = " [the rest of this entry is lost: out of memory]";
        f.message.reserve(f.message.size() + sizeof lost); // may fail as well: then the message stays cut
        if (f.message.capacity() >= f.message.size() + sizeof lost)
            f.message += lost;
    }
}

} // namespace

// A failed check with its details; a bare outcome (the observer relay's) has none to keep.
void run_results_t::on_assertion(assertion_event const& ev)
{
    if (ev.passed || ev.details == nullptr)
        return;
    keep_failure(failure_record::assertion, [&ev](failure_record& f) {
        f.file.assign(ev.file.begin(), ev.file.end());
        f.line = ev.line;
        f.message = ev.message();
        for (context_line const& line : ev.context())
            append_context(f.context, line);
    });
}

void run_results_t::on_error(error_event const& ev)
{
    keep_failure(failure_record::error, [&ev](failure_record& f) {
        const_string const what = ev.error.what();
        f.message.assign(what.begin(), what.end());
        for (context_line const& line : ev.context())
            append_context(f.context, line);
    });
}

bool run_results_t::shows_unit_times() const
{
    return false;
}

void run_results_t::add_listener(run_results_listener& listener)
{
    run_results_impl& impl = s_rr_impl();
    if (std::find(impl.m_listeners.begin(), impl.m_listeners.end(), &listener) == impl.m_listeners.end())
        impl.m_listeners.push_back(&listener);
}

void run_results_t::remove_listener(run_results_listener& listener)
{
    std::vector<run_results_listener*>& listeners = s_rr_impl().m_listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), &listener), listeners.end());
}

bool run_results_t::has_listeners() const
{
    return !s_rr_impl().m_listeners.empty();
}

run_summary const& run_results_t::summary() const
{
    return s_rr_impl().m_summary;
}

run_results_t::~run_results_t() = default;

} // namespace unit_test
} // namespace varno

VARNO_TEST_SINGLETON_INSTANCE(varno::unit_test::run_results_t)

#endif
