// The results collector: one results record per test unit of the run, filled as test cases run
// and summed for each suite when it finishes. Threads of a running case report to it under the
// report lock; the passed-assertion counter is also incremented by the fast path without it,
// so every change of that counter is an atomic increment.
#ifndef VARNO_TEST_IMPL_RESULTS_COLLECTOR_IPP
#define VARNO_TEST_IMPL_RESULTS_COLLECTOR_IPP

#include <varno/test/results_collector.hpp>
#include <varno/test/detail/fast_pass.hpp>
#include <varno/test/detail/report_lock.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/predicate_result.hpp>
#include <varno/test/test_tools.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/wrap_stringstream.hpp>

#include <map>
#include <stdexcept>

namespace varno {
namespace unit_test {

test_results::test_results()
{
    clear();
}

bool test_results::passed() const
{
    return !p_skipped && p_test_cases_failed == 0ul && p_assertions_failed <= p_expected_failures &&
           !p_aborted;
}

int test_results::result_code() const
{
    if (passed())
        return exit_success;
    if (p_assertions_failed > p_expected_failures || p_skipped)
        return exit_test_failure;
    return exit_exception_failure;
}

void test_results::operator+=(test_results const& tr)
{
    p_assertions_passed = p_assertions_passed + tr.p_assertions_passed;
    p_assertions_failed = p_assertions_failed + tr.p_assertions_failed;
    p_test_cases_passed = p_test_cases_passed + tr.p_test_cases_passed;
    p_test_cases_failed = p_test_cases_failed + tr.p_test_cases_failed;
    p_test_cases_skipped = p_test_cases_skipped + tr.p_test_cases_skipped;
}

void test_results::clear()
{
    p_assertions_passed = 0;
    p_assertions_failed = 0;
    p_expected_failures = 0;
    p_test_cases_passed = 0;
    p_test_cases_failed = 0;
    p_test_cases_skipped = 0;
    p_aborted = false;
    p_skipped = true;
    p_section_paths_passed = 0;
    p_section_paths_failed = 0;
}

namespace {

struct results_collector_impl {
    // A map keeps references to its records valid while other records are added.
    std::map<test_unit_id, test_results> m_results_store;
    // The record of the test case that started last and has not finished, so that an assertion
    // needs no lookup; null outside a case and after a nested run's case has finished.
    test_results* m_running_case = nullptr;
    test_unit_id m_running_case_id = INV_TEST_UNIT_ID;
};

results_collector_impl& s_rc_impl()
{
    static results_collector_impl the_inst;
    return the_inst;
}

// A place to stop a debugger at the first failure of a test case.
void first_failed_assertion() {}

} // namespace

// Sums a suite's record from its direct members; nested suites were summed when they finished.
class results_collect_helper : public test_tree_visitor {
public:
    results_collect_helper(test_results& tr, test_unit const& ts) : m_tr(tr), m_ts(ts) {}

    void visit(test_case const& tc) override
    {
        test_results const& tr = results_collector.results(tc.p_id);
        m_tr += tr;
        if (tr.passed())
            m_tr.p_test_cases_passed = m_tr.p_test_cases_passed + 1;
        else if (tr.p_skipped)
            m_tr.p_test_cases_skipped = m_tr.p_test_cases_skipped + 1;
        else
            m_tr.p_test_cases_failed = m_tr.p_test_cases_failed + 1;
    }

    bool test_suite_start(test_suite const& ts) override
    {
        if (ts.p_id == m_ts.p_id)
            return true;
        m_tr += member_suite_record(ts);
        return false;
    }

private:
    // The record of a nested suite. A suite that has none was never reached: a critical error
    // ended the run before it. Its test cases did not run, so they count as skipped, as those of
    // a suite skipped for a dependency do; otherwise the totals would not add up to the cases
    // the run announced.
    static test_results const& member_suite_record(test_suite const& ts)
    {
        std::map<test_unit_id, test_results>& store = s_rc_impl().m_results_store;
        auto const found = store.find(ts.p_id);
        if (found != store.end())
            return found->second;
        test_case_counter tcc;
        traverse_test_tree(ts, tcc);
        test_results& tr = store[ts.p_id];
        tr.p_test_cases_skipped = tcc.m_count;
        return tr;
    }

