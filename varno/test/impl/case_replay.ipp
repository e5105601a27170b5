// The replay of a case run in a worker, in the run's process.
#ifndef VARNO_TEST_IMPL_CASE_REPLAY_IPP
#define VARNO_TEST_IMPL_CASE_REPLAY_IPP

#include <varno/test/isolation/case_replay.hpp>
#include <varno/test/isolation/capture_files.hpp>
#include <varno/test/isolation/case_causes.hpp>
#include <varno/test/detail/log_replay.hpp>
#include <varno/test/event_fanout.hpp>
#include <varno/test/framework.hpp>

#include <iostream>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

namespace {

std::string text(const_string s)
{
    return std::string(s.begin(), s.end());
}

} // namespace

case_replayer::~case_replayer()
{
    g_replayed_sections = nullptr;
}

event_operand case_replayer::replayed_details::operand(std::size_t i) const
{
    return i < operands.size() ? operands[i] : event_operand{const_string(), const_string()};
}

void case_replayer::receive(messages::passes, counter_t const& count)
{
    m_passes += count;
    m_target.passes(count);
}

void case_replayer::receive(messages::passes_at, counter_t const& count, log_level const& level,
                            const_string const& file, std::size_t const& line)
{
    m_passes += count;
    assertion_event const ev{true, level, file, line, nullptr};
    for (counter_t i = 0; i < count; ++i)
        run_events().assertion(ev);
}

void case_replayer::check(bool passed, log_level level, const_string file, std::size_t line, bool detailed,
                          const_string message, const_string expression, std::vector<event_operand> const& operands,
                          std::vector<context_line> const& context, const_string section_path)
{
    if (detailed) {
        m_details.text = text(message);
        m_details.expression_text = text(expression);
        m_details.operands = operands;
        m_details.lines = context;
        m_details.path = text(section_path);
    }
    run_events().assertion(assertion_event{passed, level, file, line, detailed ? &m_details : nullptr});
}

void case_replayer::receive(messages::assertion_failed, log_level const& level, const_string const& file,
                            std::size_t const& line, bool const& detailed, const_string const& message,
                            const_string const& expression, std::vector<event_operand> const& operands,
                            std::vector<context_line> const& context, const_string const& section_path)
{
    check(false, level, file, line, detailed, message, expression, operands, context, section_path);
}

// Counted with the passes, so that a worker that dies later is not credited with it again.
void case_replayer::receive(messages::assertion_passed, log_level const& level, const_string const& file,
                            std::size_t const& line, bool const& detailed, const_string const& message,
                            const_string const& expression, std::vector<event_operand> const& operands,
                            std::vector<context_line> const& context, const_string const& section_path)
{
    ++m_passes;
    check(true, level, file, line, detailed, message, expression, operands, context, section_path);
}

void case_replayer::receive(messages::message, log_level const& level, const_string const& file,
                            std::size_t const& line, const_string const& message,
                            std::vector<context_line> const& context)
{
    m_details.text = text(message);
    m_details.expression_text.clear();
    m_details.operands.clear();
    m_details.lines = context;
    m_details.path.clear();
    run_events().message(message_event{level, file, line, &m_details});
}

void case_replayer::receive(messages::error, execution_exception::error_code const& code, const_string const& what,
                            std::vector<section_info> const& sections)
{
    m_sections = sections;
    g_replayed_sections = &m_sections;
    framework::exception_caught(execution_exception(code, what));
}

void case_replayer::receive(messages::unit_aborted)
{
    framework::test_unit_aborted();
}

void case_replayer::receive(messages::section_start, section_info const& section)
{
    run_events().section_start({section});
}

void case_replayer::receive(messages::section_finish, section_info const& section)
{
    run_events().section_finish({section});
}

void case_replayer::receive(messages::case_skip, const_string const& reason, const_string const& file,
                            std::size_t const& line)
{
    run_events().case_skip({framework::current_test_case(), reason, file, line});
}

void case_replayer::receive(messages::checkpoint, const_string const& file, std::size_t const& line,
                            const_string const& message)
{
    log_checkpoint_data cp;
    cp.m_file = text(file);
    cp.m_line = line;
    cp.m_message = text(message);
    log_replay::set_checkpoint(cp);
}

void case_replayer::receive(messages::section_paths, counter_t const& passed, counter_t const& failed)
{
    m_target.section_paths(passed, failed);
}

void case_replayer::receive(messages::capture_failed)
{
    m_capture_failed = true;
}

void case_replayer::receive(messages::entry_start, const_string const& file, std::size_t const& line,
                            log_level const& level, unit_test_log_formatter::log_entry_types const& type)
{
    log_entry_data data;
    data.m_file = text(file);
    data.m_line = line;
    data.m_level = level;
    log_replay::entry_start(data, type);
}

void case_replayer::receive(messages::entry_value, const_string const& value)
{
    log_replay::entry_value(value);
}

void case_replayer::receive(messages::entry_context, log_context_data::context_kind const& kind,
                            const_string const& file, std::size_t const& line, const_string const& message)
{
    log_replay::entry_context(log_context_data{kind, file, line, message});
}

void case_replayer::receive(messages::entry_finish)
{
    log_replay::entry_finish();
}

void case_replayer::receive(messages::case_end, int const&, std::uint64_t const& elapsed, std::uint64_t const&,
                            std::uint64_t const&)
{
    m_ended = true;
    m_elapsed = static_cast<unsigned long>(elapsed);
}

unsigned long replay_record(case_record& rec, case_event_target& target, int out_fd, int err_fd)
{
    case_replayer r(target);
    case_protocol::decode_result result = case_protocol::decode(rec.stream.data(), rec.stream.size(), r);
    if (rec.malformed)
        result = case_protocol::decode_result::malformed;

    // Passes shown on the board after the last message that went out.
    if (!rec.complete && rec.passes_shown > r.m_passes)
        target.passes(rec.passes_shown - r.m_passes);

    // What the run's process found itself reaches the listeners as the monitor's report would.
    if (result != case_protocol::decode_result::complete) {
        std::string const cause = result == case_protocol::decode_result::malformed && rec.interrupted_by == 0
                                      ? std::string("test case process sent malformed results")
                                      : cause_of_death(rec);
        framework::exception_caught(execution_exception(code_of_death(rec), const_string(cause.data(), cause.size())));
        framework::test_unit_aborted();
    } else if (r.m_capture_failed) {
        // The body ran to its end, but what it wrote cannot all be shown.
        char const cause[] = "test case output could not be captured in full";
        framework::exception_caught(
            execution_exception(execution_exception::system_error, const_string(cause, sizeof cause - 1)));
        framework::test_unit_aborted();
    }

    // The body's own output, after its events and before the case's end.
    if (rec.out_end > rec.out_begin)
        pass_on_capture(out_fd, rec.out_begin, rec.out_end, std::cout);
    if (rec.err_end > rec.err_begin)
        pass_on_capture(err_fd, rec.err_begin, rec.err_end, std::cerr);

    unsigned long const elapsed = r.m_ended ? r.m_elapsed : rec.elapsed;
    rec.stream.release();
    return elapsed;
}

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
