// The event vocabulary and its fan-out: listeners and observers hear one run in registration
// order, an observer in the calls of its interface; a check's event carries the texts the log
// shows, composed only for a listener that reads them; a passing check reaches no listener that
// did not ask for passes.
#include <varno/test/assertion_macros.hpp>
#include <varno/test/event_fanout.hpp>
#include <varno/test/events.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/section.hpp>
#include <varno/test/test_context.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_suite.hpp>

#include "captured_log.hpp"
#include "recording_observer.hpp"
#include "run_in_test_case.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace vut = varno::unit_test;
namespace fw = varno::unit_test::framework;
using varno_test_support::captured_log;
using varno_test_support::run_in_test_case;

// Copies by the two ends of the range, so it does not rely on a terminating null.
std::string text(vut::const_string s)
{
    return std::string(s.begin(), s.end());
}

// Writes every event it hears into a shared list, with its details when it reads them.
class recording_listener : public vut::test_event_listener {
public:
    // The list is held by reference and may be shared by several listeners, which is how a test
    // sees the order between them. It has to outlive the listener.
    recording_listener(std::string name, std::vector<std::string>& out, bool hears_passes = false)
        : m_name(std::move(name)), m_out(out), m_hears_passes(hears_passes)
    {
    }

    void on_run_start(vut::run_start_event const& ev) override { add("run_start " + std::to_string(ev.test_cases_amount)); }
    void on_run_finish(vut::run_finish_event const&) override { add("run_finish"); }
    void on_run_aborted(vut::run_aborted_event const& ev) override { add("run_aborted " + ev.unit.p_name.get()); }
    void on_unit_start(vut::unit_start_event const& ev) override { add("unit_start " + ev.unit.p_name.get()); }
    void on_unit_finish(vut::unit_finish_event const& ev) override { add("unit_finish " + ev.unit.p_name.get()); }
    void on_unit_skipped(vut::unit_skipped_event const& ev) override { add("unit_skipped " + ev.unit.p_name.get()); }
    void on_unit_aborted(vut::unit_aborted_event const& ev) override { add("unit_aborted " + ev.unit.p_name.get()); }
    void on_assertion(vut::assertion_event const& ev) override
    {
        // Gives "assertion fail 4: ..." when the event has details and a bare "assertion pass" or
        // "assertion fail" when it has none. The level is written as its number: 4 for a failed
        // check and 0 for a pass in the tests below.
        std::string line = std::string("assertion ") + (ev.passed ? "pass" : "fail");
        if (ev.details != nullptr)
            line += " " + std::to_string(ev.level) + ": " + ev.message();
        add(line);
    }
    void on_message(vut::message_event const& ev) override
    {
        add("message " + std::to_string(ev.level) + ": " + ev.message());
    }
    void on_error(vut::error_event const& ev) override { add("error " + text(ev.error.what())); }
    void on_section_start(vut::section_event const& ev) override { add("section_start " + text(ev.section.path)); }
    void on_section_finish(vut::section_event const& ev) override { add("section_finish " + text(ev.section.path)); }
    // One listener that says yes here is enough to bring the passes to the others too.
    bool hears_passed_assertions() const override { return m_hears_passes; }

private:
    // The name in front lets a test sort a shared list by listener afterwards.
    void add(std::string line) { m_out.push_back(m_name + ": " + line); }

    std::string m_name;
    std::vector<std::string>& m_out;
    bool m_hears_passes;
};

// Keeps the last failed check's event as the texts it gives.
struct last_failure : vut::test_event_listener {
    // Strings of its own, so that a test can read the texts after the run is over.
    std::string message, expression, section_path;
    std::vector<std::string> operands, context;

