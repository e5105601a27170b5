// The recording test observer shared by the component tests.
#include "recording_observer.hpp"

#include <varno/test/execution_monitor.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <utility>

namespace varno {
namespace test_support {

std::string unit_label(unit_test::test_unit const& tu)
{
    return std::string(tu.p_type_name->begin(), tu.p_type_name->size()) + ":" + tu.p_name.get();
}

std::vector<std::string> texts_of(std::vector<recorded_event> const& events)
{
    std::vector<std::string> texts;
    for (recorded_event const& e : events)
        texts.push_back(e.text);
    return texts;
}

// The separator is added only to a prefix that has text: "A" becomes "A: ", while an empty one
// stays empty and events start with their own text. A list passed in is used through its pointer,
// so it must outlive the observer's use of it.
recording_observer::recording_observer(std::string prefix, std::vector<recorded_event>* log)
    : m_prefix(prefix.empty() ? std::string() : prefix + ": "), m_log(log != nullptr ? log : &m_own_log)
{
}

// The single place where events are appended. The prefix goes into the text itself, so expected
// texts must include it; events without a time of their own keep the default elapsed of 0.
void recording_observer::record(std::string text, unsigned long elapsed)
{
    m_log->push_back(recorded_event{m_prefix + std::move(text), elapsed});
}

void recording_observer::test_start(unit_test::counter_t test_cases_amount)
{
    record("start " + std::to_string(test_cases_amount));
}

void recording_observer::test_finish()
{
    record("finish");
}

void recording_observer::test_aborted()
{
    record("aborted");
}

void recording_observer::test_unit_start(unit_test::test_unit const& tu)
{
    record("unit_start " + unit_label(tu));
}

void recording_observer::test_unit_finish(unit_test::test_unit const& tu, unsigned long elapsed)
{
    // With an elapsed of 0, suite demo gives "unit_finish suite:demo elapsed=0". A case t1 that
    // took 12 gives just "unit_finish case:t1", with the 12 found only through events().
    if (tu.p_type == unit_test::tut_suite)
        record("unit_finish " + unit_label(tu) + " elapsed=" + std::to_string(elapsed), elapsed);
    else
        record("unit_finish " + unit_label(tu), elapsed);
}

void recording_observer::test_unit_skipped(unit_test::test_unit const& tu)
{
    record("unit_skipped " + unit_label(tu));
}

void recording_observer::test_case_skipped(unit_test::test_unit const& tu, unit_test::const_string reason,
                                           unit_test::const_string file, std::size_t line)
{
    record("case_skipped " + unit_label(tu) + " " + std::string(reason.begin(), reason.size()) + " at " +
           std::string(file.begin(), file.size()) + ":" + std::to_string(line));
}

void recording_observer::test_unit_aborted(unit_test::test_unit const& tu)
{
    record("unit_aborted " + unit_label(tu));
}

void recording_observer::assertion_result(bool passed)
{
    record(passed ? "assertion pass" : "assertion fail");
}

void recording_observer::exception_caught(execution_exception const& ex)
{
    // The code is written as its number, so expected texts depend on the enumerator values. The
    // message is copied, which keeps the event readable after the exception is gone.
    record("exception " + std::to_string(int(ex.code())) + ": " +
           std::string(ex.what().begin(), ex.what().size()));
}

// Reads whichever list the observer writes to. When that list is shared, the result also holds the
// other observers' events, in the order they arrived.
std::vector<std::string> recording_observer::texts() const
{
    return texts_of(*m_log);
}

} // namespace test_support
} // namespace varno
