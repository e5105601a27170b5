// Component tests of the results collector: the records of cases and suites after real runs,
// expected failures, aborts and skips, result codes, and the fast path of passing assertions.
#include <varno/test/detail/fast_pass.hpp>
#include <varno/test/detail/log_level.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/predicate_result.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/test_tools.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_suite.hpp>

#include "captured_log.hpp"
#include "recording_observer.hpp"
#include "runtime_params.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace vut = varno::unit_test;
namespace fw = varno::unit_test::framework;
namespace tt = varno::test_tools::tt_detail;
using varno::test_support::recording_observer;
using varno::test_support::set_runtime_params;
using events = std::vector<std::string>;

namespace {

// The records are read-only to everybody but the collector: neither a value nor another
// record's field can be assigned from outside, yet records copy as wholes.
template <typename P, typename V, typename = void> struct assignable_from_outside : std::false_type {
};
// Chosen only when assigning a const V to an lvalue P compiles. Access checks are part of
// substitution, so an operator= that is private or deleted removes this specialisation and the
// primary's false_type answers, without a compile error.
template <typename P, typename V>
struct assignable_from_outside<P, V, std::void_t<decltype(std::declval<P&>() = std::declval<V const&>())>>
    : std::true_type {
};

static_assert(!assignable_from_outside<varno::unit_test::test_results::counter_prop,
                                       varno::unit_test::counter_t>::value,
              "");
// A property's own copy assignment has to be closed as well as assignment from a plain value, or
// one record's count could be overwritten with another's through their fields.
static_assert(!assignable_from_outside<varno::unit_test::test_results::counter_prop,
                                       varno::unit_test::test_results::counter_prop>::value,
              "");
static_assert(!assignable_from_outside<varno::unit_test::test_results::bool_prop, bool>::value, "");
static_assert(!assignable_from_outside<varno::unit_test::test_results::bool_prop,
                                       varno::unit_test::test_results::bool_prop>::value,
              "");
// The closed fields make this worth checking: a member whose assignment the record itself could
// not reach would delete the record's implicit copy assignment too.
static_assert(std::is_copy_assignable<varno::unit_test::test_results>::value &&
                  std::is_copy_constructible<varno::unit_test::test_results>::value,
              "records copy as wholes");
static_assert(!assignable_from_outside<varno::test_tools::predicate_result::value_property,
                                       varno::test_tools::predicate_result::value_property>::value,
              "");
static_assert(std::is_copy_assignable<varno::test_tools::predicate_result>::value, "results copy as wholes");

// The whole record in one line, so that tests compare every field at once.
std::string describe(vut::test_results const& tr)
{
    // The words "aborted", "skipped" and "passed" appear only when they hold, so a missing word in
    // an expected text is checked as strictly as a present one. The code and "passed" come from
    // separate calls, which lets a disagreement between them show.
    std::ostringstream out;
    out << "assertions " << tr.p_assertions_passed << "/" << tr.p_assertions_failed << " expected "
        << tr.p_expected_failures << " cases " << tr.p_test_cases_passed << "/" << tr.p_test_cases_failed
        << "/" << tr.p_test_cases_skipped << (tr.p_aborted ? " aborted" : "")
        << (tr.p_skipped ? " skipped" : "") << " code " << tr.result_code() << (tr.passed() ? " passed" : "");
    return out.str();
}

// Looks the record up by the unit's id, so it can be read after the run has returned. It stays
// until the next run starts.
std::string record_of(vut::test_unit const* tu)
{
    return describe(vut::results_collector.results(tu->p_id));
}

// What an assertion macro does for a check that holds: the fast path when it may, else the
// full path. Returns whether the fast path took it.
bool passing_check()
{
    // When this returns true the pass has already been counted. Going on to the full path as well
    // would count it twice.
    if (vut::ut_detail::fast_pass(true))
        return true;
    varno::wrap_stringstream descr;
    descr << "true";
    tt::check_impl(true, descr, __FILE__, __LINE__, tt::CHECK, tt::CHECK_PRED, 0);
    return false;
}

// Every test runs its own tree with the collector registered first, as the library does.
class ResultsCollectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The observer list belongs to the framework, not to a test, so it is emptied before the
        // collector goes in. Tests that need the log or a recorder add them afterwards, and so
        // behind the collector.
        fw::reset_observers();
        set_runtime_params();
        fw::register_observer(vut::results_collector);
    }
    void TearDown() override { fw::reset_observers(); }

    // A case that reports `passes` and `failures` through the framework's relay, then does `then`.
    static vut::test_case* make_case(char const* name, unsigned passes, unsigned failures,
                                     std::function<void()> then = {})
    {
        // The lambda captures by value because the case runs long after this function has
        // returned. A case that ends normally usually shows one pass more than `passes`: the
        // collector's check at the finish counts too, unless there were fewer failures than
        // expected.
        return new vut::test_case(name, vut::callback0<>([passes, failures, then] {
                                      for (unsigned i = 0; i < passes; ++i)
                                          fw::assertion_result(true);
                                      for (unsigned i = 0; i < failures; ++i)
                                          fw::assertion_result(false);
                                      // Calling an empty std::function throws
                                      // std::bad_function_call, which would turn each case made
                                      // without `then` into an aborted one.
                                      if (then)
                                          then();
                                  }));
    }

    // Members are added in the order given, which matters for dependencies: a unit that others
    // depend on is listed first. No expected failures are passed on, so tests that need them call
    // add themselves.
    static vut::test_suite* make_suite(char const* name, std::initializer_list<vut::test_unit*> members = {})
    {
        vut::test_suite* ts = new vut::test_suite(name);
        for (vut::test_unit* tu : members)
            ts->add(tu);
        return ts;
    }
};