    void on_assertion(vut::assertion_event const& ev) override
    {
        // Without this a pass after the failure, such as the collector's own check at the end of
        // the case, could overwrite the texts kept here.
        if (ev.passed)
            return;
        message = ev.message();
        expression = ev.expression();
        section_path = ev.section_path();
        // Emptied first, because a second failure replaces the first rather than adding to it.
        operands.clear();
        // Each operand becomes "expression=value". For an operand without an expression of its own
        // the part before the sign is empty, as in "=1".
        for (std::size_t i = 0; i < ev.details->operand_count(); ++i)
            operands.push_back(text(ev.details->operand(i).expression) + "=" + text(ev.details->operand(i).value));
        context.clear();
        // Each line becomes its kind as a number, its line number and its text. The tests below
        // tell scopes (0) from the checkpoint (1) by that first number.
        for (vut::context_line const& l : ev.context())
            context.push_back(std::to_string(l.kind) + " " + std::to_string(l.line) + " " + l.message);
    }
};

// The framework's registrations are shared by the whole process, while the listeners are locals of
// each test. Clearing them on both sides keeps a test from inheriting another's listeners or
// leaving its own behind.
class EventFanout : public ::testing::Test {
protected:
    void SetUp() override { fw::reset_observers(); }
    void TearDown() override { fw::reset_observers(); }
};

} // namespace

TEST_F(EventFanout, ListenersAndObserversHearOneRunInRegistrationOrder)
{
    std::vector<std::string> heard;
    recording_listener first("first", heard);
    recording_listener last("last", heard);
    std::vector<varno::test_support::recorded_event> observed;
    varno::test_support::recording_observer observer("observer", &observed);
    // The collector is needed for more than counting: its check of the expected failures at the
    // end of the case produces the "assertion pass" that both lists below expect.
    fw::register_listener(vut::results_collector);
    fw::register_listener(first);
    fw::register_observer(observer);
    fw::register_listener(last);

    captured_log log(vut::log_nothing);
    // The body causes one event of each kind in question: a failed check, a warning and an error
    // that aborts the case.
    run_in_test_case("body", [] {
        VARNO_CHECK(1 == 2);
        VARNO_WARN(false);
        throw std::runtime_error("boom");
    });

    // The listeners hear the warning, which the observer interface has no call for. The
    // collector's own check of the expected failures passes at the case's finish; the listeners
    // hear it with its texts, since the observer asks for every pass.
    std::vector<std::string> const expected_first = {
        "run_start 1",
        "unit_start body",
        "assertion fail 4: check 1 == 2 failed [1 != 2]",
        "message 3: condition false is not satisfied",
        "error std::runtime_error: boom",
        "unit_aborted body",
        "assertion pass 0: check 'Test case has less failures then expected' passed",
        "unit_finish body",
        "run_finish"};
    std::vector<std::string> got_first, got_last;
    for (std::string const& h : heard) {
        // Only two listeners write here, so whatever does not begin with "first: " belongs to the
        // other. The cuts of 7 and 6 characters are the lengths of "first: " and "last: ".
        if (h.rfind("first: ", 0) == 0)
            got_first.push_back(h.substr(7));
        else
            got_last.push_back(h.substr(6));
    }
    EXPECT_EQ(got_first, expected_first);
    // Neither listener asked for passes, yet both must have the same nine events, the pass
    // included.
    EXPECT_EQ(got_last, expected_first);
    // Each event reaches the first listener, then the last: never the last before the first.
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
        // Entries come in pairs, the even index from the first listener and the odd one from the
        // last. The loop stops before an unpaired entry at the end, which the two comparisons
        // above would already have reported.
        EXPECT_EQ(heard[i].substr(0, 6), "first:") << i;
        EXPECT_EQ(heard[i + 1].substr(0, 5), "last:") << i;
    }
    // Eight calls against the listeners' nine events, as the warning is left out, and the checks
    // come without their texts.
    std::vector<std::string> const expected_observed = {
        "observer: start 1",
        "observer: unit_start case:body",
        "observer: assertion fail",
        "observer: exception 205: std::runtime_error: boom",
        "observer: unit_aborted case:body",
        "observer: assertion pass",
        "observer: unit_finish case:body",
        "observer: finish"};
    std::vector<std::string> got_observed;
    for (auto const& e : observed)
        got_observed.push_back(e.text);
    EXPECT_EQ(got_observed, expected_observed);
}

