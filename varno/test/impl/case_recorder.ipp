// A worker's events and log entries as messages of the protocol.
#ifndef VARNO_TEST_IMPL_CASE_RECORDER_IPP
#define VARNO_TEST_IMPL_CASE_RECORDER_IPP

#include <varno/test/isolation/case_recorder.hpp>
#include <varno/test/event_fanout.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/section.hpp>

#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

namespace messages = case_protocol::messages;

listeners_ask run_listeners_ask()
{
    event_fanout const& events = run_events();
    return {events.hears_passed_assertions(), events.reads_details_of(true), events.reads_details_of(false)};
}

void event_recorder::on_unit_aborted(unit_aborted_event const&)
{
    m_channel.out().send<messages::unit_aborted>();
}

namespace {

// A counted check as a message of its own.
template <typename Message>
void send_check(case_protocol::writer& out, assertion_event const& ev, bool with_details)
{
    if (ev.details == nullptr || !with_details) {
        out.send<Message>(ev.level, ev.file, ev.line, false, const_string(), const_string(),
                          std::vector<event_operand>(), std::vector<context_line>(), const_string());
        return;
    }
    std::vector<event_operand> operands;
    std::size_t const count = ev.details->operand_count();
    operands.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        operands.push_back(ev.details->operand(i));
    out.send<Message>(ev.level, ev.file, ev.line, true, ev.message(), ev.expression(), operands, ev.context(),
                      ev.section_path());
}

} // namespace

void event_recorder::on_assertion(assertion_event const& ev)
{
    if (!ev.passed) {
        send_check<messages::assertion_failed>(m_channel.out(), ev, true);
    } else if (!m_channel.may_send_pass()) {
        m_channel.pass();
    } else if (m_wanted.pass_details && ev.details != nullptr) {
        m_channel.pass_sent();
        send_check<messages::assertion_passed>(m_channel.out(), ev, true);
    } else if (m_wanted.each_pass) {
        m_channel.pass_at(ev.level, ev.file, ev.line);
    } else {
        m_channel.pass();
    }
}

void event_recorder::on_message(message_event const& ev)
{
    m_channel.out().send<messages::message>(ev.level, ev.file, ev.line, ev.message(), ev.context());
}

void event_recorder::on_error(error_event const& ev)
{
    // The sections the error is reported in, for every listener and format that names them.
    std::size_t const depth = current_section_depth();
    std::vector<section_info> sections;
    sections.reserve(depth);
    for (std::size_t level = 0; level < depth; ++level)
        sections.push_back(current_section(level));
    m_channel.out().send<messages::error>(ev.error.code(), ev.error.what(), sections);
}

void event_recorder::on_section_start(section_event const& ev)
{
    m_channel.out().send<messages::section_start>(ev.section);
}

void event_recorder::on_section_finish(section_event const& ev)
{
    m_channel.out().send<messages::section_finish>(ev.section);
}

void entry_recorder::log_entry_start(std::ostream&, log_entry_data const& data, log_entry_types type)
{
    m_channel.out().send<messages::entry_start>(data.m_file, data.m_line, data.m_level, type);
}

void entry_recorder::log_entry_value(std::ostream&, const_string value)
{
    case_protocol::writer& out = m_channel.out();
    // A value too long for one message goes as several: the formatter sees the same text.
    std::size_t const piece = case_protocol::MAX_PAYLOAD - 8;
    while (value.size() > piece) {
        out.send<messages::entry_value>(const_string(value.begin(), piece));
        value.trim_left(piece);
    }
    out.send<messages::entry_value>(value);
}

void entry_recorder::log_entry_context(std::ostream&, log_context_data const& context)
{
    m_channel.out().send<messages::entry_context>(context.m_kind, context.m_file, context.m_line, context.m_message);
}

void entry_recorder::log_entry_finish(std::ostream&)
{
    m_channel.out().send<messages::entry_finish>();
}

void record_checkpoint(case_channel& channel, log_checkpoint_data const& checkpoint)
{
    channel.out().send<messages::checkpoint>(checkpoint.m_file, checkpoint.m_line, checkpoint.m_message);
}

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
