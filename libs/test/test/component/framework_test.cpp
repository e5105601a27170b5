// Component tests of the framework: the registry and its limits, unit lookup, the observer list
// and the fast-path blocker it keeps, and the run loop as the observers see it.
#include <varno/test/detail/fast_pass.hpp>
#include <varno/test/detail/log_level.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/progress_monitor.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/run_results.hpp>
#include <varno/test/test_case_skip.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_suite.hpp>

#include "captured_log.hpp"
#include "framework_hooks.hpp"
#include "recording_observer.hpp"
#include "runtime_params.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vut = varno::unit_test;
namespace fw = varno::unit_test::framework;
using varno::test_support::recorded_event;
using varno::test_support::recording_observer;
using varno::test_support::set_runtime_params;
using events = std::vector<std::string>;

namespace {

// The text of the std::logic_error that `f` throws, or "no exception".
std::string logic_error_of(std::function<void()> const& f)
{
    // Catches std::logic_error and the types derived from it. A std::runtime_error, for example,
    // passes through to the test framework and fails the calling test, so a wrong exception type
    // can't pass for a wrong message.
    try {
        f();
    } catch (std::logic_error const& e) {
        return e.what();
    }
    return "no exception";
}

// Every test builds its own tree and starts with no observers and default parameters. Bodies
// and observers write into one event list, so a test sees bodies among the notifications.
class FrameworkTest : public ::testing::Test {
protected:
    // The observer list and the runtime parameters belong to the process, not to the fixture, so
    // both are put back to a known state before the test body runs.
    void SetUp() override
    {
        // Case bodies hold no pointer to the fixture and reach the current test's log only through
        // this static, so it must be set before a case runs.
        s_log = &m_log;
        fw::reset_observers();
        set_runtime_params();
    }
    // m_observer is a member, so it has to leave the global observer list before the fixture is
    // destroyed. Parameters set by a test must not reach the next one either.
    void TearDown() override
    {
        fw::reset_observers();
        set_runtime_params();
        s_log = nullptr;
    }

    // A case whose body notes that it ran, then does `then`.
    static vut::test_case* make_case(char const* name, std::function<void()> then = {})
    {
        // The text is built here and captured by value, so the body doesn't depend on how long the
        // characters behind `name` live.
        std::string const note = std::string("body ") + name;
        // Nothing here deletes the case. Its constructor registers it, and the registry deletes
        // its units at exit, so a test must not delete it or put it on the stack.
        return new vut::test_case(name, vut::callback0<>([note, then] {
                                      // Noted before `then` runs, so the entry is in the log even
                                      // when `then` throws.
                                      s_log->push_back(recorded_event{note, 0});
                                      // Calling an empty std::function would throw
                                      // std::bad_function_call, and the default argument is empty.
                                      if (then)
                                          then();
                                  }));
    }

    // Members are added in list order, which is also the order in which an unshuffled run visits
    // them. The argument list is evaluated first, so nested units are registered before the suite
    // that holds them.
    static vut::test_suite* make_suite(char const* name, std::initializer_list<vut::test_unit*> members = {})
    {
        vut::test_suite* ts = new vut::test_suite(name);
        for (vut::test_unit* tu : members)
            ts->add(tu);
        return ts;
    }

    std::vector<std::string> texts() const { return varno::test_support::texts_of(m_log); }

    std::vector<recorded_event> m_log;
    // The empty name leaves the events without a prefix: "start 1", where an observer named "A"
    // writes "A: start 1". It keeps the address of m_log, so m_log must stay declared before it,
    // to be constructed first and destroyed last.
    recording_observer m_observer{std::string(), &m_log};

    // Null between tests, so a case created by make_case may run only while a test of this fixture
    // is active.
    static std::vector<recorded_event>* s_log;
};

std::vector<recorded_event>* FrameworkTest::s_log = nullptr;

// Runs `check` in a child process, which reports its problems on standard error and exits with
// 0 when there were none: for tests that use up the registry, or that need the program's exit.
#define EXPECT_IN_CHILD(check) EXPECT_EXIT((check)(), ::testing::ExitedWithCode(0), "")

// The empty pattern in EXPECT_IN_CHILD matches whatever is on standard error, so the exit code
// alone decides the outcome and the text is there for the reader. A check has to end here: a death
// test whose statement returns normally fails.
[[noreturn]] void exit_with(std::string const& problems)
{
    std::fputs(problems.c_str(), stderr);
    std::exit(problems.empty() ? 0 : 1);
}

// A body for cases that are registered but not run. The child checks have no need of make_case's
// log.
void nothing() {}

} // namespace

// ************************************************************************** //
// Registry

