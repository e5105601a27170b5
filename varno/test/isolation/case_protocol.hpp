// The messages between the run's process and the worker processes that run its test cases.
//
// To a worker, the run's process sends commands, each the test cases to run next, in order:
//
//   command: u32 count, then count × u64 test unit id
//
// A worker runs them one after another and stops when its channel closes. Back from the worker
// comes, for each case, what its body did as the events of a run (events.hpp): its failed checks
// with their texts, its messages, its caught errors, the sections it entered and left, its abort
// and its skip, each one message, in the order they happened. A passing check is only counted;
// the count since the last message goes out before the next one. Between the events come the
// log's entries as the worker's log wrote them (a serial run's log, too, writes its entries beside
// the events, not from them), and last the body's outcome. The streams of a worker's cases follow
// one another on the channel; each ends with its case_end.
//
// The stream of one case is a sequence of messages, each an 8-byte header followed by a payload:
//
//   header:  u32 type, u32 payload length (both little-endian as this machine writes them; the
//            two ends are always the same program)
//   payload: the fields of its type in the order of the table below (`messages`). Each field kind
//            says how it travels: a u32, a u64, a text (u32 length followed by that many bytes), or
//            a list (u32 count, then its items' fields).
//
// The table is the one definition of each message: the writer encodes from it, the decoder checks
// a payload against it (a message of fixed fields must have exactly their size, every value must
// be one its kind allows) and hands the decoded values to the receiver, whose one operation per
// message is made from the table as well.
//
// The receiver trusts nothing: a type it does not know, a payload longer than the limit or not
// exactly the size its fields need, a level, code or kind outside its enumeration, anything after
// case_end, all make the stream malformed; a message cut short by the sender's death ends the
// stream as truncated. The messages decoded before the fault are kept.
#ifndef VARNO_TEST_ISOLATION_CASE_PROTOCOL_HPP
#define VARNO_TEST_ISOLATION_CASE_PROTOCOL_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/detail/log_level.hpp>
#include <varno/test/events.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/section.hpp>
#include <varno/test/unit_test_log_formatter.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace case_protocol {

enum message_type : std::uint32_t {
    // The events of the case.
    passes = 1,
    passes_at = 2,
    assertion_failed = 3,
    assertion_passed = 4,
    message = 5,
    error = 6,
    unit_aborted = 7,
    section_start = 8,
    section_finish = 9,
    case_skip = 10,
    // What the run's process keeps of the case besides its events.
    checkpoint = 11,
    section_paths = 12,
    capture_failed = 13,
    // The log's entries.
    entry_start = 14,
    entry_value = 15,
    entry_context = 16,
    entry_finish = 17,
    // Always the last message of a case.
    case_end = 18
};

// ---- The kinds of fields, and the value each gives the receiver.

struct count_field {
    using value = counter_t; // u64
};
struct size_field {
    using value = std::uint64_t; // u64
};
struct line_field {
    using value = std::size_t; // u64
};
struct flag_field {
    using value = bool; // u32: 0 or 1
};
// A text's bytes stay where the decoded stream holds them: valid while that buffer lives.
struct text_field {
    using value = const_string;
};
struct level_field {
    using value = log_level; // u32: log_successful_tests to log_nothing
};
struct entry_type_field {
    using value = unit_test_log_formatter::log_entry_types; // u32: one of the enumeration
};
struct context_kind_field {
    using value = log_context_data::context_kind; // u32: SCOPE or CHECKPOINT
};
struct error_code_field {
    using value = execution_exception::error_code; // u32: one of the enumeration
};
// The unit test monitor's level of a case's outcome: u32, from 1 down to -6.
struct outcome_field {
    using value = int;
};
// One line of a context: u32 kind (scope, checkpoint or section), text file, u64 line, text.
struct context_line_field {
    using value = context_line;
};
// One operand: text expression, text value.
struct operand_field {
    using value = event_operand;
};
// One section: text name, text path, text file, u64 line, flag generated.
struct section_field {
    using value = section_info;
};
// A list: u32 count, then each item's fields.
template <typename Item>
struct list_field {
    using value = std::vector<typename Item::value>;
};
using context_field = list_field<context_line_field>;
using operands_field = list_field<operand_field>;
using sections_field = list_field<section_field>;

// How a message leaves the worker: `at_once` writes everything up to it to the channel, so that
// it survives the worker's death right after; `held` waits for the next message sent at once, or
// until the writer holds writer::HELD_BYTES.
enum class sending { held, at_once };

