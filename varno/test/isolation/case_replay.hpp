// Replays one case's decoded messages in the run's process: the observers' events to the run's
// target, the log's formatter calls to the log (log_replay.hpp), as the case's worker made them.
#ifndef VARNO_TEST_ISOLATION_CASE_REPLAY_HPP
#define VARNO_TEST_ISOLATION_CASE_REPLAY_HPP

#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/isolation/isolated_runner.hpp>
#include <varno/test/detail/log_replay.hpp>
#include <varno/test/events.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/section.hpp>

#include <array>
#include <string>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

// The events of one case, replayed as they are decoded; what the replay needs afterwards (its
// passes, whether it ended, its time, whether its capture failed) is kept.
class case_replayer : public case_protocol::receiver {
public:
    explicit case_replayer(case_event_target& target) : m_target(target) {}

    void assertion_passed(counter_t count) override
    {
        m_passes += count;
        m_target.assertion_result(true, count);
    }
    // A failure whose details came before it (an entry of the details sink) is replayed with them.
    void assertion_failed() override
    {
        if (!m_details.pending) {
            m_target.assertion_result(false, 1);
            return;
        }
        m_details.pending = false;
        m_target.assertion_failed(assertion_event{false, m_details.data.m_level, m_details.data.m_file,
                                                  m_details.data.m_line, &m_details});
    }
    void exception_caught(std::uint32_t code, const_string what) override
    {
        m_target.exception_caught(
            execution_exception(static_cast<execution_exception::error_code>(code), what), true);
    }
    void unit_aborted() override { m_target.test_unit_aborted(); }
    void entry_start(unsigned sink, log_entry_data const& data,
                     unit_test_log_formatter::log_entry_types type) override
    {
        if (sink == case_protocol::DETAILS_SINK)
            m_details.begin(data);
        else
            log_replay::entry_start(sink, data, type);
    }
    void entry_value(unsigned sink, const_string value) override
    {
        if (sink == case_protocol::DETAILS_SINK)
            m_details.text.append(value.begin(), value.end());
        else
            log_replay::entry_value(sink, value);
    }
    void entry_context(unsigned sink, log_context_data const& context) override
    {
        if (sink == case_protocol::DETAILS_SINK)
            m_details.add(context);
        else
            log_replay::entry_context(sink, context);
    }
    void entry_finish(unsigned sink) override
    {
        if (sink != case_protocol::DETAILS_SINK)
            log_replay::entry_finish(sink);
    }
    void log_exception(unsigned sink, log_checkpoint_data const& checkpoint,
                       const_string explanation) override
    {
        log_replay::log_exception(sink, checkpoint, explanation);
    }
    void section_event(unsigned sink, section_info const& section, bool start) override
    {
        log_replay::section_event(sink, section, start);
    }
    void case_skipped(const_string reason, const_string file, std::size_t line) override
    {
        m_target.test_case_skipped(reason, file, line);
    }
    void current_sections(std::vector<section_info> const& sections) override
    {
        // Kept, texts and all, until the case's replay ends: a caught error after it asks.
        m_section_texts.clear();
        m_section_texts.reserve(sections.size());
        m_sections.clear();
        for (section_info const& s : sections) {
            m_section_texts.push_back({std::string(s.name.begin(), s.name.size()),
                                       std::string(s.path.begin(), s.path.size()),
                                       std::string(s.file.begin(), s.file.size())});
            auto const& t = m_section_texts.back();
            m_sections.push_back(section_info{t[0], t[1], t[2], s.line, s.generated});
        }
        g_replayed_sections = &m_sections;
    }
    void section_paths(counter_t passed, counter_t failed) override
    {
        m_target.section_paths(passed, failed);
    }
    void checkpoint(log_checkpoint_data const& cp) override { log_replay::set_checkpoint(cp); }
    void capture_failed() override { m_capture_failed = true; }
    void case_end(int, unsigned long elapsed) override
    {
        m_ended = true;
        m_elapsed = elapsed;
    }

    ~case_replayer() { g_replayed_sections = nullptr; }

    // The details of the failed check that comes next, as its worker composed them.
    struct replayed_details : event_details {
        log_entry_data data;
        std::string text;
        std::vector<context_line> lines;
        bool pending = false;

        void begin(log_entry_data const& d)
        {
            data = d;
            text.clear();
            lines.clear();
            pending = true;
        }
        void add(log_context_data const& c)
        {
            lines.push_back(context_line{c.m_kind == log_context_data::CHECKPOINT ? context_line::checkpoint
                                                                                 : context_line::scope,
                                         std::string(c.m_file.begin(), c.m_file.end()), c.m_line,
                                         std::string(c.m_message.begin(), c.m_message.end())});
        }
        std::string message() const override { return text; }
        std::vector<context_line> context() const override { return lines; }
    };

    counter_t m_passes = 0;
    bool m_ended = false;
    replayed_details m_details;
    bool m_capture_failed = false;
    std::vector<std::array<std::string, 3>> m_section_texts;
    std::vector<section_info> m_sections;
    unsigned long m_elapsed = 0;

private:
    case_event_target& m_target;
};

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