TEST_F(FrameworkTest, RegisteringAUnitTwiceFailsAndChangesNothing)
{
    vut::test_case* tc = make_case("a");
    vut::test_suite* ts = make_suite("s");

    // The constructors have registered both units already, so these explicit calls are the second
    // registration.
    EXPECT_EQ(logic_error_of([tc] { fw::register_test_unit(tc); }), "Test case already registered");
    EXPECT_EQ(logic_error_of([ts] { fw::register_test_unit(ts); }), "Test suite already registered");

    // Consecutive identifiers show that the failed calls used none up. The suite created between
    // "a" and "b" doesn't disturb the sequence of cases either, because each kind counts on its
    // own.
    EXPECT_EQ(make_case("b")->p_id, tc->p_id + 1);
    EXPECT_EQ(make_suite("t")->p_id, ts->p_id + 1);
    EXPECT_EQ(&fw::get<vut::test_case>(tc->p_id), tc);
    EXPECT_EQ(&fw::get<vut::test_suite>(ts->p_id), ts);
}

TEST_F(FrameworkTest, TheSuiteAfterTheLastSuiteIdentifierFailsAndChangesNothing)
{
    // Uses up the suite identifiers, after which this process can't create another suite. In a
    // child process the other tests keep their registry.
    EXPECT_IN_CHILD([] {
        std::string problems;
        // Stays at the last suite that was registered: when a constructor throws, the assignment
        // doesn't take place.
        vut::test_suite* last = nullptr;
        std::string error;
        try {
            // Only the exception ends this loop.
            for (;;)
                last = new vut::test_suite("s");
        } catch (std::logic_error const& e) {
            error = e.what();
        }
        if (error != "Too many test suites")
            problems += "first failure: " + error + "\n";
        if (last == nullptr || last->p_id != 0xFEFFul)
            problems += "the last suite is not 0xFEFF\n";
        // A second try must fail like the first. If the failed registration had moved the counter
        // on, this one could get past a test for equality with the limit.
        if (logic_error_of([] { new vut::test_suite("again"); }) != "Too many test suites")
            problems += "the registry did not stay full\n";
        // The limit is exclusive: 0xFEFF is the last identifier given out, and MAX_TEST_SUITE_ID
        // itself names no unit.
        if (logic_error_of([] { fw::get<vut::test_suite>(vut::MAX_TEST_SUITE_ID); }) !=
            "Invalid test unit identifier")
            problems += "the limit was registered\n";
        if (last != nullptr && &fw::get<vut::test_suite>(0xFEFF) != last)
            problems += "the last suite is not in the registry\n";
        // Cases draw on a separate range, and the kind can be told from the identifier alone, so a
        // full suite range must leave them unaffected.
        vut::test_case* tc = new vut::test_case("still", &nothing);
        if (vut::test_id_2_unit_type(tc->p_id) != vut::tut_case)
            problems += "cases can no longer be registered\n";
        exit_with(problems);
    });
}

TEST_F(FrameworkTest, TheCaseAfterTheLastCaseIdentifierFailsAndChangesNothing)
{
    EXPECT_IN_CHILD([] {
        std::string problems;
        // Creating cases until the range is full would take billions of them, so the hook moves
        // the next identifier instead. It must refuse an identifier already in use, as here, and
        // one beyond the limit, and report each refusal with false.
        vut::test_case* before = new vut::test_case("before", &nothing);
        if (vut::ut_detail::advance_next_test_case_id(before->p_id))
            problems += "the hook moved back onto a registered identifier\n";
        if (vut::ut_detail::advance_next_test_case_id(vut::MAX_TEST_CASE_ID + 1))
            problems += "the hook moved past the limit\n";
        // The next case receives the identifier passed here. MAX_TEST_CASE_ID - 1 is the last one
        // that can be given out, so the case below gets 0xFFFFFFFD and fills the range.
        if (!vut::ut_detail::advance_next_test_case_id(vut::MAX_TEST_CASE_ID - 1))
            problems += "the hook did not move forward\n";

        vut::test_case* last = new vut::test_case("last", &nothing);
        if (last->p_id != 0xFFFFFFFDul)
            problems += "the last case is not 0xFFFFFFFD\n";
        // Two attempts, because the first failure must leave the counter at the limit for the
        // second to fail with the same message.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string const e = logic_error_of([] { new vut::test_case("one too many", &nothing); });
            if (e != "Too many test cases")
                problems += "attempt " + std::to_string(attempt) + ": " + e + "\n";
        }
        if (logic_error_of([] { fw::get<vut::test_case>(vut::MAX_TEST_CASE_ID); }) !=
            "Invalid test unit identifier")
            problems += "the limit was registered\n";
        if (&fw::get<vut::test_case>(0xFFFFFFFD) != last)
            problems += "the last case is not in the registry\n";
        if (vut::test_id_2_unit_type((new vut::test_suite("still"))->p_id) != vut::tut_suite)
            problems += "suites can no longer be registered\n";
        exit_with(problems);
    });
}

