// Replays one case's decoded messages in the run's process: its events through the run's one
// fan-out, as a serial run sends them, to every listener (the log, the results collector, the
// progress bar, the run's records, the reporters and the program's own); the log's entries to the
// log (log_replay.hpp), as the case's worker wrote them.
#ifndef VARNO_TEST_ISOLATION_CASE_REPLAY_HPP
#define VARNO_TEST_ISOLATION_CASE_REPLAY_HPP

#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/isolation/case_record.hpp>
#include <varno/test/isolation/isolated_runner.hpp>
#include <varno/test/events.hpp>
#include <varno/test/section.hpp>

#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

namespace messages = case_protocol::messages;

// The events of one case, replayed as they are decoded; what the replay needs afterwards (its
// passes, whether it ended, its time, whether its capture failed) is kept. The texts of the
// messages are read where the decoded bytes hold them, which outlive the replayer.
class case_replayer : public case_protocol::receiver {
public:
    explicit case_replayer(case_event_target& target) : m_target(target) {}
    ~case_replayer();

    case_replayer(case_replayer const&) = delete;
    case_replayer& operator=(case_replayer const&) = delete;

    void receive(messages::passes, counter_t const& count) override;
    void receive(messages::passes_at, counter_t const& count, log_level const& level, const_string const& file,
                 std::size_t const& line) override;
    void receive(messages::assertion_failed, log_level const& level, const_string const& file,
                 std::size_t const& line, bool const& detailed, const_string const& message,
                 const_string const& expression, std::vector<event_operand> const& operands,
                 std::vector<context_line> const& context, const_string const& section_path) override;
    void receive(messages::assertion_passed, log_level const& level, const_string const& file,
                 std::size_t const& line, bool const& detailed, const_string const& message,
                 const_string const& expression, std::vector<event_operand> const& operands,
                 std::vector<context_line> const& context, const_string const& section_path) override;
    void receive(messages::message, log_level const& level, const_string const& file, std::size_t const& line,
                 const_string const& message, std::vector<context_line> const& context) override;
    void receive(messages::error, execution_exception::error_code const& code, const_string const& what,
                 std::vector<section_info> const& sections) override;
    void receive(messages::unit_aborted) override;
    void receive(messages::section_start, section_info const& section) override;
    void receive(messages::section_finish, section_info const& section) override;
    void receive(messages::case_skip, const_string const& reason, const_string const& file,
                 std::size_t const& line) override;
    void receive(messages::checkpoint, const_string const& file, std::size_t const& line,
                 const_string const& message) override;
    void receive(messages::section_paths, counter_t const& passed, counter_t const& failed) override;
    void receive(messages::capture_failed) override;
    void receive(messages::entry_start, const_string const& file, std::size_t const& line, log_level const& level,
                 unit_test_log_formatter::log_entry_types const& type) override;
    void receive(messages::entry_value, const_string const& value) override;
    void receive(messages::entry_context, log_context_data::context_kind const& kind, const_string const& file,
                 std::size_t const& line, const_string const& message) override;
    void receive(messages::entry_finish) override;
    void receive(messages::case_end, int const& outcome, std::uint64_t const& elapsed, std::uint64_t const& stdout_size,
                 std::uint64_t const& stderr_size) override;

    counter_t m_passes = 0;
    bool m_ended = false;
    bool m_capture_failed = false;
    unsigned long m_elapsed = 0;

private:
    // The details of a failed check or a message, as the case's worker composed them.
    struct replayed_details : event_details {
        std::string text;
        std::string expression_text;
        std::vector<event_operand> operands;
        std::vector<context_line> lines;
        std::string path;

        std::string message() const override { return text; }
        std::string expression() const override { return expression_text; }
        std::size_t operand_count() const override { return operands.size(); }
        event_operand operand(std::size_t i) const override;
        std::vector<context_line> context() const override { return lines; }
        std::string section_path() const override { return path; }
    };

    // A counted check, passed or failed, to every listener.
    void check(bool passed, log_level level, const_string file, std::size_t line, bool detailed, const_string message,
               const_string expression, std::vector<event_operand> const& operands,
               std::vector<context_line> const& context, const_string section_path);

    case_event_target& m_target;
    replayed_details m_details;
    // The sections of the last caught error: what the log's formats, the listeners and an error
    // the run's process reports itself after the replay name.
    std::vector<section_info> m_sections;
};

// Replays a case the walk has reached: its messages; then what the run's process found itself
// (its worker ended before it did, sent what cannot be understood, or its output could not all be
// captured), as the monitor's report would reach the listeners; then the body's own output, its
// part of its slot's captures `out_fd` and `err_fd`. The record's messages are given back; returns
// the case's elapsed microseconds.
unsigned long replay_record(case_record& rec, case_event_target& target, int out_fd, int err_fd);

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
