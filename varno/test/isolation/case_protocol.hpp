// The messages between the run's process and the worker processes that run its test cases.
//
// To a worker, the run's process sends commands, each the test cases to run next, in order:
//
//   command: u32 count, then count × u64 test unit id
//
// A worker runs them one after another and stops when its channel closes. Back from the worker
// come the events of each case: the observer notifications made while the body ran and the calls
// the log made to its formatter, in the order they happened, then the outcome of the body. The
// streams of a worker's cases follow one another on the channel; each ends with its case_end.
//
// The stream of one case is a sequence of messages, each an 8-byte header followed by a payload:
//
//   header:  u32 type, u32 payload length (both little-endian as this machine writes them; the
//            two ends are always the same program)
//   payload: the fields of its type in the order of the table below (`messages`), each a u32, a
//            u64, a str (u32 length followed by that many bytes) or a list of sections (u32
//            count, then per section: str name, str path, str file, u64 line, u32 generated).
//   sink:    0 for the log's formatter (log_replay.hpp); DETAILS_SINK for the details of a failed
//            check, sent right before the message that reports it.
//
// The table is the one definition of each message: the writer encodes from it, the decoder checks
// a payload against it (a message of fixed fields must have exactly their size), and the decoded
// fields reach the receiver as the table lists them.
//
// The receiver trusts nothing: a type it does not know, a payload longer than the limit or not
// exactly the size its fields need, a level or code outside its enumeration, anything after
// case_end, all make the stream malformed; a message cut short by the sender's death ends the
// stream as truncated. The events decoded before the fault are kept.
#ifndef VARNO_TEST_ISOLATION_CASE_PROTOCOL_HPP
#define VARNO_TEST_ISOLATION_CASE_PROTOCOL_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/detail/log_level.hpp>
#include <varno/test/section.hpp>
#include <varno/test/unit_test_log_formatter.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace case_protocol {

// The sink of the entries that carry a failed check's details (the log's formatter is 0).
unsigned const DETAILS_SINK = 1;

enum message_type : std::uint32_t {
    assertion_passed = 1,
    assertion_failed = 2,
    exception_caught = 3,
    unit_aborted = 4,
    entry_start = 5,
    entry_value = 6,
    entry_finish = 7,
    log_exception = 8,
    case_end = 9,
    entry_context = 10,
    section_start = 11,
    section_finish = 12,
    case_skipped = 13,
    sections = 14,
    section_paths = 15,
    checkpoint = 16,
    capture_failed = 17
};

// ---- The table of messages.

// How a field travels.
struct u32_field {
    using value = std::uint32_t;
};
struct u64_field {
    using value = std::uint64_t;
};
struct str_field {
    using value = const_string;
};
struct sections_field {
    using value = std::vector<section_info>;
};

// A message: its type and its fields, in order.
template <message_type Type, typename... Fields>
struct message {
    static constexpr message_type type = Type;
    using values = std::tuple<typename Fields::value...>;
};

namespace messages {
// count passed assertions in a row
using assertion_passed = message<case_protocol::assertion_passed, u64_field /* count */>;
// one failed assertion
using assertion_failed = message<case_protocol::assertion_failed>;
// an error caught by the monitor
using exception_caught = message<case_protocol::exception_caught, u32_field /* code */, str_field /* what */>;
// the case was aborted
using unit_aborted = message<case_protocol::unit_aborted>;
// the log's entry begins
using entry_start = message<case_protocol::entry_start, u32_field /* sink */, str_field /* file */,
                            u64_field /* line */, u32_field /* level */, u32_field /* entry type */>;
// one text piece of the entry in progress
using entry_value = message<case_protocol::entry_value, u32_field /* sink */, str_field /* value */>;
// a context frame of the entry in progress
using entry_context = message<case_protocol::entry_context, u32_field /* sink */, u32_field /* kind */,
                              str_field /* file */, u64_field /* line */, str_field /* message */>;
// the entry ends
using entry_finish = message<case_protocol::entry_finish, u32_field /* sink */>;
// the log writes a caught error
using log_exception = message<case_protocol::log_exception, u32_field /* sink */, str_field /* checkpoint file */,
                              u64_field /* checkpoint line */, str_field /* checkpoint message */,
                              str_field /* explanation */>;
// a section is entered, or left
using section_start = message<case_protocol::section_start, u32_field /* sink */, str_field /* name */,
                              str_field /* path */, str_field /* file */, u64_field /* line */>;
using section_finish = message<case_protocol::section_finish, u32_field /* sink */, str_field /* name */,
                               str_field /* path */, str_field /* file */, u64_field /* line */>;
// the body asked to be skipped
using case_skipped = message<case_protocol::case_skipped, str_field /* reason */, str_field /* file */,
                             u64_field /* line */>;
// the sections the body was in when the next error was caught
using sections = message<case_protocol::sections, sections_field>;
// the section paths the body ran
using section_paths = message<case_protocol::section_paths, u64_field /* passed */, u64_field /* failed */>;
// the last checkpoint the body set
using checkpoint = message<case_protocol::checkpoint, str_field /* file */, u64_field /* line */,
                           str_field /* message */>;
// the worker's standard output or error refused a write during the case: its captured output is
// not whole
using capture_failed = message<case_protocol::capture_failed>;
// always the last message: the unit test monitor's level, the elapsed microseconds, and the sizes
// of the files that took the worker's standard output and error when the case ended
using case_end = message<case_protocol::case_end, u32_field /* error level */, u64_field /* elapsed */,
                         u64_field /* stdout size */, u64_field /* stderr size */>;
} // namespace messages