namespace {

// Tells on standard error when the registry deletes it, and through which destructor.
struct tracked_suite : vut::test_suite {
    tracked_suite() : vut::test_suite("tracked") {}
    ~tracked_suite() override { std::fputs("tracked suite deleted\n", stderr); }
};

// Held by a shared pointer that a case body captures, so its destructor runs when the last copy of
// that body is destroyed, which shows that the case was deleted along with what its callback owns.
struct body_tracker {
    ~body_tracker() { std::fputs("case body released\n", stderr); }
};

} // namespace

TEST_F(FrameworkTest, TheRegistryDeletesEveryUnitAtExit)
{
    // std::exit doesn't destroy local variables, so the block drops its own reference with
    // tracker.reset() first. The copy in the callback is then the last owner, and the second
    // message can come only from the deletion of the case. The expected text also fixes the order:
    // the suite goes before the case.
    EXPECT_EXIT(
        {
            new tracked_suite;
            auto tracker = std::make_shared<body_tracker>();
            new vut::test_case("tracked", vut::callback0<>([tracker] {}));
            tracker.reset();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "tracked suite deleted\ncase body released\n");
}

TEST_F(FrameworkTest, GetChecksTheIdentifierAndTheKind)
{
    vut::test_case* tc = make_case("a");
    vut::test_suite* ts = make_suite("s");

    // The lookup accepts the exact kind, tut_any, and the common base test_unit as the requested
    // type. Each form must give back the same object, not a copy.
    EXPECT_EQ(&fw::get(tc->p_id, vut::tut_case), tc);
    EXPECT_EQ(&fw::get(tc->p_id, vut::tut_any), tc);
    EXPECT_EQ(&fw::get<vut::test_unit>(ts->p_id), ts);
    EXPECT_EQ(&fw::get(ts->p_id, vut::tut_suite), ts);

    struct row {
        vut::test_unit_id id;
        vut::test_unit_type t;
        char const* error;
    };
    // The first two rows name registered units but ask for the other kind, which gives the type
    // error. The other three identifiers belong to no unit, so the identifier error comes first,
    // whatever kind is asked for.
    for (row const& r : {row{tc->p_id, vut::tut_suite, "Invalid test unit type"},
                         row{ts->p_id, vut::tut_case, "Invalid test unit type"},
                         row{vut::INV_TEST_UNIT_ID, vut::tut_any, "Invalid test unit identifier"},
                         row{0, vut::tut_any, "Invalid test unit identifier"},
                         row{vut::MAX_TEST_SUITE_ID, vut::tut_suite, "Invalid test unit identifier"}})
        EXPECT_EQ(logic_error_of([&r] { fw::get(r.id, r.t); }), r.error) << std::hex << r.id;

    EXPECT_EQ(logic_error_of([tc] { fw::get<vut::test_suite>(tc->p_id); }), "Invalid test unit type");
    EXPECT_EQ(logic_error_of([ts] { fw::get<vut::test_case>(ts->p_id); }), "Invalid test unit type");
}

TEST_F(FrameworkTest, NoTestCaseIsCurrentOutsideARun)
{
    EXPECT_EQ(logic_error_of([] { fw::current_test_case(); }), "Invalid test unit identifier");
    EXPECT_EQ(logic_error_of([] { fw::test_unit_aborted(); }), "Invalid test unit identifier");
}

// Never called by this program's tests: the framework is not initialised here.
TEST_F(FrameworkTest, RunningTheMasterSuiteBeforeInitFails)
{
    EXPECT_EQ(logic_error_of([] { fw::run(); }), "Test unit is initialized");
    EXPECT_EQ(logic_error_of([] { fw::master_test_suite(); }), "Invalid test unit identifier");
    EXPECT_TRUE(m_log.empty());
}

// ************************************************************************** //
// Observers and the fast path's blocker

TEST_F(FrameworkTest, EveryEventReachesTheObserversInRegistrationOrder)
{
    // Both observers write into the log that the case bodies use, and their prefixes tell them
    // apart, so the order of delivery can be read directly from one list.
    recording_observer first("A", &m_log);
    recording_observer second("B", &m_log);
    fw::register_observer(first);
    fw::register_observer(second);

    // One body with a failed assertion and then an exception brings assertion, exception and abort
    // events into a single run.
    vut::test_suite* ts = make_suite("s", {make_case("t", [] {
                                         fw::assertion_result(false);
                                         throw std::runtime_error("boom");
                                     })});
    fw::run(ts);

    // Each event reaches A and then B before the next event is sent. The std::runtime_error is
    // reported with code 205 and aborts the case only, so there is no run-wide "aborted" event.
    EXPECT_EQ(texts(), (events{"A: start 1", "B: start 1", "A: unit_start suite:s", "B: unit_start suite:s",
                               "A: unit_start case:t", "B: unit_start case:t", "body t", "A: assertion fail",
                               "B: assertion fail", "A: exception 205: std::runtime_error: boom",
                               "B: exception 205: std::runtime_error: boom", "A: unit_aborted case:t",
                               "B: unit_aborted case:t", "A: unit_finish case:t", "B: unit_finish case:t",
                               "A: unit_finish suite:s elapsed=0", "B: unit_finish suite:s elapsed=0",
                               "A: finish", "B: finish"}));
}

TEST_F(FrameworkTest, ResetObserversStopsAllNotifications)
{
    fw::register_observer(m_observer);
    fw::reset_observers();
    // With no observer left the body still runs, and its own note is the one entry in the log.
    fw::run(make_suite("s", {make_case("t")}));
    EXPECT_EQ(texts(), (events{"body t"}));
}

TEST_F(FrameworkTest, ForeignObserversBlockTheFastPath)
{
    using vut::ut_detail::fast_pass_state;
    // Tests one bit of the blocker mask, so other reasons that may block the fast path don't
    // affect the answer.
    auto blocked = [] {
        return (vut::ut_detail::g_fast_pass.blockers & fast_pass_state::foreign_observers) != 0;
    };

    EXPECT_FALSE(blocked());
    fw::register_observer(vut::results_collector);
    fw::register_observer(vut::unit_test_log);
    fw::register_observer(vut::progress_monitor);
    EXPECT_FALSE(blocked()) << "the library's own three";

    fw::register_observer(m_observer);
    EXPECT_TRUE(blocked()) << "a user's observer";
    fw::reset_observers();
    EXPECT_FALSE(blocked());

    // A repeated registration sets the blocker even though the object is one of the library's own.
    // Recognising the object is therefore not enough: the number of times it is registered matters
    // too.
    fw::register_observer(vut::results_collector);
    fw::register_observer(vut::results_collector);
    EXPECT_TRUE(blocked()) << "a library observer twice must hear each pass twice";
    fw::reset_observers();
    EXPECT_FALSE(blocked());
}

TEST_F(FrameworkTest, TheFastPathCounterStaysNullWithoutTheCollector)
{
    fw::register_observer(vut::unit_test_log);
    vut::counter_t dummy = 0;
    // Starts as a non-null address, so finding null afterwards proves that the body ran and read a
    // null counter.
    vut::counter_t* seen = &dummy;
    fw::run(make_suite("s", {make_case("t", [&seen] { seen = vut::ut_detail::g_fast_pass.counter; })}));
    EXPECT_EQ(seen, nullptr);
    // Without a counter there is nowhere to record a pass, so even a true value is declined.
    EXPECT_FALSE(vut::ut_detail::fast_pass(true));
}

// ************************************************************************** //
// The run loop

TEST_F(FrameworkTest, DependenciesOnAFailedASkippedAndALaterUnitSkipTheDependent)
{
    fw::register_observer(vut::results_collector);
    fw::register_observer(m_observer);

    vut::test_case* failing = make_case("failing", [] { fw::assertion_result(false); });
    // Three reasons to skip a case are set up here: on_failed needs a case that fails, on_skipped
    // needs one that was itself skipped, and on_later needs one whose turn has not yet come.
    vut::test_case* on_failed = make_case("on_failed");
    on_failed->depends_on(failing);
    vut::test_case* on_skipped = make_case("on_skipped");
    on_skipped->depends_on(on_failed);
    vut::test_case* later = make_case("later");
    vut::test_case* on_later = make_case("on_later");
    on_later->depends_on(later);
    // Has the same dependency as on_later but stands after `later` in the root suite, so it runs.
    // Position alone makes the difference.
    vut::test_case* on_passed = make_case("on_passed");
    on_passed->depends_on(later);
    // Not added to the root suite, so it doesn't run here, and whatever depends on it is skipped.
    vut::test_case* outside = make_case("outside");
    vut::test_case* on_outside = make_case("on_outside");
    on_outside->depends_on(outside);
    // A skipped suite is told once, as a suite. Its two members get no events of their own.
    vut::test_suite* skipped_suite =
        make_suite("skipped_suite", {make_case("member1"), make_case("member2")});
    skipped_suite->depends_on(failing);

    // The order of this list is part of the test. It holds seven cases directly and two in
    // skipped_suite, which gives the 9 in the start event.
    vut::test_suite* root = make_suite(
        "root", {failing, on_failed, on_skipped, on_later, later, skipped_suite, on_passed, on_outside});
    fw::run(root);

    // The count includes the cases that are skipped. Each case that runs ends with the
    // collector's expected-failure check, which passes here.
    EXPECT_EQ(texts(), (events{"start 9",
                               "unit_start suite:root",
                               "unit_start case:failing",
                               "body failing",
                               "assertion fail",
                               "assertion pass",
                               "unit_finish case:failing",
                               "unit_skipped case:on_failed",
                               "unit_skipped case:on_skipped",
                               "unit_skipped case:on_later",
                               "unit_start case:later",
                               "body later",
                               "assertion pass",
                               "unit_finish case:later",
                               "unit_skipped suite:skipped_suite",
                               "unit_start case:on_passed",
                               "body on_passed",
                               "assertion pass",
                               "unit_finish case:on_passed",
                               "unit_skipped case:on_outside",
                               "unit_finish suite:root elapsed=0",
                               "finish"}));
}

// A skip is told between the case's start and its finish; it is dropped when the case ended in a
// critical error, and never reaches the next case.
TEST_F(FrameworkTest, ARunTimeSkipIsToldBeforeTheFinishAndOnlyForItsCase)
{
    fw::register_observer(vut::results_collector);
    fw::register_observer(m_observer);
    // Has to stay directly above the line with the skip, because the expected event contains that
    // line's number. Anything put between the two makes the test fail.
    int const skip_line = __LINE__ + 1;
    vut::test_case* skipped = make_case("skipped", [] { VARNO_TEST_SKIP("no " << 42); });
    vut::test_case* next = make_case("next");
    // The body swallows the exception that the skip throws and then raises a critical error, so
    // the case ends with a skip already requested. That request must not be told.
    vut::test_case* fatal = make_case("fatal", [] {
        try {
            VARNO_TEST_SKIP("swallowed");
        } catch (varno::execution_aborted const&) {
        }
        throw varno::execution_exception(varno::execution_exception::user_fatal_error, "fatal");
    });
    vut::test_case* after_fatal = make_case("after_fatal");
    fw::run(make_suite("s", {skipped, next}));
    std::string const skip_event =
        "case_skipped case:skipped no 42 at " + std::string(__FILE__) + ":" + std::to_string(skip_line);
    EXPECT_EQ(texts(),
              (events{"start 2", "unit_start suite:s", "unit_start case:skipped", "body skipped", skip_event,
                      "assertion pass", "unit_finish case:skipped", "unit_start case:next", "body next",
                      "assertion pass", "unit_finish case:next", "unit_finish suite:s elapsed=0", "finish"}));
    EXPECT_TRUE(vut::results_collector.results(skipped->p_id).p_skipped);
    // The skip belongs to the first case alone: the next one has a result of its own and passes.
    EXPECT_TRUE(vut::results_collector.results(next->p_id).passed());

    // The first run's case_skipped entry must be out of the log before the loop below checks that
    // there is none.
    m_observer.clear();
    fw::run(make_suite("t", {fatal, after_fatal}));
    // rfind with position 0 looks at the start of the text only, which makes it a prefix test.
    for (std::string const& e : texts())
        EXPECT_EQ(e.rfind("case_skipped", 0), std::string::npos) << e;
}

TEST_F(FrameworkTest, ACriticalErrorInTheSecondOfThreeCasesEndsTheRun)
{
    fw::register_observer(m_observer);
    vut::test_suite* ts =
        make_suite("s", {make_case("t1"),
                         make_case("t2",
                                   [] {
                                       throw varno::execution_exception(
                                           varno::execution_exception::user_fatal_error, "fatal");
                                   }),
                         make_case("t3")});
    fw::run(ts);

    // The start count of 3 includes t3, which then gets no event at all. The critical error adds
    // "aborted" between the case's abort and its finish, and the suite and the run are still
    // closed properly.
    EXPECT_EQ(texts(),
              (events{"start 3", "unit_start suite:s", "unit_start case:t1", "body t1", "unit_finish case:t1",
                      "unit_start case:t2", "body t2", "exception 220: fatal", "unit_aborted case:t2",
                      "aborted", "unit_finish case:t2", "unit_finish suite:s elapsed=0", "finish"}));
}

TEST_F(FrameworkTest, ACriticalErrorFinishesEveryEnclosingSuiteAndLaterRunsStartAfresh)
{
    fw::register_observer(m_observer);
    vut::test_suite* root = make_suite(
        "root", {make_suite("inner", {make_case("fatal",
                                                [] {
                                                    throw varno::execution_exception(
                                                        varno::execution_exception::user_fatal_error, "x");
                                                })}),
                 make_case("after")});
    fw::run(root);
    // A separate run after the critical error: the stop must not carry over, so this case has to
    // start and finish normally.
    fw::run(make_suite("next", {make_case("t")}));

    // The suites finish from the inside out, "inner" before "root", so every unit_start has its
    // unit_finish. "after" doesn't appear, since the stop applies to the whole run and not just to
    // the inner suite.
    EXPECT_EQ(texts(), (events{"start 2", "unit_start suite:root", "unit_start suite:inner",
                               "unit_start case:fatal", "body fatal", "exception 220: x",
                               "unit_aborted case:fatal", "aborted", "unit_finish case:fatal",
                               "unit_finish suite:inner elapsed=0", "unit_finish suite:root elapsed=0",
                               "finish", "start 1", "unit_start suite:next", "unit_start case:t", "body t",
                               "unit_finish case:t", "unit_finish suite:next elapsed=0", "finish"}));
}

TEST_F(FrameworkTest, ANonCriticalErrorLetsTheRunGoOn)
{
    fw::register_observer(m_observer);
    vut::test_suite* ts =
        make_suite("s", {make_case("throws", [] { throw std::runtime_error("boom"); }), make_case("next")});
    fw::run(ts);

    // Unlike a critical error, code 205 brings "unit_aborted" for the case but no "aborted" for
    // the run, and the next case starts as usual.
    EXPECT_EQ(texts(), (events{"start 2", "unit_start suite:s", "unit_start case:throws", "body throws",
                               "exception 205: std::runtime_error: boom", "unit_aborted case:throws",
                               "unit_finish case:throws", "unit_start case:next", "body next",
                               "unit_finish case:next", "unit_finish suite:s elapsed=0", "finish"}));
}

TEST_F(FrameworkTest, ASuiteFinishesWithElapsedZeroWhateverItsCasesTook)
{
    fw::register_observer(m_observer);
    // Spins until a fiftieth of a second has passed on std::clock: with CLOCKS_PER_SEC at 1000000
    // that is 20000 ticks. Each case thus takes a measurable time, and a zero on its suite can't
    // be due to rounding.
    auto busy = [] {
        std::clock_t const start = std::clock();
        while (std::clock() - start < CLOCKS_PER_SEC / 50) {
        }
    };
    fw::run(make_suite("outer", {make_suite("inner", {make_case("busy", busy)}), make_case("busy2", busy)}));

    unsigned suites = 0;
    for (recorded_event const& e : m_log) {
        if (e.text.rfind("unit_finish suite:", 0) == 0) {
            ++suites;
            EXPECT_EQ(e.elapsed, 0u) << e.text;
        }
    }
    // Makes sure the loop found both suites. Without this the test would pass if no text matched
    // the prefix.
    EXPECT_EQ(suites, 2u);
}

TEST_F(FrameworkTest, CurrentTestCaseNamesTheRunningCaseAndComesBackAfterANestedRun)
{
    fw::register_observer(m_observer);
    std::vector<vut::test_unit_id> seen;
    vut::test_case* inner = make_case("inner", [&seen] { seen.push_back(fw::current_test_case().p_id); });
    // Records the current case before and after the nested run. The second record shows that the
    // nested run gave the place back to the outer case instead of leaving it empty or set to
    // "inner".
    vut::test_case* outer = make_case("outer", [&seen, inner] {
        seen.push_back(fw::current_test_case().p_id);
        fw::run(inner);
        seen.push_back(fw::current_test_case().p_id);
    });
    fw::run(outer);

    EXPECT_EQ(seen, (std::vector<vut::test_unit_id>{outer->p_id, inner->p_id, outer->p_id}));
    EXPECT_EQ(logic_error_of([] { fw::current_test_case(); }), "Invalid test unit identifier");
}

TEST_F(FrameworkTest, ANestedRunSendsNoStartOrFinishUnlessAskedNotToContinue)
{
    fw::register_observer(m_observer);
    vut::test_suite* inner = make_suite("inner", {make_case("t")});
    vut::test_case* outer = make_case("outer", [inner] {
        // With true the suite joins the run in progress and sends its unit events only. With false
        // it counts as a run of its own, with a start and a finish inside the outer case.
        fw::run(inner->p_id, true);
        fw::run(inner->p_id, false);
    });
    fw::run(outer);
    // Asks to continue when no run is in progress, so there is nothing to join, and the start and
    // finish are sent after all.
    fw::run(inner, true);

    events const inner_run{"unit_start suite:inner", "unit_start case:t", "body t", "unit_finish case:t",
                           "unit_finish suite:inner elapsed=0"};
    events expected{"start 1", "unit_start case:outer", "body outer"};
    expected.insert(expected.end(), inner_run.begin(), inner_run.end());
    expected.push_back("start 1");
    expected.insert(expected.end(), inner_run.begin(), inner_run.end());
    expected.push_back("finish");
    // Closes the outer case and its run, then opens the run started from the test body.
    expected.insert(expected.end(), {"unit_finish case:outer", "finish", "start 1"});
    expected.insert(expected.end(), inner_run.begin(), inner_run.end());
    expected.push_back("finish");
    EXPECT_EQ(texts(), expected);
}

namespace {

// The order in which a run visits the bodies.
std::vector<std::string> bodies_of(std::vector<std::string> const& texts)
{
    std::vector<std::string> bodies;
    for (std::string const& t : texts)
        if (t.rfind("body ", 0) == 0)
            bodies.push_back(t.substr(5));
    return bodies;
}

} // namespace

using varno_test_support::captured_log;

TEST_F(FrameworkTest, RandomSeedZeroRunsInTheOrderOfAdding)
{
    fw::register_observer(m_observer);
    captured_log log(vut::log_messages);
    vut::test_suite* root =
        make_suite("root", {make_case("a"), make_case("b"), make_case("c"), make_case("d")});
    fw::run(root);
    EXPECT_EQ(bodies_of(texts()), (events{"a", "b", "c", "d"}));
    // A run without shuffling logs no seed message either.
    EXPECT_EQ(log.text(), "");
}

TEST_F(FrameworkTest, TheSameSeedGivesTheSameOrderAndTheSeedIsLoggedAsAMessage)
{
    fw::register_observer(m_observer);
    vut::test_suite* root =
        make_suite("root", {make_case("a"), make_case("b"), make_case("c"), make_case("d"), make_case("e"),
                            make_suite("ns", {make_case("n1"), make_case("n2"), make_case("n3")})});

    // A single seed may happen to give the order of adding, so the test asks only that at least
    // one of the four changes it.
    bool some_seed_reorders = false;
    // Starts at 2 because 0 leaves the order alone and 1 takes the seed from the clock.
    for (char const* param : {"--random=2", "--random=3", "--random=4", "--random=5"}) {
        set_runtime_params({param});
        captured_log log(vut::log_messages);
        fw::run(root);
        std::vector<std::string> const first = texts();
        m_log.clear();
        // Runs the same tree again. The shuffle must not build on the order left by the previous
        // run, or the second order would differ from the first.
        fw::run(root);
        EXPECT_EQ(texts(), first) << param;
        m_log.clear();

        // The message counts as no assertion: the observer heard none.
        for (std::string const& t : first)
            EXPECT_EQ(t.find("assertion"), std::string::npos) << t;
        // "--random=" is nine characters long, so "--random=2" leaves "2".
        std::string const seed = std::string(param).substr(9);
        std::string const line = "Test cases order is shuffled using seed: " + seed + "\n";
        EXPECT_NE(log.text().find(line), std::string::npos) << log.text();

        std::vector<std::string> order = bodies_of(first);
        some_seed_reorders = some_seed_reorders || order != events{"a", "b", "c", "d", "e", "n1", "n2", "n3"};
        // Sorting shows that each body ran exactly once. It changes `order`, so it has to come
        // after the comparison with the order of adding.
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, (events{"a", "b", "c", "d", "e", "n1", "n2", "n3"})) << param;
    }
    EXPECT_TRUE(some_seed_reorders);
}

