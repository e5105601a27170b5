// Component tests of the isolated run as the framework's observers and the log see it: a tree run
// with every case in a process of its own, one job or several, gives the observers and the log
// the events of the serial run; a case whose process ends early fails with its cause while the
// run goes on; a case whose dependency failed in its own process is skipped.
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/test_context.hpp>
#include <varno/test/assertion_macros.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_suite.hpp>

#include "captured_log.hpp"
#include "recording_log_formatter.hpp"
#include "recording_observer.hpp"
#include "runtime_params.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace vut = varno::unit_test;
namespace fw = varno::unit_test::framework;
using varno::test_support::recording_observer;
using varno::test_support::set_runtime_params;
using varno_test_support::captured_log;

namespace {

// The bodies down to the fixture end in different ways: after a failed check, by an exception, at
// a failed requirement, by a normal return or with the whole process. Tests hang them into trees
// as cases, and the fixture's `run` turns a tree and its parameters into a `run_record`, so a
// serial and an isolated run can be compared value by value. Here the failure sits between two
// passes, so its place among the events counts too.
void two_passes_one_failure()
{
    VARNO_CHECK(1 == 1);
    VARNO_CHECK_MESSAGE(1 == 2, "one is not two");
    VARNO_CHECK(2 == 2);
}

void throws()
{
    VARNO_CHECK(true);
    throw std::runtime_error("out of the body");
}

void requirement_fails()
{
    VARNO_REQUIRE(false);
}

void passes()
{
    VARNO_CHECK(true);
}

// Suits isolated runs only: in a serial run `std::exit` would end the test program itself. The
// check before it passes, so its event must reach the observers although the process then ends
// inside the body.
void exits()
{
    VARNO_CHECK(true);
    std::exit(7);
}

void underscore_exits()
{
    // `_exit` skips exit handlers and stream flushing, and no check comes before it. Status 0 must
    // still count as a failure, because the body never returned.
    _exit(0);
}

// Gives the entry listeners a failure inside a context scope and, once that scope is closed, a
// failed warning. The two entries differ in level and in the context around them.
void fails_in_context()
{
    VARNO_TEST_INFO("the outer scope");
    VARNO_CHECKPOINT("after the checkpoint");
    VARNO_TEST_CONTEXT("i = " << 3)
    {
        VARNO_CHECK(1 == 2);
    }
    VARNO_WARN(false);
}

// What one run gave: the observer's events and the log's text.
struct run_record {
    std::vector<std::string> events;
    std::string log;
};

// The observers and runtime parameters are global to the library, so `TearDown` resets both;
// otherwise an `--isolate` or `--jobs` value from one test would still be in force in the next.
class IsolatedRunTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        fw::reset_observers();
        set_runtime_params();
    }

    // Runs `root` with the library's collector and a recording observer, the log captured.
    static run_record run(vut::test_suite* root, std::initializer_list<char const*> params)
    {
        // The parameters have to be in place before `framework::run` below. An empty list gives
        // the serial run that the isolated ones are measured against.
        set_runtime_params(params);
        recording_observer observer;
        fw::reset_observers();
        fw::register_observer(vut::results_collector);
        fw::register_observer(observer);
        fw::register_observer(vut::unit_test_log);
        // At this threshold passing checks are logged as well, so the compared text covers more
        // than the failures.
        captured_log log(vut::log_successful_tests);
        fw::run(root->p_id, false);
        // `observer` is a local, so it is unregistered before it goes out of scope. Its texts and
        // the captured log are read afterwards, while both objects still exist.
        fw::reset_observers();
        // Times vary from run to run, and a time below a microsecond is not written at all.
        return {observer.texts(), std::regex_replace(log.text(), std::regex("; testing time: [0-9]+mks"), "")};
    }

    // Five cases, two of them inside a nested suite. The name "passes" occurs in both `root` and
    // `inner`, so results cannot be matched to cases by bare name alone.
    static vut::test_suite* ordinary_tree()
    {
        vut::test_suite* root = new vut::test_suite("root");
        root->add(new vut::test_case("two_passes_one_failure", vut::callback0<>(&two_passes_one_failure)), 0,
                  0);
        root->add(new vut::test_case("throws", vut::callback0<>(&throws)), 0, 0);
        vut::test_suite* inner = new vut::test_suite("inner");
        inner->add(new vut::test_case("requirement_fails", vut::callback0<>(&requirement_fails)), 0, 0);
        inner->add(new vut::test_case("passes", vut::callback0<>(&passes)), 0, 0);
        root->add(inner, 0, 0);
        root->add(new vut::test_case("passes", vut::callback0<>(&passes)), 0, 0);
        return root;
    }
};

} // namespace

