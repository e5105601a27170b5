// What a worker process sends of the case it runs: the events its body makes, heard as a listener
// of the worker's run, and the log's entries, taken as the log's formatter; each becomes a message
// of the protocol (case_protocol.hpp) on the worker's channel.
#ifndef VARNO_TEST_ISOLATION_CASE_RECORDER_HPP
#define VARNO_TEST_ISOLATION_CASE_RECORDER_HPP

#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/isolation/worker_board.hpp>
#include <varno/test/events.hpp>
#include <varno/test/unit_test_log_formatter.hpp>

#include <cstddef>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

// The channel of a worker: the protocol writer, and the count of passes, kept here and shown on
// the board (which the body could write over). A pass is only counted (as one of a run of passes
// of the same check, when the run's listeners hear each pass); what was counted since the last
// message goes out before any other message, so that the order of events holds.
class case_channel {
public:
    // `out` writes to the worker's ring (ring_writer::put).
    case_channel(case_protocol::writer const& out, shown_count* shown) : m_writer(out), m_shown(shown) {}

    void begin_case()
    {
        m_passes = 0;
        m_sent_passes = 0;
        m_passes_sent_alone = 0;
        m_run.count = 0;
        m_shown->show(0);
    }
    // The writer, after the passes counted since the last message.
    case_protocol::writer& out()
    {
        if (m_run.count != 0) {
            m_writer.send<case_protocol::messages::passes_at>(m_run.count, m_run.level, m_run.file, m_run.line);
            m_sent_passes += m_run.count;
            m_run.count = 0;
        }
        if (m_passes != m_sent_passes) {
            m_writer.send<case_protocol::messages::passes>(m_passes - m_sent_passes);
            m_sent_passes = m_passes;
        }
        return m_writer;
    }
    void pass() { m_shown->show(++m_passes); }
    // Whether another pass may go out with its file and line: a case sends so many at most, so
    // that a case of millions of passes of changing checks does not send them all (and its run's
    // process keep them all); the rest are only counted.
    bool may_send_pass() const { return m_passes_sent_alone < MAX_PASSES_SENT_ALONE; }
    // A pass of the check at `file`(`line`): a run of passes of one check goes out as one message.
    void pass_at(log_level level, const_string file, std::size_t line)
    {
        if (m_run.count != 0 && (m_run.file.begin() != file.begin() || m_run.file.size() != file.size() ||
                                 m_run.line != line || m_run.level != level))
            out();
        if (m_run.count == 0) {
            m_run = {0, level, file, line};
            ++m_passes_sent_alone;
        }
        ++m_run.count;
        pass();
    }
    // A pass that goes out as a message of its own, not in the count.
    void pass_sent()
    {
        out();
        pass();
        m_sent_passes = m_passes;
        ++m_passes_sent_alone;
    }
    counter_t passes() const { return m_passes; }

    // In a process the body forked: what it does belongs to no case of the run (as in a serial
    // run, where a child's checks count in the child alone), so nothing more goes to the board or
    // the ring.
    void detach()
    {
        m_writer = case_protocol::writer(&drop, nullptr);
        m_shown = &m_unshown;
        m_run.count = 0;
    }

private:
    static bool drop(void*, char const*, std::size_t) { return true; }

    static constexpr counter_t MAX_PASSES_SENT_ALONE = 65536;

    // Passes of one check in a row; the file's text is the check's own, alive for the program.
    struct pass_run {
        counter_t count;
        log_level level;
        const_string file;
        std::size_t line;
    };

    case_protocol::writer m_writer;
    shown_count* m_shown;
    shown_count m_unshown{};
    counter_t m_passes = 0;
    counter_t m_sent_passes = 0;
    counter_t m_passes_sent_alone = 0;
    pass_run m_run{0, log_successful_tests, const_string(), 0};
};

// What the run's listeners ask of a case's checks and messages, and so what its workers send:
// asked in the run's process, whose listeners they are (a worker executed anew registers none of
// the run's outputs).
struct listeners_ask {
    bool each_pass;       // a listener hears every passing check
    bool pass_details;    // one reads the texts of passing checks
    bool failure_details; // one reads the texts of failed checks, messages and warnings
};
// What the run's listeners, registered now, ask.
listeners_ask run_listeners_ask();

// Hears the events a body makes and sends each, with the texts the run's process gives its
// listeners: a failed check's message, expression, operands, context and section path; a
// message's text and context; a caught error with the sections it was caught in. A passing check
// is only counted, unless a listener of the run hears every pass: then its file and line go out
// too (a run of passes of one check as one message), or the whole pass with its texts when a
// listener reads those of passes, up to a bound per case (case_channel::may_send_pass). Registered after the log, so
// that an entry the log ends for an event goes out before the event, in the order a serial run's
// log writes them.
class event_recorder : public test_event_listener {
public:
    event_recorder(case_channel& channel, listeners_ask wanted) : m_channel(channel), m_wanted(wanted) {}

    void on_unit_aborted(unit_aborted_event const& ev) override;
    void on_assertion(assertion_event const& ev) override;
    void on_message(message_event const& ev) override;
    void on_error(error_event const& ev) override;
    void on_section_start(section_event const& ev) override;
    void on_section_finish(section_event const& ev) override;
    // Every pass is counted here, for the run's process.
    bool hears_passed_assertions() const override { return true; }
    // The texts a worker composes are the ones a serial run would: a check's, a message's or a
    // warning's when the log shows it or a listener of the run reads it.
    bool reads_details_of(bool passed) const override
    {
        return passed ? m_wanted.pass_details : m_wanted.failure_details;
    }
    bool shows_unit_times() const override { return false; }

private:
    case_channel& m_channel;
    listeners_ask const m_wanted;
};

// The log's formatter in a worker: sends the entries the log writes. The run's and the units'
// events, the caught errors and the sections are written by the run's process's own log from the
// events, as in a serial run.
class entry_recorder : public unit_test_log_formatter {
public:
    explicit entry_recorder(case_channel& channel) : m_channel(channel) {}

    void log_start(std::ostream&, counter_t) override {}
    void log_finish(std::ostream&) override {}
    void log_build_info(std::ostream&) override {}
    void test_unit_start(std::ostream&, test_unit const&) override {}
    void test_unit_finish(std::ostream&, test_unit const&, unsigned long) override {}
    void test_unit_skipped(std::ostream&, test_unit const&) override {}
    void log_exception(std::ostream&, log_checkpoint_data const&, const_string) override {}

    void log_entry_start(std::ostream&, log_entry_data const& data, log_entry_types type) override;
    void log_entry_value(std::ostream&, const_string value) override;
    void log_entry_context(std::ostream&, log_context_data const& context) override;
    void log_entry_finish(std::ostream&) override;

private:
    case_channel& m_channel;
};

// Sends a checkpoint the body set: the run's process reports it with an error it finds itself
// (the worker died) as the log would have.
void record_checkpoint(case_channel& channel, log_checkpoint_data const& checkpoint);

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