// The log's text with the line numbers of source positions replaced by "N".
std::string without_line_numbers(varno_test_support::captured_log const& log)
{
    // Only digits in parentheses are replaced, as in "file.ipp(120)" becoming "file.ipp(N)", so an
    // edit that shifts lines in the library does not break the comparison.
    return std::regex_replace(log.text(), std::regex("\\(([0-9]+)\\)"), "(N)");
}

} // namespace

TEST_F(ResultsCollectorTest, PassingCasesCountTheirAssertionsAndTheFinishCheck)
{
    vut::test_case* t1 = make_case("t1", 3, 0);
    vut::test_case* t2 = make_case("t2", 3, 0);
    vut::test_suite* ts = make_suite("s", {t1, t2});
    fw::run(ts);

    // Three reported passes and the finish check make 4, and the suite sums both cases to 8. A
    // case's own record leaves the case counts at 0/0/0; only suites count cases.
    EXPECT_EQ(record_of(t1), "assertions 4/0 expected 0 cases 0/0/0 code 0 passed");
    EXPECT_EQ(record_of(t2), "assertions 4/0 expected 0 cases 0/0/0 code 0 passed");
    EXPECT_EQ(record_of(ts), "assertions 8/0 expected 0 cases 2/0/0 code 0 passed");
}

TEST_F(ResultsCollectorTest, FewerFailuresThanExpectedPassWithAWarningThatIsNotCounted)
{
    // The capture has to exist before the run and let warnings through, since the text compared
    // below is written while the case finishes.
    varno_test_support::captured_log log(vut::log_warnings);
    vut::test_case* tc = make_case("t", 0, 1);
    vut::test_suite* ts = new vut::test_suite("s");
    // The second argument of add reaches both records: the case and the suite each show "expected
    // 2" below.
    ts->add(tc, 2);
    fw::run(ts);

    // One failure against two expected still passes. The passed count stays at 0 because the
    // finish check did not hold and came out as a warning instead.
    EXPECT_EQ(record_of(tc), "assertions 0/1 expected 2 cases 0/0/0 code 0 passed");
    EXPECT_EQ(record_of(ts), "assertions 0/1 expected 2 cases 1/0/0 code 0 passed");
    EXPECT_EQ(without_line_numbers(log), "varno/test/impl/results_collector.ipp(N): warning in \"t\": "
                                         "Test case has less failures then expected\n");
}

TEST_F(ResultsCollectorTest, ExpectedFailuresDecideBetweenPassAndFail)
{
    struct row {
        unsigned failures;
        bool expected_through_add; // else set on the case only, so the suite allows none
        char const* tc_record;
        char const* ts_record;
    };
    // Two failures against two expected pass, and a third fails the case. In the middle row the
    // case passes and is counted as passed, yet the suite ends with 201, because it sees 2
    // failures against its own allowance of 0.
    for (row const& r : {
             row{2, true, "assertions 1/2 expected 2 cases 0/0/0 code 0 passed",
                 "assertions 1/2 expected 2 cases 1/0/0 code 0 passed"},
             row{2, false, "assertions 1/2 expected 2 cases 0/0/0 code 0 passed",
                 "assertions 1/2 expected 0 cases 1/0/0 code 201"},
             row{3, true, "assertions 1/3 expected 2 cases 0/0/0 code 201",
                 "assertions 1/3 expected 2 cases 0/1/0 code 201"},
         }) {
        vut::test_case* tc = make_case("t", 0, r.failures);
        vut::test_suite* ts = new vut::test_suite("s");
        if (r.expected_through_add) {
            ts->add(tc, 2);
        } else {
            ts->add(tc);
            // Setting the property directly bypasses add, so the suite's allowance stays at 0.
            tc->p_expected_failures.set(2);
        }
        fw::run(ts);
        EXPECT_EQ(record_of(tc), r.tc_record) << r.failures << " failures";
        EXPECT_EQ(record_of(ts), r.ts_record) << r.failures << " failures";
    }
}

