// The listener interface's empty defaults and the events' readers of their details.
#ifndef VARNO_TEST_IMPL_EVENTS_IPP
#define VARNO_TEST_IMPL_EVENTS_IPP

#include <varno/test/events.hpp>

#include <varno/test/execution_monitor.hpp>
#include <varno/test/section.hpp>
#include <varno/test/unit_test_log_formatter.hpp>

namespace varno {
namespace unit_test {

std::string event_details::expression() const
{
    return std::string();
}

std::size_t event_details::operand_count() const
{
    return 0;
}

event_operand event_details::operand(std::size_t) const
{
    return event_operand{const_string(), const_string()};
}

std::vector<context_line> event_details::context() const
{
    return {};
}

std::string event_details::section_path() const
{
    return std::string();
}

std::string assertion_event::message() const
{
    return details ? details->message() : std::string();
}

std::string assertion_event::expression() const
{
    return details ? details->expression() : std::string();
}

std::vector<context_line> assertion_event::context() const
{
    return details ? details->context() : std::vector<context_line>();
}

std::string assertion_event::section_path() const
{
    return details ? details->section_path() : std::string();
}

std::string message_event::message() const
{
    return details ? details->message() : std::string();
}

std::vector<context_line> message_event::context() const
{
    return details ? details->context() : std::vector<context_line>();
}

std::vector<context_line> error_event::context() const
{
    std::vector<context_line> lines;
    if (checkpoint != nullptr && !checkpoint->m_message.empty())
        lines.push_back(context_line{context_line::checkpoint, checkpoint->m_file, checkpoint->m_line,
                                     checkpoint->m_message});
    for_each_section_context(
        [](log_context_data const& context, void* state) {
            static_cast<std::vector<context_line>*>(state)->push_back(
                context_line{context_line::section, std::string(context.m_file.begin(), context.m_file.end()),
                             context.m_line, std::string(context.m_message.begin(), context.m_message.end())});
        },
        &lines);
    return lines;
}

test_event_listener::~test_event_listener() = default;

void test_event_listener::on_run_start(run_start_event const&) {}
void test_event_listener::on_run_finish(run_finish_event const&) {}
void test_event_listener::on_run_aborted(run_aborted_event const&) {}
void test_event_listener::on_unit_start(unit_start_event const&) {}
void test_event_listener::on_unit_finish(unit_finish_event const&) {}
void test_event_listener::on_unit_skipped(unit_skipped_event const&) {}
void test_event_listener::on_case_skip(case_skip_event const&) {}
void test_event_listener::on_unit_aborted(unit_aborted_event const&) {}
void test_event_listener::on_assertion(assertion_event const&) {}
void test_event_listener::on_message(message_event const&) {}
void test_event_listener::on_error(error_event const&) {}
void test_event_listener::on_section_start(section_event const&) {}
void test_event_listener::on_section_finish(section_event const&) {}

bool test_event_listener::hears_passed_assertions() const
{
    return false;
}

bool test_event_listener::shows_unit_times() const
{
    return true;
}

bool test_event_listener::reads_details_of(bool passed) const
{
    return !passed || hears_passed_assertions();
}

} // namespace unit_test
} // namespace varno

#endif