// Every message of the table.
using all_messages =
    std::tuple<messages::assertion_passed, messages::assertion_failed, messages::exception_caught,
               messages::unit_aborted, messages::entry_start, messages::entry_value, messages::entry_finish,
               messages::log_exception, messages::case_end, messages::entry_context, messages::section_start,
               messages::section_finish, messages::case_skipped, messages::sections, messages::section_paths,
               messages::checkpoint, messages::capture_failed>;

// A payload above this size is refused: no event of a test case comes near it, and a garbled
// length must not make the receiver reserve gigabytes.
std::uint32_t const MAX_PAYLOAD = 64u * 1024u * 1024u;

// Encodes messages into a buffer, written to a file descriptor at the points where the case's
// process could die without the event being lost: everything up to the end of an entry or an
// observer event reaches the descriptor before the next test code runs.
class VARNO_TEST_DECL writer {
public:
    // Where the bytes go instead of a descriptor; false when they could not go.
    using sink = bool (*)(void* context, char const* data, std::size_t size);

    explicit writer(int fd) : m_fd(fd) {}
    writer(sink to, void* context) : m_sink(to), m_context(context) {}

    void assertion_passed(counter_t count);
    void assertion_failed();
    void exception_caught(std::uint32_t code, const_string what);
    void unit_aborted();
    void entry_start(unsigned sink, log_entry_data const& data,
                     unit_test_log_formatter::log_entry_types type);
    void entry_value(unsigned sink, const_string value);
    void entry_context(unsigned sink, log_context_data const& context);
    void entry_finish(unsigned sink);
    void log_exception(unsigned sink, log_checkpoint_data const& checkpoint, const_string explanation);
    void section_event(unsigned sink, section_info const& section, bool start);
    void case_skipped(const_string reason, const_string file, std::size_t line);
    void current_sections();
    void section_paths(counter_t passed, counter_t failed);
    void checkpoint(log_checkpoint_data const& checkpoint);
    void capture_failed();
    void case_end(int error_level, unsigned long elapsed, std::uint64_t stdout_size, std::uint64_t stderr_size);

    // Writes what is buffered; false when the descriptor refused it.
    bool flush();

private:
    // Encodes one message of the table from its fields' values.
    template <typename Message, typename... Values>
    void put(Values const&... values);
    void field(std::uint32_t v);
    void field(std::uint64_t v);
    void field(const_string s);
    void field(std::vector<section_info> const& list);

    int m_fd = -1;
    sink m_sink = nullptr;
    void* m_context = nullptr;
    std::string m_buffer;
};

// What the receiver does with each decoded message.
class VARNO_TEST_DECL receiver {
public:
    virtual void assertion_passed(counter_t count) = 0;
    virtual void assertion_failed() = 0;
    virtual void exception_caught(std::uint32_t code, const_string what) = 0;
    virtual void unit_aborted() = 0;
    virtual void entry_start(unsigned sink, log_entry_data const& data,
                             unit_test_log_formatter::log_entry_types type) = 0;
    virtual void entry_value(unsigned sink, const_string value) = 0;
    virtual void entry_context(unsigned sink, log_context_data const& context) = 0;
    virtual void entry_finish(unsigned sink) = 0;
    virtual void log_exception(unsigned sink, log_checkpoint_data const& checkpoint,
                               const_string explanation) = 0;
    virtual void section_event(unsigned sink, section_info const& section, bool start) = 0;
    virtual void case_skipped(const_string reason, const_string file, std::size_t line) = 0;
    // The sections' texts live only during the call.
    virtual void current_sections(std::vector<section_info> const& sections) = 0;
    virtual void section_paths(counter_t passed, counter_t failed) = 0;
    virtual void checkpoint(log_checkpoint_data const& checkpoint) = 0;
    virtual void capture_failed() = 0;
    virtual void case_end(int error_level, unsigned long elapsed) = 0;

protected:
    ~receiver() = default;
};

enum class decode_result {
    complete,  // the stream ended with case_end
    truncated, // the stream stopped before case_end, possibly inside a message
    malformed  // a message broke the rules above; nothing after it was decoded
};

// Decodes a whole stream, handing every valid message to `to` in order.
VARNO_TEST_DECL decode_result decode(char const* data, std::size_t size, receiver& to);

// Where the first case's stream ends in what a worker has sent so far, read from the headers
// alone (the payloads are checked when the case is decoded).
struct case_frame {
    decode_result status = decode_result::truncated; // complete: `size` bytes hold the case
    std::size_t size = 0;
    // From the case_end.
    std::uint64_t elapsed = 0;
    std::uint64_t stdout_size = 0;
    std::uint64_t stderr_size = 0;
};
VARNO_TEST_DECL case_frame frame_case(char const* data, std::size_t size);

// The command that hands `count` cases to a worker, appended to `out`.
VARNO_TEST_DECL void append_command(std::string& out, test_unit_id const* ids, std::size_t count);
// Reads one command in the worker; false when the channel closed or the command is not whole.
VARNO_TEST_DECL bool read_command(int fd, std::vector<test_unit_id>& ids);

} // namespace case_protocol
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