TEST_F(IsolatedRunTest, ObserversAndTheLogSeeTheSerialRunWhateverTheJobs)
{
    vut::test_suite* root = ordinary_tree();
    run_record const serial = run(root, {});
    // Without this, two empty logs would compare equal and the loop would prove nothing.
    ASSERT_FALSE(serial.log.empty());
    // One job, several jobs, and with 8 more jobs than the tree's five cases.
    for (char const* jobs : {"--jobs=1", "--jobs=3", "--jobs=8"}) {
        run_record const isolated = run(root, {"--isolate=yes", jobs});
        // Vectors compare element by element, so the order of events must match too, even where
        // cases overlap in time.
        EXPECT_EQ(isolated.events, serial.events) << jobs;
        EXPECT_EQ(isolated.log, serial.log) << jobs;
    }
    // The two are the failed check in `two_passes_one_failure` and the failed requirement; the
    // exception from `throws` is not counted as a failed assertion. The same tree has run four
    // times by now, so the value 2 also shows that counts do not add up across runs.
    EXPECT_EQ(vut::results_collector.results(root->p_id).p_assertions_failed.get(), 2u);
}

TEST_F(IsolatedRunTest, ACaseWhoseProcessEndsFailsWithItsCauseAndTheRunGoesOn)
{
    vut::test_suite* root = new vut::test_suite("root");
    vut::test_case* exiting = new vut::test_case("exits", vut::callback0<>(&exits));
    root->add(exiting, 0, 0);
    root->add(new vut::test_case("underscore_exits", vut::callback0<>(&underscore_exits)), 0, 0);
    vut::test_case* after = new vut::test_case("passes", vut::callback0<>(&passes));
    root->add(after, 0, 0);
    // Its body would pass if it ran, so a skip can only come from the dependency on `exiting`.
    vut::test_case* dependent = new vut::test_case("dependent", vut::callback0<>(&passes));
    dependent->depends_on(exiting);
    root->add(dependent, 0, 0);

    for (char const* jobs : {"--jobs=1", "--jobs=4"}) {
        run_record const r = run(root, {"--isolate=yes", jobs});
        // "start 4" counts the dependent case although it is skipped later. A case that ends early
        // gets an exception event, then an abort, then its normal finish. "passes" shows two
        // passed assertions: its own check and the collector's.
        std::vector<std::string> const expected{
            "start 4",
            "unit_start suite:root",
            "unit_start case:exits",
            "assertion pass",
            "exception 210: test case process exited with status 7 before the test case ended",
            "unit_aborted case:exits",
            "assertion pass", // the collector's own check of the expected failures, at the finish
            "unit_finish case:exits",
            "unit_start case:underscore_exits",
            "exception 210: test case process exited with status 0 before the test case ended",
            "unit_aborted case:underscore_exits",
            "assertion pass",
            "unit_finish case:underscore_exits",
            "unit_start case:passes",
            "assertion pass",
            "assertion pass",
            "unit_finish case:passes",
            "unit_skipped case:dependent",
            "unit_finish suite:root elapsed=0",
            "finish"};
        EXPECT_EQ(r.events, expected) << jobs;
        vut::test_results const& results = vut::results_collector.results(root->p_id);
        // The four cases add up: `exits` and `underscore_exits` failed, `passes` passed, and
        // `dependent` was skipped.
        EXPECT_EQ(results.p_test_cases_failed.get(), 2u) << jobs;
        EXPECT_EQ(results.p_test_cases_passed.get(), 1u) << jobs;
        EXPECT_EQ(results.p_test_cases_skipped.get(), 1u) << jobs;
        EXPECT_TRUE(vut::results_collector.results(after->p_id).passed()) << jobs;
    }
}

// The details of a failed check (its text and context) and of a caught error reach the run's
// listeners of an isolated run as they do serially, composed in the case's worker.
TEST_F(IsolatedRunTest, ListenersHearTheDetailsOfFailuresAsSerially)
{
    vut::test_suite* root = new vut::test_suite("root");
    root->add(new vut::test_case("fails_in_context", vut::callback0<>(&fails_in_context)), 0, 0);
    root->add(new vut::test_case("throws", vut::callback0<>(&throws)), 0, 0);

    struct detail_recorder : vut::test_event_listener {
        std::vector<std::string> heard;
        void add_context(std::vector<vut::context_line> const& lines)
        {
            for (vut::context_line const& l : lines)
                heard.push_back("  " + std::to_string(l.kind) + " " + l.file + ":" + std::to_string(l.line) + " " +
                                l.message);
        }
        void on_assertion(vut::assertion_event const& ev) override
        {
            if (ev.passed || ev.details == nullptr)
                return;
            heard.push_back("failed " + std::string(ev.file.begin(), ev.file.end()) + ":" +
                            std::to_string(ev.line) + " level " + std::to_string(ev.level) + ": " + ev.message());
            add_context(ev.context());
        }
        void on_error(vut::error_event const& ev) override
        {
            heard.push_back("error " + std::string(ev.error.what().begin(), ev.error.what().end()));
            add_context(ev.context());
        }
    };
    auto heard = [root](std::initializer_list<char const*> params) {
        detail_recorder recorder;
        set_runtime_params(params);
        fw::reset_observers();
        fw::register_listener(vut::results_collector);
        fw::register_listener(vut::unit_test_log);
        fw::register_listener(recorder);
        captured_log log(vut::log_nothing);
        fw::run(root->p_id, false);
        fw::reset_observers();
        return recorder.heard;
    };
    auto const serial = heard({});
    ASSERT_GE(serial.size(), 3u);
    for (char const* jobs : {"--jobs=1", "--jobs=2"})
        EXPECT_EQ(heard({"--isolate=yes", jobs}), serial) << jobs;
}
