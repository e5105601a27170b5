// JSON Lines from the events of the run.
#ifndef VARNO_TEST_IMPL_JSON_REPORTER_IPP
#define VARNO_TEST_IMPL_JSON_REPORTER_IPP

#include <varno/test/reporters/json_reporter.hpp>

#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/section.hpp>
#include <varno/test/unit_test_log_formatter.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/json_text.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace reporters {

namespace {

// One object, its members written one after the other; the line ends when it goes.
class json_line {
public:
    json_line(std::ostream& out, char const* event) : m_out(out)
    {
        m_out << "{\"event\":\"" << event << '"';
    }
    ~json_line() { m_out << "}\n"; }

    json_line(json_line const&) = delete;
    json_line& operator=(json_line const&) = delete;

    json_line& text(char const* key, char const* value) { return text(key, const_string(value)); }
    json_line& text(char const* key, std::string const& value)
    {
        name(key);
        ut_detail::write_json_text(m_out, value);
        return *this;
    }
    json_line& text(char const* key, const_string value)
    {
        name(key);
        ut_detail::write_json_text(m_out, value.begin(), value.size());
        return *this;
    }
    // Integers only: no locale, no exponent, no NaN.
    json_line& number(char const* key, unsigned long long value)
    {
        name(key);
        m_out << std::to_string(value);
        return *this;
    }
    json_line& flag(char const* key, bool value)
    {
        name(key);
        m_out << (value ? "true" : "false");
        return *this;
    }
    json_line& context(std::vector<context_line> const& lines)
    {
        if (lines.empty())
            return *this;
        name("context");
        m_out << '[';
        char const* comma = "";
        for (context_line const& c : lines) {
            m_out << comma << "{\"kind\":\""
                  << (c.kind == context_line::scope ? "scope" : c.kind == context_line::checkpoint ? "checkpoint" : "section")
                  << "\",\"file\":";
            ut_detail::write_json_text(m_out, c.file);
            m_out << ",\"line\":" << std::to_string(c.line) << ",\"message\":";
            ut_detail::write_json_text(m_out, c.message);
            m_out << '}';
            comma = ",";
        }
        m_out << ']';
        return *this;
    }

private:
    void name(char const* key) { m_out << ",\"" << key << "\":"; }

    std::ostream& m_out;
};

char const* kind_of(test_unit const& tu)
{
    return tu.p_type == tut_case ? "case" : "suite";
}

char const* level_name(log_level level)
{
    switch (level) {
    case log_successful_tests:
        return "success";
    case log_messages:
        return "message";
    case log_warnings:
        return "warning";
    case log_all_errors:
        return "error";
    case log_fatal_errors:
        return "fatal_error";
    default:
        return "error";
    }
}

char const* error_name(execution_exception::error_code code)
{
    switch (code) {
    case execution_exception::user_error:
        return "user_error";
    case execution_exception::cpp_exception_error:
        return "cpp_exception_error";
    case execution_exception::system_error:
        return "system_error";
    case execution_exception::timeout_error:
        return "timeout_error";
    case execution_exception::user_fatal_error:
        return "user_fatal_error";
    case execution_exception::system_fatal_error:
        return "system_fatal_error";
    case execution_exception::no_error:
        break;
    }
    return "no_error";
}

// Seconds as whole microseconds; a clock that was not read is left out.
void write_time(json_line& line, char const* key, double seconds)
{
    if (seconds >= 0)
        line.number(key, static_cast<unsigned long long>(seconds * 1e6 + 0.5));
}

void write_counts(json_line& line, test_results const& r)
{
    line.number("assertions_passed", r.p_assertions_passed)
        .number("assertions_failed", r.p_assertions_failed);
}

char const* result_of(test_results const& r)
{
    return r.p_skipped ? "skipped" : r.p_aborted ? "aborted" : r.passed() ? "passed" : "failed";
}

} // namespace

json_reporter::json_reporter(reporter_target const& target) : reporter(target) {}

json_reporter::~json_reporter() = default;

void json_reporter::on_run_start(run_start_event const& ev)
{
    json_line(out(), "run_start").number("test_cases", ev.test_cases_amount);
    out().flush();
}