TEST_F(FrameworkTest, RandomSeedOneUsesTheCurrentTime)
{
    set_runtime_params({"--random=1"});
    captured_log log(vut::log_messages);
    // The time is read on both sides of the run, so the seed must lie within these bounds even if
    // the second changes meanwhile.
    auto const before = static_cast<unsigned long>(std::time(nullptr));
    fw::run(make_suite("root", {make_case("a")}));
    auto const after = static_cast<unsigned long>(std::time(nullptr));

    std::smatch m;
    // Needs a name of its own, because the match results point into this string and would dangle
    // with a temporary.
    std::string const text = log.text();
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Test cases order is shuffled using seed: ([0-9]+)\n")))
        << text;
    unsigned long const seed = std::stoul(m[1]);
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, after);
}

TEST_F(FrameworkTest, ASeedAboveTheLargestIntIsWrittenAsASignedNumber)
{
    set_runtime_params({"--random=4294967295"});
    captured_log log(vut::log_messages);
    fw::run(make_suite("root", {make_case("a")}));
    // 4294967295 is 2^32 - 1, which as a signed 32-bit number is -1.
    EXPECT_NE(log.text().find("Test cases order is shuffled using seed: -1\n"), std::string::npos)
        << log.text();
}

TEST_F(FrameworkTest, ATestCaseCanBeRunOnItsOwn)
{
    fw::register_observer(m_observer);
    vut::test_case* tc = make_case("alone");
    // A case passed directly to run has no suite around it in the events: only the run's start and
    // finish enclose it.
    fw::run(tc->p_id, false);
    EXPECT_EQ(texts(),
              (events{"start 1", "unit_start case:alone", "body alone", "unit_finish case:alone", "finish"}));
}