// A passing check costs nothing for listeners that did not ask for passes: only when one asks
// does every pass reach the listeners.
TEST_F(EventFanout, PassesReachListenersOnlyWhenOneAsks)
{
    struct row {
        char const* what;
        bool hears_passes;
        std::vector<std::string> heard;
    };
    std::vector<row> const rows = {
        {"nobody asks", false, {"l: assertion fail 4: check v == 2 failed [1 != 2]"}},
        {"the listener asks", true,
         {"l: assertion pass 0: check v == 1 passed", "l: assertion fail 4: check v == 2 failed [1 != 2]",
          "l: assertion pass 0: check 'Test case has less failures then expected' passed"}},
    };
    for (row const& r : rows) {
        std::vector<std::string> heard;
        recording_listener listener("l", heard, r.hears_passes);
        // The previous row's listener is gone by now, and the fixture clears the registrations
        // only around the whole test, so each row has to start by clearing them itself.
        fw::reset_observers();
        fw::register_listener(vut::results_collector);
        fw::register_listener(listener);
        captured_log log(vut::log_nothing);
        auto* tc = new vut::test_case("passes", vut::callback0<>([] {
                                          // With v as 1 the first check passes and the second
                                          // fails. The failure must be heard in both rows, the
                                          // pass only in the second.
                                          int const v = 1;
                                          VARNO_CHECK_EQUAL(v, 1);
                                          VARNO_CHECK_EQUAL(v, 2);
                                      }));
        heard.clear();
        fw::run(tc);
        std::vector<std::string> checks;
        // Only on_assertion writes this word, so the filter drops the run's and the unit's events
        // and keeps the checks in order.
        for (std::string const& h : heard)
            if (h.find("assertion") != std::string::npos)
                checks.push_back(h);
        EXPECT_EQ(checks, r.heard) << r.what;
    }
}

// What a failed check's event gives, for the kinds of check: the log's text, the operands, the
// context and the sections, whatever the log's threshold.
TEST_F(EventFanout, AFailedChecksDetailsAreTheLogsTextsWhateverTheThreshold)
{
    struct row {
        char const* what;
        std::function<void()> body;
        std::string message;
        std::vector<std::string> operands;
    };
    // The rows differ in what they give as operands. An equality has both expressions with their
    // values, so the literal gives "2=2". A comparison inside one expression gives values alone,
    // and its text shows the relation that held: a > 3 with a as 1 reads "1 <= 3". A message or a
    // bare false has none.
    std::vector<row> const rows = {
        {"an equality", [] { int const a = 1; VARNO_CHECK_EQUAL(a, 2); }, "check a == 2 failed [1 != 2]", {"a=1", "2=2"}},
        {"an expression", [] { int const a = 1; VARNO_CHECK(a > 3); }, "check a > 3 failed [1 <= 3]", {"=1", "=3"}},
        {"a message", [] { VARNO_CHECK_MESSAGE(false, "said " << 3); }, "said 3", {}},
        {"a requirement", [] { VARNO_REQUIRE(false); }, "critical test false failed", {}},
    };
    // The same expectations run under both thresholds, so the event's texts cannot depend on
    // whether the log would print them.
    for (vut::log_level threshold : {vut::log_nothing, vut::log_all_errors}) {
        for (row const& r : rows) {
            last_failure failure;
            fw::reset_observers();
            fw::register_listener(vut::results_collector);
            // The log is registered as a listener too, so that its output can be compared with the
            // event's text.
            fw::register_listener(vut::unit_test_log);
            fw::register_listener(failure);
            captured_log log(threshold);
            run_in_test_case("details", r.body);
            EXPECT_EQ(failure.message, r.message) << r.what;
            EXPECT_EQ(failure.operands, r.operands) << r.what;
            // Only at this threshold is the failure sure to be in the log. For log_nothing just
            // the event is checked.
            if (threshold == vut::log_all_errors) {
                EXPECT_NE(log.text().find(r.message), std::string::npos) << r.what << "\n" << log.text();
            }
        }
    }
}