TEST_F(ResultsCollectorTest, ACaseThatThrowsIsAbortedWithCode200)
{
    vut::test_case* tc = make_case("t", 0, 0, [] { throw std::runtime_error("boom"); });
    vut::test_suite* ts = make_suite("s", {tc, make_case("ok", 1, 0)});
    fw::run(ts);

    // The finish check holds for an aborted case, so it is counted.
    EXPECT_EQ(record_of(tc), "assertions 1/0 expected 0 cases 0/0/0 aborted code 200");
    // Three passes are the finish check of "t" plus the one pass and the finish check of "ok". The
    // suite takes code 200 from its failed case without being marked aborted itself.
    EXPECT_EQ(record_of(ts), "assertions 3/0 expected 0 cases 1/1/0 code 200");
}

TEST_F(ResultsCollectorTest, ASkippedSuiteCountsEveryCaseBeneathAsSkipped)
{
    vut::test_case* failing = make_case("failing", 0, 1);
    vut::test_suite* skipped =
        make_suite("skipped", {make_case("a", 1, 0),
                               make_suite("nested", {make_case("b", 1, 0), make_case("c", 1, 0)})});
    // The dependency skips the suite only because "failing" stands before it in the root and has
    // already failed by then.
    skipped->depends_on(failing);
    vut::test_suite* root = make_suite("root", {failing, skipped});
    fw::run(root);

    // The count goes through nested suites: "a" directly, "b" and "c" one level down. No body ran,
    // so there are no assertions, not even finish checks.
    EXPECT_EQ(record_of(skipped), "assertions 0/0 expected 0 cases 0/0/3 skipped code 201");
    EXPECT_EQ(record_of(root), "assertions 1/1 expected 0 cases 0/1/3 code 201");
}

// A critical error ends the run in its first case: every case not reached counts as skipped,
// those of the same suite, of a later suite and of a suite nested in that one alike, so the
// totals add up to the cases the run announced.
TEST_F(ResultsCollectorTest, ACriticalErrorLeavesEveryCaseNotReachedSkipped)
{
    vut::test_case* crashes = make_case("crashes", 1, 0, [] {
        throw varno::execution_exception(varno::execution_exception::system_fatal_error, "fatal");
    });
    vut::test_suite* later =
        make_suite("later", {make_case("a", 1, 0), make_suite("deeper", {make_case("b", 1, 0)})});
    vut::test_suite* root = make_suite("root", {crashes, make_case("next", 1, 0), later});
    fw::run(root);

    // A suite that was never entered still gets a record, with "a" and "b" counted as skipped.
    EXPECT_EQ(record_of(later), "assertions 0/0 expected 0 cases 0/0/2 skipped code 201");
    // The two passes are the crashing case's own and its finish check. The three skipped are
    // "next", "a" and "b".
    EXPECT_EQ(record_of(root), "assertions 2/0 expected 0 cases 0/1/3 code 200");
}

TEST_F(ResultsCollectorTest, ASkippedCaseHasNoRecordAndItsSuiteCountsItSkipped)
{
    vut::test_case* failing = make_case("failing", 0, 1);
    vut::test_case* skipped = make_case("skipped", 1, 0);
    skipped->depends_on(failing);
    vut::test_suite* ts = new vut::test_suite("s");
    ts->add(failing);
    ts->add(skipped);
    fw::run(ts);

    // The case's own record reads exactly like that of an unknown identifier; only the suite's
    // third case count tells that a case was skipped.
    EXPECT_EQ(record_of(skipped), "assertions 0/0 expected 0 cases 0/0/0 skipped code 201");
    EXPECT_EQ(record_of(ts), "assertions 1/1 expected 0 cases 0/1/1 code 201");
}

TEST_F(ResultsCollectorTest, AnIdentifierNeverRegisteredReadsAsSkipped)
{
    // A lookup that finds nothing yields a record that reads as skipped with a failing code, so a
    // missing result cannot be taken for a pass.
    EXPECT_EQ(describe(vut::results_collector.results(vut::MAX_TEST_SUITE_ID)),
              "assertions 0/0 expected 0 cases 0/0/0 skipped code 201");
}

TEST_F(ResultsCollectorTest, TestStartRemovesTheRecordsOfTheLastRun)
{
    vut::test_case* tc = make_case("t", 2, 0);
    fw::run(make_suite("first", {tc}));
    ASSERT_EQ(record_of(tc), "assertions 3/0 expected 0 cases 0/0/0 code 0 passed");

    // The second tree does not contain "t", so nothing could write its record again: the skipped
    // reading shows that the old one was dropped at the start.
    fw::run(make_suite("second", {make_case("other", 1, 0)}));
    EXPECT_EQ(record_of(tc), "assertions 0/0 expected 0 cases 0/0/0 skipped code 201");
}