// What each case's finish carried: whether its processor and its wall time were measured.
class case_time_listener : public vut::test_event_listener {
public:
    explicit case_time_listener(bool shows_times) : m_shows_times(shows_times) {}
    void on_unit_finish(vut::unit_finish_event const& ev) override
    {
        // A time below zero means that it was not measured. A case with no processor time but a
        // measured wall time is noted as "stopped wall", one with neither as "stopped". Suites are
        // left out.
        if (ev.unit.p_type == vut::tut_case)
            finishes.push_back(ev.unit.p_name.get() + (ev.cpu_seconds >= 0 ? " cpu" : "") +
                               (ev.wall_seconds >= 0 ? " wall" : ""));
    }
    // The listener's way of asking for times, set per row so that the same class can stand for
    // both kinds of listener.
    bool shows_unit_times() const override { return m_shows_times; }

    events finishes;

private:
    bool m_shows_times;
};

TEST_F(FrameworkTest, ACaseWallTimeIsTakenOnceForTheListenersThatReadIt)
{
    // A listener that shows times gets both; the run results model, which keeps every case's
    // wall time for the outputs written from it, gets the wall time alone; with neither nothing
    // is measured. The case that --abort_after stops has no processor time, only its wall time.
    struct row {
        char const* what;
        bool shows_times;
        bool with_run_results;
        events finishes;
    };
    for (row const& r : {row{"a listener shows times", true, false, {"fails cpu wall", "stopped wall"}},
                         row{"the run results model listens", false, true, {"fails wall", "stopped wall"}},
                         row{"nobody reads a time", false, false, {"fails", "stopped"}}}) {
        SCOPED_TRACE(r.what);
        // The failure of the first case reaches the limit of one, so the second is stopped. It
        // still gets a finish event, which is why each row expects two entries.
        set_runtime_params({"--abort_after=1"});
        captured_log quiet(vut::log_nothing);
        case_time_listener listener(r.shows_times);
        fw::register_listener(vut::results_collector);
        if (r.with_run_results)
            fw::register_listener(vut::run_results);
        fw::register_listener(listener);
        fw::run(make_suite("s", {make_case("fails", [] { throw std::runtime_error("fails"); }), make_case("stopped")}));
        // The listener lives for one pass of the loop and must be off the list before it goes.
        // This also keeps the next row from registering the collector twice.
        fw::reset_observers();
        EXPECT_EQ(listener.finishes, r.finishes);
    }
}