TEST_F(EventFanout, AFailedCheckNamesItsContextAndSections)
{
    last_failure failure;
    std::vector<std::string> heard;
    recording_listener sections("s", heard);
    fw::register_listener(vut::results_collector);
    fw::register_listener(failure);
    fw::register_listener(sections);
    captured_log log(vut::log_nothing);
    run_in_test_case("context", [] {
        // Passed before the scopes are opened but listed after them: the context gives the scopes
        // from the outermost in, then the checkpoint last.
        VARNO_CHECKPOINT("passed here");
        VARNO_TEST_INFO("outer " << 1);
        VARNO_SECTION("a")
        {
            VARNO_SECTION("b") { VARNO_CHECK_MESSAGE(false, "inside"); }
        }
    });
    EXPECT_EQ(failure.message, "inside");
    EXPECT_EQ(failure.section_path, "a/b");
    // Stops the test if the count is wrong, because the lines below index the context without
    // further checks.
    ASSERT_EQ(failure.context.size(), 4u);
    EXPECT_EQ(failure.context[0].substr(0, 2), "0 ");
    EXPECT_NE(failure.context[0].find("outer 1"), std::string::npos);
    EXPECT_NE(failure.context[1].find("section \"a\""), std::string::npos);
    EXPECT_NE(failure.context[2].find("section \"b\""), std::string::npos);
    EXPECT_EQ(failure.context[3].substr(0, 2), "1 ");
    EXPECT_NE(failure.context[3].find("passed here"), std::string::npos);
    std::vector<std::string> section_events;
    for (std::string const& h : heard)
        if (h.find("section_") != std::string::npos)
            section_events.push_back(h);
    // The event's path is the full one from the outermost section, so the inner section is "a/b",
    // and the inner one finishes before the outer.
    EXPECT_EQ(section_events, (std::vector<std::string>{"s: section_start a", "s: section_start a/b",
                                                        "s: section_finish a/b", "s: section_finish a"}));
}

// Taking an observer or a listener out: it hears nothing more, and the others go on hearing.
TEST_F(EventFanout, RemovedListenersAndObserversHearNothingMore)
{
    // A fan-out of its own, apart from the framework's, so exactly three receivers take part and
    // no run is needed to send events.
    vut::event_fanout fanout;
    std::vector<std::string> heard;
    recording_listener a("a", heard), b("b", heard);
    std::vector<varno::test_support::recorded_event> observed;
    varno::test_support::recording_observer observer("o", &observed);
    fanout.add(a);
    fanout.add_observer(observer);
    fanout.add(b);
    fanout.run_start({2});
    // The observer is taken out by the same reference it was added with, although the fan-out
    // keeps an adapter for it.
    fanout.remove_observer(observer);
    fanout.remove(a);
    fanout.run_finish({});
    EXPECT_EQ(heard, (std::vector<std::string>{"a: run_start 2", "b: run_start 2", "b: run_finish"}));
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_EQ(observed[0].text, "o: start 2");
    // Only b is left. The count also shows that the observer's adapter went with it and was not
    // left in the list.
    EXPECT_EQ(fanout.listeners().size(), 1u);
    // A library observer is a listener itself and is added as one, without an adapter.
    fanout.add_observer(vut::results_collector);
    // The cast makes both sides pointers to the same base, so this compares the identity of the
    // object: the entry in the list has to be the collector itself.
    EXPECT_EQ(fanout.listeners().back(), static_cast<vut::test_event_listener*>(&vut::results_collector));
}
