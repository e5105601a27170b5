// A test observer that writes every notification it receives into an event list, so that tests
// can compare whole event sequences.
#ifndef VARNO_TEST_SUPPORT_RECORDING_OBSERVER_HPP
#define VARNO_TEST_SUPPORT_RECORDING_OBSERVER_HPP

#include <varno/test/test_observer.hpp>

#include <functional>
#include <string>
#include <vector>

namespace varno {
namespace test_support {

// One notification. `text` is the whole event as compared by tests:
//   "start N", "finish", "aborted",
//   "unit_start case:NAME", "unit_finish case:NAME", "unit_finish suite:NAME elapsed=E",
//   "unit_skipped suite:NAME", "case_skipped case:NAME REASON at FILE:LINE", "unit_aborted case:NAME",
//   "assertion pass", "assertion fail", "exception CODE: MESSAGE".
// A case's elapsed time varies from run to run, so it is kept in `elapsed` only; a suite's is
// part of the text, since it is always 0.
struct recorded_event {
    std::string text;
    unsigned long elapsed;
};

class recording_observer : public unit_test::test_observer {
public:
    // Events go to `log` when given (so that several observers can share one list and show
    // their interleaving), each prefixed by "PREFIX: " when a prefix is given.
    explicit recording_observer(std::string prefix = std::string(),
                                std::vector<recorded_event>* log = nullptr);

    void test_start(unit_test::counter_t test_cases_amount) override;
    void test_finish() override;
    void test_aborted() override;
    void test_unit_start(unit_test::test_unit const& tu) override;
    void test_unit_finish(unit_test::test_unit const& tu, unsigned long elapsed) override;
    void test_unit_skipped(unit_test::test_unit const& tu) override;
    void test_case_skipped(unit_test::test_unit const& tu, unit_test::const_string reason,
                           unit_test::const_string file, std::size_t line) override;
    void test_unit_aborted(unit_test::test_unit const& tu) override;
    void assertion_result(bool passed) override;
    void exception_caught(execution_exception const& ex) override;

    // The texts of all events so far, in order.
    std::vector<std::string> texts() const;
    std::vector<recorded_event> const& events() const { return *m_log; }
    void clear() { m_log->clear(); }

private:
    void record(std::string text, unsigned long elapsed = 0);

    std::string m_prefix;
    std::vector<recorded_event> m_own_log;
    std::vector<recorded_event>* m_log;
};

// "case:NAME" or "suite:NAME", as the events name units.
std::string unit_label(unit_test::test_unit const& tu);

// The texts of a shared event list.
std::vector<std::string> texts_of(std::vector<recorded_event> const& events);

} // namespace test_support
} // namespace varno

#endif