// A message: its type, how it is sent, and its fields, in order.
template <message_type Type, sending Send, typename... Fields>
struct message_of {
    static constexpr message_type type = Type;
    static constexpr sending send = Send;
    using fields = std::tuple<Fields...>;
    using values = std::tuple<typename Fields::value...>;
};

namespace messages {
// the checks that passed since the last message
using passes = message_of<case_protocol::passes, sending::held, count_field /* count */>;
// a run of passes of one check (a check in a loop), when a listener of the run hears every pass
// but reads none of their texts
using passes_at = message_of<case_protocol::passes_at, sending::held, count_field /* count */, level_field,
                             text_field /* file */, line_field>;
// a check that counts, with its details; without them (a bare outcome of the observer relay, or
// a pass whose details no listener reads) its texts are empty and `detailed` is false
template <message_type Type, sending Send>
using check_message = message_of<Type, Send, level_field, text_field /* file */, line_field, flag_field /* detailed */,
                                 text_field /* message */, text_field /* expression */, operands_field,
                                 context_field, text_field /* section path */>;
// a check that failed at the check or requirement level
using assertion_failed = check_message<case_protocol::assertion_failed, sending::at_once>;
// a check that passed, sent as itself only when a listener of the run hears every pass and reads
// the texts of passes
using assertion_passed = check_message<case_protocol::assertion_passed, sending::held>;
// a message, or a warning that failed
using message = message_of<case_protocol::message, sending::at_once, level_field, text_field /* file */,
                           line_field, text_field /* message */, context_field>;
// an error caught by the monitor, and the sections the body was in as it was caught
using error = message_of<case_protocol::error, sending::at_once, error_code_field, text_field /* what */,
                         sections_field>;
// the case was abandoned
using unit_aborted = message_of<case_protocol::unit_aborted, sending::at_once>;
// a section entered, or left
using section_start = message_of<case_protocol::section_start, sending::at_once, section_field>;
using section_finish = message_of<case_protocol::section_finish, sending::at_once, section_field>;
// the body asked to be skipped (and ended without a critical error)
using case_skip = message_of<case_protocol::case_skip, sending::held, text_field /* reason */,
                             text_field /* file */, line_field>;
// the last checkpoint the body set: the log names it with a caught error
using checkpoint = message_of<case_protocol::checkpoint, sending::at_once, text_field /* file */, line_field,
                              text_field /* message */>;
// the section paths the body ran, passed and failed, for the results collector
using section_paths = message_of<case_protocol::section_paths, sending::held, count_field, count_field>;
// the worker's standard output or error refused a write during the case: its captured output is
// not whole
using capture_failed = message_of<case_protocol::capture_failed, sending::held>;
// the log's entry begins; one text piece of it; a line of its context; its end
using entry_start = message_of<case_protocol::entry_start, sending::held, text_field /* file */, line_field,
                               level_field, entry_type_field>;
using entry_value = message_of<case_protocol::entry_value, sending::held, text_field /* value */>;
using entry_context = message_of<case_protocol::entry_context, sending::held, context_kind_field,
                                 text_field /* file */, line_field, text_field /* message */>;
using entry_finish = message_of<case_protocol::entry_finish, sending::at_once>;
// the unit test monitor's level, the elapsed microseconds, and the sizes of the files that took
// the worker's standard output and error when the case ended
using case_end = message_of<case_protocol::case_end, sending::at_once, outcome_field, size_field /* elapsed */,
                            size_field /* stdout size */, size_field /* stderr size */>;
} // namespace messages

// Every message of the table.
using all_messages =
    std::tuple<messages::passes, messages::passes_at, messages::assertion_failed, messages::assertion_passed, messages::message, messages::error,
               messages::unit_aborted, messages::section_start, messages::section_finish, messages::case_skip,
               messages::checkpoint, messages::section_paths, messages::capture_failed, messages::entry_start,
               messages::entry_value, messages::entry_context, messages::entry_finish, messages::case_end>;

// A payload above this size is refused: no event of a test case comes near it, and a garbled
// length must not make the receiver reserve gigabytes. A text too long for one message is cut by
// the writer (an entry's value goes as several messages instead).
std::uint32_t const MAX_PAYLOAD = 64u * 1024u * 1024u;

// ---- How each kind of field travels: its size, its encoding, and its checked decoding.

// A cursor over one message's payload: every read checks that the bytes are there.
class payload_reader {
public:
    payload_reader(char const* data, std::size_t size) : m_data(data), m_left(size) {}