TEST_F(ResultsCollectorTest, AnAbortOnlyMarksTheRecord)
{
    vut::test_case* tc = make_case("t", 1, 0, [] {
        fw::test_unit_aborted();
        // The body may go on after telling of its abort; what it checks still counts.
        passing_check();
    });
    fw::run(tc);
    // The three passes are the one reported before the abort, the check made after it and the
    // finish check.
    EXPECT_EQ(record_of(tc), "assertions 3/0 expected 0 cases 0/0/0 aborted code 200");
}

TEST_F(ResultsCollectorTest, WithOnlyTheLibrarysObserversPassesTakeTheFastPath)
{
    // The log is registered besides the collector to show that its presence does not close the
    // fast path.
    fw::register_observer(vut::unit_test_log);
    std::vector<bool> fast;
    vut::test_case* tc = make_case("t", 0, 0, [&fast] {
        for (int i = 0; i < 3; ++i)
            fast.push_back(passing_check());
    });
    fw::run(tc);

    EXPECT_EQ(fast, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(record_of(tc), "assertions 4/0 expected 0 cases 0/0/0 code 0 passed");
    // A counter still set after the finish would let a later passing check count for a case that
    // is already over.
    EXPECT_EQ(vut::ut_detail::g_fast_pass.counter, nullptr) << "cleared when the case finished";
}

// The case's own thread counts its passes in a slot of its own; another thread of the case adds
// to the record directly. The record holds both, whether read while the case runs or after.
TEST_F(ResultsCollectorTest, PassesOfTheCasesThreadAndOfAnotherThreadAllReachTheRecord)
{
    fw::register_observer(vut::unit_test_log);
    std::string while_running;
    vut::test_case* tc = nullptr;
    tc = make_case("t", 0, 0, [&] {
        for (int i = 0; i < 5; ++i)
            passing_check();
        std::thread other([] {
            for (int i = 0; i < 7; ++i)
                passing_check();
        });
        other.join();
        while_running = record_of(tc);
        passing_check();
    });
    fw::run(tc);

    EXPECT_EQ(while_running, "assertions 12/0 expected 0 cases 0/0/0 code 0 passed");
    EXPECT_EQ(record_of(tc), "assertions 14/0 expected 0 cases 0/0/0 code 0 passed")
        << "and the collector's own check of the expected failures";
}

TEST_F(ResultsCollectorTest, AUserObserverStillHearsEveryPass)
{
    recording_observer observer;
    fw::register_observer(vut::unit_test_log);
    fw::register_observer(observer);
    std::vector<bool> fast;
    vut::test_case* tc = make_case("t", 0, 0, [&fast] {
        for (int i = 0; i < 3; ++i)
            fast.push_back(passing_check());
    });
    fw::run(tc);

    // One observer from outside the library is enough to send every check down the full path,
    // while the totals stay the same as on the fast path.
    EXPECT_EQ(fast, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(record_of(tc), "assertions 4/0 expected 0 cases 0/0/0 code 0 passed");
    // Four passes are heard for three checks, because the finish check is relayed as well, and it
    // arrives before the case's unit_finish.
    EXPECT_EQ(observer.texts(), (events{"start 1", "unit_start case:t", "assertion pass", "assertion pass",
                                        "assertion pass", "assertion pass", "unit_finish case:t", "finish"}));
}

TEST_F(ResultsCollectorTest, PassesAfterANestedRunCountForTheEnclosingCase)
{
    vut::test_case* inner = make_case("inner", 0, 0);
    vut::test_case* outer = make_case("outer", 0, 0, [inner] {
        passing_check();
        // The nested run must neither drop the outer case's record at its start nor leave the
        // counting pointed at "inner" or at nothing when it ends.
        fw::run(inner);
        passing_check();
    });
    fw::run(outer);

    EXPECT_EQ(record_of(inner), "assertions 1/0 expected 0 cases 0/0/0 code 0 passed");
    // The checks before and after the nested run plus the finish check make 3; losing either side
    // of the nested run would show here.
    EXPECT_EQ(record_of(outer), "assertions 3/0 expected 0 cases 0/0/0 code 0 passed");
}

TEST_F(ResultsCollectorTest, WithoutTheCollectorNothingIsCounted)
{
    // Undoes the registration made in SetUp, so the log is the only observer left and no record is
    // made for the case.
    fw::reset_observers();
    fw::register_observer(vut::unit_test_log);
    vut::test_case* tc = make_case("t", 0, 0, [] { passing_check(); });
    fw::run(tc);
    EXPECT_EQ(record_of(tc), "assertions 0/0 expected 0 cases 0/0/0 skipped code 201");
}