    test_results& m_tr;
    test_unit const& m_ts;
};

void results_collector_t::test_start(counter_t)
{
    ut_detail::report_lock_guard const lock;
    // The records go, and with them the record the fast path may still point at.
    ut_detail::g_fast_pass.set_counter(nullptr);
    s_rc_impl().m_running_case = nullptr;
    s_rc_impl().m_results_store.clear();
}

void results_collector_t::test_finish() {}

void results_collector_t::test_aborted() {}

void results_collector_t::test_unit_start(test_unit const& tu)
{
    ut_detail::report_lock_guard const lock;
    test_results& tr = s_rc_impl().m_results_store[tu.p_id];
    tr.clear();
    tr.p_expected_failures = tu.p_expected_failures;
    tr.p_skipped = false;

    if (tu.p_type != tut_suite) {
        s_rc_impl().m_running_case = &tr;
        s_rc_impl().m_running_case_id = tu.p_id;
        ut_detail::g_fast_pass.set_counter(&tr.p_assertions_passed.value);
    }
}

void results_collector_t::test_unit_finish(test_unit const& tu, unsigned long)
{
    ut_detail::report_lock_guard const lock;
    results_collector_impl& impl = s_rc_impl();
    // The case that finishes is nearly always the one that started last: no second lookup.
    test_results& tr = impl.m_running_case != nullptr && impl.m_running_case_id == tu.p_id
                           ? *impl.m_running_case
                           : impl.m_results_store[tu.p_id];

    if (tu.p_type == tut_suite) {
        results_collect_helper ch(tr, tu);
        traverse_test_tree(tu, ch);
        return;
    }

    // A skipped case has no failures to meet.
    bool const num_failures_match =
        tr.p_skipped || tr.p_aborted || tr.p_assertions_failed >= tr.p_expected_failures;
    // A check that holds and that nobody else needs to hear of is only counted; the case's
    // counter still points at this record, since the case is still current.
    if (!ut_detail::fast_pass(num_failures_match)) {
        wrap_stringstream descr;
        descr << "Test case has less failures then expected";
        test_tools::tt_detail::check_impl(num_failures_match, descr, __FILE__, __LINE__,
                                          test_tools::tt_detail::WARN, test_tools::tt_detail::CHECK_MSG, 0);
    }

    impl.m_running_case = nullptr;
    ut_detail::g_fast_pass.set_counter(nullptr);
}

void results_collector_t::test_unit_skipped(test_unit const& tu)
{
    if (tu.p_type != tut_suite)
        return;
    ut_detail::report_lock_guard const lock;

    test_case_counter tcc;
    traverse_test_tree(tu, tcc);

    test_results& tr = s_rc_impl().m_results_store[tu.p_id];
    tr.clear();
    tr.p_skipped = true;
    tr.p_test_cases_skipped = tcc.m_count;
}

void results_collector_t::test_case_skipped(test_unit const& tu, const_string, const_string, std::size_t)
{
    test_results& tr = s_rc_impl().m_results_store[tu.p_id];
    if (tr.p_assertions_failed == 0ul && !tr.p_aborted)
        tr.p_skipped = true;
}

void results_collector_t::test_unit_aborted(test_unit const& tu)
{
    ut_detail::report_lock_guard const lock;
    s_rc_impl().m_results_store[tu.p_id].p_aborted = true;
    ut_detail::g_fast_pass.set_counter(nullptr);
}

void results_collector_t::assertion_result(bool passed)
{
    ut_detail::report_lock_guard const lock;
    results_collector_impl& impl = s_rc_impl();
    test_results* running = impl.m_running_case;
    if (running == nullptr) {
        // After a nested run the outer case is current again. Outside any test case (a check in
        // the tree-building function) a passing assertion belongs to no record and is dropped,
        // but a failing one must not vanish: it ends the program as an internal error.
        test_case const* tc = ut_detail::running_test_case();
        if (tc == nullptr) {
            if (passed)
                return;
            throw std::logic_error("an assertion failed outside of any test case");
        }
        running = &impl.m_results_store[tc->p_id];
    }
    test_results& tr = *running;
    if (passed) {
        // The fast path may count into the same record from another thread at the same time.
        __atomic_fetch_add(&tr.p_assertions_passed.value, 1, __ATOMIC_RELAXED);
        return;
    }
    tr.p_assertions_failed = tr.p_assertions_failed + 1;
    if (tr.p_assertions_failed == 1ul)
        first_failed_assertion();
}

void results_collector_t::exception_caught(execution_exception const&) {}

void results_collector_t::section_path_finished(test_unit const& tc, bool failed)
{
    test_results& tr = s_rc_impl().m_results_store[tc.p_id];
    if (failed)
        tr.p_section_paths_failed = tr.p_section_paths_failed + 1;
    else
        tr.p_section_paths_passed = tr.p_section_paths_passed + 1;
}

// Not under the report lock: the store grows only on the thread that runs the cases (threads of
// a case look up the record their case already has), and records are read after their unit.
bool results_collector_t::shows_unit_times() const
{
    return false;
}

void results_collector_t::on_unit_start(unit_start_event const& ev)
{
    results_collector_t::test_unit_start(ev.unit);
}

void results_collector_t::on_unit_finish(unit_finish_event const& ev)
{
    results_collector_t::test_unit_finish(ev.unit, ev.elapsed);
}

void results_collector_t::on_assertion(assertion_event const& ev)
{
    results_collector_t::assertion_result(ev.passed);
}

test_results const& results_collector_t::results(test_unit_id id) const
{
    // The passes the case's own thread counted by itself belong in the record before it is read.
    ut_detail::fast_pass_state::settle_own_passes();
    return s_rc_impl().m_results_store[id];
}

results_collector_t::~results_collector_t() = default;

} // namespace unit_test
} // namespace varno

VARNO_TEST_SINGLETON_INSTANCE(varno::unit_test::results_collector_t)

#endif
