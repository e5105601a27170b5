// The log's formats as reporters: the log's formatter calls made from the events.
#ifndef VARNO_TEST_IMPL_LOG_FORMAT_REPORTER_IPP
#define VARNO_TEST_IMPL_LOG_FORMAT_REPORTER_IPP

#include <varno/test/reporters/log_format_reporter.hpp>

#include <varno/test/execution_monitor.hpp>
#include <varno/test/output/compiler_log_formatter.hpp>
#include <varno/test/output/xml_log_formatter.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_log_formatter.hpp>
#include <varno/test/unit_test_parameters.hpp>

#include <algorithm>
#include <ostream>

namespace varno {
namespace unit_test {
namespace reporters {

log_format_reporter::log_format_reporter(reporter_target const& target,
                                         std::unique_ptr<unit_test_log_formatter> formatter, log_level threshold)
    : reporter(target), m_formatter(std::move(formatter)),
      m_threshold(threshold == invalid_log_level ? log_all_errors : threshold)
{
}

log_format_reporter::~log_format_reporter() = default;

void log_format_reporter::on_run_start(run_start_event const& ev)
{
    m_formatter->log_start(out(), ev.test_cases_amount);
    if (runtime_config::show_build_info())
        m_formatter->log_build_info(out());
    out().flush();
}

void log_format_reporter::on_run_finish(run_finish_event const&)
{
    m_formatter->log_finish(out());
    out().flush();
}

void log_format_reporter::on_run_aborted(run_aborted_event const&)
{
    if (m_threshold <= log_messages)
        entry(log_messages, __FILE__, __LINE__, "Test is aborted", {});
}

void log_format_reporter::on_unit_start(unit_start_event const& ev)
{
    if (units_shown())
        m_formatter->test_unit_start(out(), ev.unit);
}

void log_format_reporter::on_unit_finish(unit_finish_event const& ev)
{
    if (units_shown())
        m_formatter->test_unit_finish(out(), ev.unit, ev.elapsed);
}

void log_format_reporter::on_unit_skipped(unit_skipped_event const& ev)
{
    if (units_shown())
        m_formatter->test_unit_skipped(out(), ev.unit);
}

void log_format_reporter::on_case_skip(case_skip_event const& ev)
{
    if (m_threshold > log_messages)
        return;
    std::string file(ev.file.begin(), ev.file.end());
    std::replace(file.begin(), file.end(), '\\', '/');
    m_formatter->test_case_skipped(out(), ev.unit, ev.reason, file, ev.line);
}

void log_format_reporter::on_assertion(assertion_event const& ev)
{
    if (ev.details != nullptr && ev.level >= m_threshold)
        entry(ev.level, ev.file, ev.line, ev.message(), ev.passed ? std::vector<context_line>() : ev.context());
}

void log_format_reporter::on_message(message_event const& ev)
{
    if (ev.details != nullptr && ev.level >= m_threshold)
        entry(ev.level, ev.file, ev.line, ev.message(),
              ev.level >= log_warnings ? ev.context() : std::vector<context_line>());
}

void log_format_reporter::on_error(error_event const& ev)
{
    if (m_threshold > ut_detail::exception_level(ev.error.code()))
        return;
    static log_checkpoint_data const none;
    m_formatter->log_exception(out(), ev.checkpoint ? *ev.checkpoint : none, ev.error.what());
}

void log_format_reporter::on_section_start(section_event const& ev)
{
    if (units_shown())
        m_formatter->section_start(out(), ev.section);
}

void log_format_reporter::on_section_finish(section_event const& ev)
{
    if (units_shown())
        m_formatter->section_finish(out(), ev.section);
}

bool log_format_reporter::hears_passed_assertions() const
{
    return m_threshold <= log_successful_tests;
}

bool log_format_reporter::shows_unit_times() const
{
    return units_shown();
}

void log_format_reporter::entry(log_level level, const_string file, std::size_t line, std::string const& text,
                                std::vector<context_line> const& context)
{
    log_entry_data data;
    data.m_file.assign(file.begin(), file.end());
    std::replace(data.m_file.begin(), data.m_file.end(), '\\', '/');
    data.m_line = line;
    data.m_level = level;
    m_formatter->log_entry_start(out(), data,
                                 static_cast<unit_test_log_formatter::log_entry_types>(ut_detail::entry_type_of(level)));
    m_formatter->log_entry_value(out(), text);
    for (context_line const& c : context)
        if (c.kind != context_line::section)
            m_formatter->log_entry_context(
                out(), log_context_data{c.kind == context_line::checkpoint ? log_context_data::CHECKPOINT
                                                                           : log_context_data::SCOPE,
                                        c.file, c.line, c.message});
    m_formatter->log_entry_finish(out());
}

// The table's "log_hrf" and "log_xml" rows.
std::unique_ptr<reporter> make_log_hrf(reporter_target const& target)
{
    return std::unique_ptr<reporter>(new log_format_reporter(
        target, std::unique_ptr<unit_test_log_formatter>(new output::compiler_log_formatter), runtime_config::log_level()));
}

std::unique_ptr<reporter> make_log_xml(reporter_target const& target)
{
    return std::unique_ptr<reporter>(new log_format_reporter(
        target, std::unique_ptr<unit_test_log_formatter>(new output::xml_log_formatter), runtime_config::log_level()));
}

} // namespace reporters
} // namespace unit_test
} // namespace varno

#endif