    bool read(std::uint32_t& v) { return raw(&v, sizeof v); }
    bool read(std::uint64_t& v) { return raw(&v, sizeof v); }
    bool read(const_string& s)
    {
        std::uint32_t length = 0;
        if (!read(length) || length > m_left)
            return false;
        s = const_string(m_data, length);
        m_data += length;
        m_left -= length;
        return true;
    }
    // A list's count, no larger than its items of at least `item_size` bytes can fill: a count
    // beyond that is garbage, not a reason to allocate.
    bool read_count(std::uint32_t& count, std::size_t item_size) { return read(count) && count <= m_left / item_size; }
    bool at_end() const { return m_left == 0; }

private:
    bool raw(void* to, std::size_t n)
    {
        if (n > m_left)
            return false;
        std::memcpy(to, m_data, n);
        m_data += n;
        m_left -= n;
        return true;
    }

    char const* m_data;
    std::size_t m_left;
};

// A text longer than `cap` is sent cut to it (see writer::send).
std::size_t const NO_CAP = ~std::size_t(0);

namespace wire {

inline void put(std::string& out, std::uint32_t v)
{
    out.append(reinterpret_cast<char const*>(&v), sizeof v);
}
inline void put(std::string& out, std::uint64_t v)
{
    out.append(reinterpret_cast<char const*>(&v), sizeof v);
}
inline std::size_t text_size(const_string s, std::size_t cap)
{
    return 4 + (s.size() < cap ? s.size() : cap);
}
inline void put(std::string& out, const_string s, std::size_t cap)
{
    std::size_t const n = s.size() < cap ? s.size() : cap;
    put(out, static_cast<std::uint32_t>(n));
    out.append(s.begin(), n);
}
inline bool read_u32_below(payload_reader& in, std::uint32_t limit, std::uint32_t& v)
{
    return in.read(v) && v < limit;
}

} // namespace wire

// `fixed_size` is the field's size when it is always the same, else 0.
template <typename Kind>
struct field_codec;

template <>
struct field_codec<count_field> {
    static constexpr std::size_t fixed_size = 8;
    static std::size_t size(counter_t, std::size_t) { return 8; }
    static void write(std::string& out, counter_t v, std::size_t) { wire::put(out, static_cast<std::uint64_t>(v)); }
    static bool read(payload_reader& in, counter_t& v)
    {
        std::uint64_t raw = 0;
        return in.read(raw) && ((v = static_cast<counter_t>(raw)), true);
    }
};

template <>
struct field_codec<size_field> {
    static constexpr std::size_t fixed_size = 8;
    static std::size_t size(std::uint64_t, std::size_t) { return 8; }
    static void write(std::string& out, std::uint64_t v, std::size_t) { wire::put(out, v); }
    static bool read(payload_reader& in, std::uint64_t& v) { return in.read(v); }
};

template <>
struct field_codec<line_field> {
    static constexpr std::size_t fixed_size = 8;
    static std::size_t size(std::size_t, std::size_t) { return 8; }
    static void write(std::string& out, std::size_t v, std::size_t) { wire::put(out, static_cast<std::uint64_t>(v)); }
    static bool read(payload_reader& in, std::size_t& v)
    {
        std::uint64_t raw = 0;
        return in.read(raw) && ((v = static_cast<std::size_t>(raw)), true);
    }
};

template <>
struct field_codec<flag_field> {
    static constexpr std::size_t fixed_size = 4;
    static std::size_t size(bool, std::size_t) { return 4; }
    static void write(std::string& out, bool v, std::size_t) { wire::put(out, std::uint32_t(v ? 1 : 0)); }
    static bool read(payload_reader& in, bool& v)
    {
        std::uint32_t raw = 0;
        return wire::read_u32_below(in, 2, raw) && ((v = raw != 0), true);
    }
};

template <>
struct field_codec<text_field> {
    static constexpr std::size_t fixed_size = 0;
    static std::size_t size(const_string s, std::size_t cap) { return wire::text_size(s, cap); }
    static void write(std::string& out, const_string s, std::size_t cap) { wire::put(out, s, cap); }
    static bool read(payload_reader& in, const_string& s) { return in.read(s); }
};