TEST_F(FrameworkTest, ALaterRunStartsWithNoFailuresOfAnEarlierOne)
{
    // --abort_after counts the failed test cases of one run, and --repeat keeps the worst result
    // code of its repeats: a later run of the process starts with neither, so its cases run and
    // its result is its own.
    for (char const* first_run : {"--repeat=2", "--abort_after=1"}) {
        SCOPED_TRACE(first_run);
        captured_log quiet(vut::log_nothing);
        fw::register_listener(vut::results_collector);
        set_runtime_params({first_run});
        fw::run(make_suite("first", {make_case("fails", [] { throw std::runtime_error("fails"); })}));
        // The limits are lifted before the later run, so only state left over from the first run
        // could still affect it.
        set_runtime_params();
        // Drops the notes of the first run, whose body runs more than once under --repeat=2.
        m_log.clear();
        vut::test_suite* const later = make_suite("later", {make_case("passes")});
        fw::run(later);
        int const later_code = vut::results_collector.results(later->p_id).result_code();
        fw::reset_observers();
        // m_observer is not registered here, so the log holds bodies only. A leftover failure
        // count would have stopped "passes" and left the log empty.
        EXPECT_EQ(texts(), (events{"body passes"}));
        // Combines the later run's code with the worst one kept so far. A failure code kept from
        // the first run would make this nonzero.
        EXPECT_EQ(vut::ut_detail::worst_repeat_result_code(later_code), 0);
    }
}