// The master suite's totals, as the short report counts them.
void json_reporter::on_run_finish(run_finish_event const&)
{
    {
        json_line line(out(), "run_finish");
        if (test_suite const* master = ut_detail::master_suite_or_null()) {
            test_results const& r = results_collector.results(master->p_id);
            line.text("result", result_of(r));
            write_counts(line, r);
            line.number("test_cases_passed", r.p_test_cases_passed)
                .number("test_cases_failed", r.p_test_cases_failed)
                .number("test_cases_skipped", r.p_test_cases_skipped);
        }
    }
    out().flush();
}

void json_reporter::on_run_aborted(run_aborted_event const& ev)
{
    json_line(out(), "run_aborted").text("path", m_paths.path_of(ev.unit));
}

void json_reporter::on_unit_start(unit_start_event const& ev)
{
    json_line(out(), "unit_start")
        .text("unit", kind_of(ev.unit))
        .text("name", ev.unit.p_name.get())
        .text("path", m_paths.path_of(ev.unit));
    m_paths.started(ev.unit);
}

void json_reporter::on_unit_finish(unit_finish_event const& ev)
{
    m_paths.finished(ev.unit);
    {
        test_results const& r = results_collector.results(ev.unit.p_id);
        json_line line(out(), "unit_finish");
        line.text("unit", kind_of(ev.unit))
            .text("name", ev.unit.p_name.get())
            .text("path", m_paths.path_of(ev.unit))
            .text("result", result_of(r));
        write_counts(line, r);
        if (ev.unit.p_type == tut_case) {
            // The framework measures both for a listener that shows times; a worker's case comes
            // with the wall time it took there.
            write_time(line, "cpu_us", ev.cpu_seconds);
            write_time(line, "wall_us", ev.wall_seconds);
        }
    }
    // A reader that follows the run sees each case as it ends.
    if (ev.unit.p_type == tut_case)
        out().flush();
}

void json_reporter::on_unit_skipped(unit_skipped_event const& ev)
{
    json_line(out(), "unit_skipped")
        .text("unit", kind_of(ev.unit))
        .text("name", ev.unit.p_name.get())
        .text("path", m_paths.path_of(ev.unit));
}

void json_reporter::on_case_skip(case_skip_event const& ev)
{
    json_line(out(), "case_skip")
        .text("path", m_paths.current_case())
        .text("reason", ev.reason)
        .text("file", ev.file)
        .number("line", ev.line);
}

void json_reporter::on_assertion(assertion_event const& ev)
{
    if (ev.passed || ev.details == nullptr)
        return;
    json_line line(out(), "assertion");
    line.text("path", m_paths.current_case())
        .flag("passed", false)
        .text("level", level_name(ev.level))
        .text("file", ev.file)
        .number("line", ev.line)
        .text("message", ev.message());
    std::string const expression = ev.expression();
    if (!expression.empty())
        line.text("expression", expression);
    line.context(ev.context());
}

void json_reporter::on_message(message_event const& ev)
{
    if (ev.details == nullptr)
        return;
    json_line(out(), "message")
        .text("path", m_paths.current_case())
        .text("level", level_name(ev.level))
        .text("file", ev.file)
        .number("line", ev.line)
        .text("message", ev.message())
        .context(ev.context());
}

void json_reporter::on_error(error_event const& ev)
{
    json_line(out(), "error")
        .text("path", m_paths.current_case())
        .text("code", error_name(ev.error.code()))
        .text("message", ev.error.what())
        .context(ev.context());
}

void json_reporter::on_section_start(section_event const& ev)
{
    json_line(out(), "section_start")
        .text("path", m_paths.current_case())
        .text("section", ev.section.path)
        .text("file", ev.section.file)
        .number("line", ev.section.line);
}

void json_reporter::on_section_finish(section_event const& ev)
{
    json_line(out(), "section_finish").text("path", m_paths.current_case()).text("section", ev.section.path);
}

bool json_reporter::shows_unit_times() const
{
    return true;
}

// The table's "json" row.
std::unique_ptr<reporter> make_json(reporter_target const& target)
{
    return reporters::make<json_reporter>(target);
}

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