// A u32 that must be one value of an enumeration (`valid`).
template <typename Enum, bool (*valid)(std::uint32_t)>
struct enum_codec {
    static constexpr std::size_t fixed_size = 4;
    static std::size_t size(Enum, std::size_t) { return 4; }
    static void write(std::string& out, Enum v, std::size_t)
    {
        wire::put(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
    }
    static bool read(payload_reader& in, Enum& v)
    {
        std::uint32_t raw = 0;
        if (!in.read(raw) || !valid(raw))
            return false;
        v = static_cast<Enum>(static_cast<std::int32_t>(raw));
        return true;
    }
};

VARNO_TEST_DECL bool valid_level(std::uint32_t raw);
VARNO_TEST_DECL bool valid_entry_type(std::uint32_t raw);
VARNO_TEST_DECL bool valid_log_context_kind(std::uint32_t raw);
VARNO_TEST_DECL bool valid_error_code(std::uint32_t raw);
VARNO_TEST_DECL bool valid_outcome(std::uint32_t raw);

template <>
struct field_codec<level_field> : enum_codec<log_level, &valid_level> {};
template <>
struct field_codec<entry_type_field> : enum_codec<unit_test_log_formatter::log_entry_types, &valid_entry_type> {};
template <>
struct field_codec<context_kind_field> : enum_codec<log_context_data::context_kind, &valid_log_context_kind> {};
template <>
struct field_codec<error_code_field> : enum_codec<execution_exception::error_code, &valid_error_code> {};
template <>
struct field_codec<outcome_field> : enum_codec<int, &valid_outcome> {};

template <>
struct field_codec<context_line_field> {
    static constexpr std::size_t min_size = 20;
    static std::size_t size(context_line const& l, std::size_t cap)
    {
        return 4 + wire::text_size(l.file, cap) + 8 + wire::text_size(l.message, cap);
    }
    static void write(std::string& out, context_line const& l, std::size_t cap)
    {
        wire::put(out, static_cast<std::uint32_t>(l.kind));
        wire::put(out, l.file, cap);
        wire::put(out, static_cast<std::uint64_t>(l.line));
        wire::put(out, l.message, cap);
    }
    static bool read(payload_reader& in, context_line& l)
    {
        std::uint32_t kind = 0;
        const_string file, message;
        std::uint64_t line = 0;
        if (!wire::read_u32_below(in, context_line::section + 1, kind) || !in.read(file) || !in.read(line) ||
            !in.read(message))
            return false;
        l = context_line{static_cast<context_line::kind_type>(kind), std::string(file.begin(), file.end()),
                         static_cast<std::size_t>(line), std::string(message.begin(), message.end())};
        return true;
    }
};

template <>
struct field_codec<operand_field> {
    static constexpr std::size_t min_size = 8;
    static std::size_t size(event_operand const& o, std::size_t cap)
    {
        return wire::text_size(o.expression, cap) + wire::text_size(o.value, cap);
    }
    static void write(std::string& out, event_operand const& o, std::size_t cap)
    {
        wire::put(out, o.expression, cap);
        wire::put(out, o.value, cap);
    }
    static bool read(payload_reader& in, event_operand& o) { return in.read(o.expression) && in.read(o.value); }
};

template <>
struct field_codec<section_field> {
    static constexpr std::size_t fixed_size = 0;
    // Three empty texts, a line and a flag.
    static constexpr std::size_t min_size = 24;
    static std::size_t size(section_info const& s, std::size_t cap)
    {
        return wire::text_size(s.name, cap) + wire::text_size(s.path, cap) + wire::text_size(s.file, cap) + 12;
    }
    static void write(std::string& out, section_info const& s, std::size_t cap)
    {
        wire::put(out, s.name, cap);
        wire::put(out, s.path, cap);
        wire::put(out, s.file, cap);
        wire::put(out, static_cast<std::uint64_t>(s.line));
        wire::put(out, std::uint32_t(s.generated ? 1 : 0));
    }
    static bool read(payload_reader& in, section_info& s)
    {
        std::uint64_t line = 0;
        std::uint32_t generated = 0;
        if (!in.read(s.name) || !in.read(s.path) || !in.read(s.file) || !in.read(line) ||
            !wire::read_u32_below(in, 2, generated))
            return false;
        s.line = static_cast<std::size_t>(line);
        s.generated = generated != 0;
        return true;
    }
};

template <typename Item>
struct field_codec<list_field<Item>> {
    using item = typename Item::value;
    static constexpr std::size_t fixed_size = 0;
    static std::size_t size(std::vector<item> const& list, std::size_t cap)
    {
        std::size_t n = 4;
        for (item const& i : list)
            n += field_codec<Item>::size(i, cap);
        return n;
    }
    static void write(std::string& out, std::vector<item> const& list, std::size_t cap)
    {
        wire::put(out, static_cast<std::uint32_t>(list.size()));
        for (item const& i : list)
            field_codec<Item>::write(out, i, cap);
    }
    static bool read(payload_reader& in, std::vector<item>& list)
    {
        std::uint32_t count = 0;
        if (!in.read_count(count, field_codec<Item>::min_size))
            return false;
        // Grown as items are read, not reserved from the count: the memory follows the bytes.
        list.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            list.emplace_back();
            if (!field_codec<Item>::read(in, list.back()))
                return false;
        }
        return true;
    }
};

// Encodes messages into a buffer, written to a file descriptor (or a sink) when a message of the
// table is sent at once, so that everything up to an event reaches the channel before the next
// test code runs, and whenever HELD_BYTES are buffered.
class VARNO_TEST_DECL writer {
public:
    static constexpr std::size_t HELD_BYTES = 64 * 1024;
    // Where the bytes go instead of a descriptor; false when they could not go.
    using sink = bool (*)(void* context, char const* data, std::size_t size);

    explicit writer(int fd) : m_fd(fd) {}
    writer(sink to, void* context) : m_sink(to), m_context(context) {}

    // Encodes one message of the table from its fields' values, in the table's order.
    template <typename Message, typename... Values>
    void send(Values const&... values);

    // Writes what is buffered; false when the descriptor refused it.
    bool flush();

private:
    void encode(std::uint32_t type, std::size_t payload_size);
    template <typename Fields, typename Values, std::size_t... I>
    std::size_t payload_size(Values const& values, std::size_t cap, std::index_sequence<I...>) const;
    template <typename Fields, typename Values, std::size_t... I>
    void payload(Values const& values, std::size_t cap, std::index_sequence<I...>);

    int m_fd = -1;
    sink m_sink = nullptr;
    void* m_context = nullptr;
    std::string m_buffer;
};

// ---- The receiver, one operation per message of the table: `receive(M, values...)`.

template <typename Message, typename Values = typename Message::values>
class receives;
template <typename Message, typename... Values>
class receives<Message, std::tuple<Values...>> {
public:
    virtual void receive(Message, Values const&... values) = 0;

protected:
    ~receives() = default;
};

template <typename Table>
class receiver_of;
template <typename... Messages>
class receiver_of<std::tuple<Messages...>> : public receives<Messages>... {
public:
    using receives<Messages>::receive...;

protected:
    ~receiver_of() = default;
};

// What the receiver of a case's stream does with each decoded message. The texts, lists and
// sections it is given point into the decoded bytes: valid while those bytes are.
using receiver = receiver_of<all_messages>;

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

// ---- The writer's template.

template <typename Message, typename... Values>
void writer::send(Values const&... given)
{
    using fields = typename Message::fields;
    constexpr std::size_t count = std::tuple_size<fields>::value;
    static_assert(sizeof...(Values) == count, "the values of a message are its fields in the table");
    std::tuple<Values const&...> const values(given...);
    // A message too large for the receiver's limit has its texts cut until it fits.
    std::size_t cap = NO_CAP;
    std::size_t size = payload_size<fields>(values, cap, std::make_index_sequence<count>());
    while (size > MAX_PAYLOAD && cap > 0) {
        cap = cap == NO_CAP ? MAX_PAYLOAD / 2 : cap / 2;
        size = payload_size<fields>(values, cap, std::make_index_sequence<count>());
    }
    encode(Message::type, size);
    payload<fields>(values, cap, std::make_index_sequence<count>());
    // Held messages are not kept without end either.
    if (Message::send == sending::at_once || m_buffer.size() >= HELD_BYTES)
        flush();
}

template <typename Fields, typename Values, std::size_t... I>
std::size_t writer::payload_size(Values const& values, std::size_t cap, std::index_sequence<I...>) const
{
    (void)values;
    (void)cap; // a message without fields
    return (std::size_t(0) + ... +
            field_codec<std::tuple_element_t<I, Fields>>::size(
                static_cast<typename std::tuple_element_t<I, Fields>::value const&>(std::get<I>(values)), cap));
}

template <typename Fields, typename Values, std::size_t... I>
void writer::payload(Values const& values, std::size_t cap, std::index_sequence<I...>)
{
    (void)values;
    (void)cap;
    (field_codec<std::tuple_element_t<I, Fields>>::write(
         m_buffer, static_cast<typename std::tuple_element_t<I, Fields>::value const&>(std::get<I>(values)), cap),
     ...);
}

} // namespace case_protocol
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
