// Component tests of the messages between a test case's own process and the run's process: every
// message of the table, events and log entries alike, is decoded to the same values in the same
// order as the writer sent them, and a stream that is cut short, oversized or garbled is reported
// as such (the run's process turns that into a fault of the case), with every message before the
// fault kept and nothing after it.
#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/execution_monitor.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vut = varno::unit_test;
namespace cp = varno::unit_test::ut_detail::case_protocol;
namespace msg = cp::messages;

namespace {

// ---- Every decoded message as one line of text: its type, then its values.

std::string show(vut::const_string s)
{
    // The length comes from the view itself, so a zero byte inside a text is kept: the nine bytes
    // of "with\0zero" come out as eleven with the quotes. The quotes also make an empty text
    // visible as "".
    return '"' + std::string(s.begin(), s.size()) + '"';
}
// Without this overload a bool would be promoted to int and read like a number. A bare char const*
// would land here as well, because pointer to bool is a standard conversion and beats the
// user-defined one to const_string, so texts must be passed as string objects.
std::string show(bool b)
{
    return b ? "yes" : "no";
}
// Counts, line numbers and sizes come through here. The overload set has no unsigned long long, so
// a value of that type would be ambiguous between the integer overloads and bool.
std::string show(unsigned long v)
{
    return std::to_string(v);
}
std::string show(int v)
{
    return std::to_string(v);
}
// For an enum argument this template is an exact match and wins over the promotion to int,
// whatever the enum. The text is the bare number, so the expected lines below depend on the
// numeric values of the enumerators: renumbering log_all_errors, shown as 4, breaks its rows.
template <typename Enum, typename = std::enable_if_t<std::is_enum<Enum>::value>>
std::string show(Enum e)
{
    return std::to_string(static_cast<int>(e));
}
std::string show(std::vector<vut::context_line> const& lines)
{
    std::string s = "[";
    // The text starts as "[", so a size above 1 means that an element is already there and a
    // separator is due. An empty list gives "[]". File and message stand without quotes here,
    // unlike the texts of the other overloads.
    for (vut::context_line const& l : lines)
        s += (s.size() > 1 ? "; " : "") + std::to_string(l.kind) + " " + l.file + ":" + std::to_string(l.line) + " " +
             l.message;
    return s + "]";
}
std::string show(std::vector<vut::event_operand> const& operands)
{
    std::string s = "[";
    // Both halves go through the quoting overload, so an operand with an empty value reads "b"=""
    // and cannot be mistaken for a missing one.
    for (vut::event_operand const& o : operands)
        s += (s.size() > 1 ? "; " : "") + show(o.expression) + "=" + show(o.value);
    return s + "]";
}
// The flag adds a word only when it is set; an ordinary section therefore reads {"inner"
// "outer/inner" "dir/t.cpp":20}, with nothing after the line number.
std::string show(vut::section_info const& i)
{
    return "{" + show(i.name) + " " + show(i.path) + " " + show(i.file) + ":" + std::to_string(i.line) +
           (i.generated ? " generated" : "") + "}";
}
std::string show(std::vector<vut::section_info> const& list)
{
    std::string s = "[";
    for (vut::section_info const& i : list)
        s += (s.size() > 1 ? " " : "") + show(i);
    return s + "]";
}

// A receiver made from the table, as the protocol's own is: one recording operation per message,
// each level of the chain adding the one for its message.
struct calls_kept {
    // The two lists grow together, one entry each per message received, so entry i of both belongs
    // to the same message.
    std::vector<std::string> calls;
    std::vector<std::uint32_t> types;
};

// Only declared: the default third argument is the message's tuple of value types, and the
// specialization below takes that tuple apart to obtain the parameter list of receive.
template <typename Base, typename Message, typename Values = typename Message::values>
struct records;
// One level of the chain. Its own receive would hide the overloads of the levels below, which the
// using-declaration brings back into scope.
template <typename Base, typename Message, typename... Values>
struct records<Base, Message, std::tuple<Values...>> : Base {
    using Base::receive;
    // Because of override, a message whose value types match no virtual receive underneath is a
    // compile error instead of an extra function that nobody calls.
    void receive(Message, Values const&... values) override
    {
        // The line opens with the type number, and the fold over the comma operator appends the
        // values strictly left to right. A message without values leaves just its number, such as
        // "7".
        std::string line = std::to_string(Message::type);
        ((line += " " + show(values)), ...);
        // The base is a dependent type, so kept is found only when it is named through this.
        this->kept.calls.push_back(line);
        this->kept.types.push_back(Message::type);
    }
};

// Bottom of the chain. The lists live here once, so the levels above append to the same ones and
// the order across different message types is preserved.
struct recording_base : cp::receiver {
    calls_kept kept;
};

// Builds the chain by recursion over the table. For a table of A and B on base X it gives
// records<records<X, A>, B>: each step wraps the base in one more level and passes the rest of the
// tuple on, until the empty tuple ends it.
template <typename Base, typename Table>
struct records_all;
template <typename Base>
struct records_all<Base, std::tuple<>> : Base {};
template <typename Base, typename First, typename... Rest>
struct records_all<Base, std::tuple<First, Rest...>> : records_all<records<Base, First>, std::tuple<Rest...>> {};

// Takes its operations from the protocol's own table, so a message added there is recorded without
// any change here.
struct recording_receiver final : records_all<recording_base, cp::all_messages> {
    std::vector<std::string> const& calls() const { return kept.calls; }
};

// What a writer sends, read back from a pipe.
class captured_stream {
public:
    // Writer and reader run in the same thread, which both settings depend on. The write end stays
    // open while bytes() reads, so a blocking read of an empty pipe would wait forever; and a
    // write to a full pipe would wait for a reader that cannot run, hence the request for a
    // capacity of 1 << 20 = 1048576 bytes.
    captured_stream()
    {
        // EXPECT rather than ASSERT, since the fatal macros of GoogleTest return from the function
        // and cannot be used in a constructor.
        EXPECT_EQ(::pipe(m_fds), 0);
        ::fcntl(m_fds[0], F_SETFL, O_NONBLOCK);
        ::fcntl(m_fds[1], F_SETPIPE_SZ, 1 << 20);
    }
    ~captured_stream()
    {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    int fd() const { return m_fds[1]; }
    // Drains the pipe: what one call returns is gone, and the next call gives only what was
    // written since.
    std::string bytes()
    {
        std::string all;
        char buf[4096];
        ssize_t n;
        // On an empty pipe the non-blocking read returns -1, which ends the loop just as an end of
        // file would.
        while ((n = ::read(m_fds[0], buf, sizeof buf)) > 0)
            all.append(buf, static_cast<std::size_t>(n));
        return all;
    }

private:
    // As pipe() fills them: index 0 is the read end, index 1 the write end handed to the writer.
    int m_fds[2];
};

// What a writer sends, kept in memory (for streams larger than a pipe holds).
struct memory_stream {
    std::string bytes;
    // The plain-function sink that a writer takes together with an opaque pointer. The address
    // given to the writer must be that of a memory_stream which outlives the writer's sends,
    // because it is cast back here.
    static bool put(void* self, char const* data, std::size_t size)
    {
        static_cast<memory_stream*>(self)->bytes.append(data, size);
        // This sink accepts everything, so a writer on it does not meet the refusal that the last
        // test provokes with a descriptor.
        return true;
    }
};

// A message of any type with any payload, as a garbling sender could write it.
std::string message(std::uint32_t type, std::string const& payload, std::uint32_t length)
{
    std::string m(reinterpret_cast<char const*>(&type), 4);
    m.append(reinterpret_cast<char const*>(&length), 4);
    return m + payload;
}
// The well-formed variant: the header states the payload's true size, which leaves the fault, if
// there is one, inside the payload.
std::string message(std::uint32_t type, std::string const& payload = std::string())
{
    return message(type, payload, static_cast<std::uint32_t>(payload.size()));
}
std::string u32(std::uint32_t v)
{
    return std::string(reinterpret_cast<char const*>(&v), 4);
}
std::string u64(std::uint64_t v)
{
    return std::string(reinterpret_cast<char const*>(&v), 8);
}
// A text on the wire is its length in four bytes followed by the bytes, with no terminator; "text"
// takes 4 + 4 = 8.
std::string str(std::string const& s)
{
    return u32(static_cast<std::uint32_t>(s.size())) + s;
}

// The payload is 4 + 8 + 8 + 8 = 28 bytes, 36 with the header. The elapsed time is fixed at 7, the
// value the framing test looks for. A negative level is sent as its 32-bit pattern.
std::string end_message(int level, std::uint64_t out_size = 0, std::uint64_t err_size = 0)
{
    return message(cp::case_end, u32(static_cast<std::uint32_t>(level)) + u64(7) + u64(out_size) + u64(err_size));
}

std::string const END = end_message(0);

cp::decode_result decode(std::string const& bytes, recording_receiver& r)
{
    return cp::decode(bytes.data(), bytes.size(), r);
}

using sends = std::function<void(cp::writer&)>;

// The generated flag is left out here and given in GENERATED, so the two together cover both forms
// of a section.
vut::section_info const INNER{"inner", "outer/inner", "dir/t.cpp", 20};
vut::section_info const GENERATED{"7", "outer/7", "dir/t.cpp", 21, true};
// One line of each kind, shown as 0, 1 and 2 in the expected rows; the garbled stream with kind 3
// is the first value past them.
std::vector<vut::context_line> const CONTEXT{{vut::context_line::scope, "dir/t.cpp", 10, "i = 3"},
                                              {vut::context_line::checkpoint, "dir/t.cpp", 9, "before"},
                                              {vut::context_line::section, "dir/t.cpp", 8, "section \"s\""}};
// The second value is empty on purpose: an empty text in the middle of a list must not shift what
// follows it.
std::vector<vut::event_operand> const OPERANDS{{"a", "1"}, {"b", ""}};

// One row per message of the table: what the writer is given, and what the receiver gets.
struct round_trip {
    char const* what;
    sends send;
    // The text the show overloads give for the row, led by the type number of the message.
    std::string decoded;
};

// The order of the rows carries no meaning, but the end message must not be among them: the tests
// append it themselves or rely on its absence.
std::vector<round_trip> const ROUND_TRIPS{
    {"passes", [](cp::writer& w) { w.send<msg::passes>(vut::counter_t(41)); }, "1 41"},
    {"a run of passes of one check",
     [](cp::writer& w) {
         w.send<msg::passes_at>(vut::counter_t(1000), vut::log_successful_tests, vut::const_string("dir/t.cpp"),
                                std::size_t(14));
     },
     "2 1000 0 \"dir/t.cpp\" 14"},
    {"a failed check with its details",
     [](cp::writer& w) {
         w.send<msg::assertion_failed>(vut::log_all_errors, vut::const_string("dir/t.cpp"), std::size_t(12), true,
                                       std::string("check a == b failed [1 != 2]"), std::string("a == b"), OPERANDS,
                                       CONTEXT, std::string("outer/inner"));
     },
     "3 4 \"dir/t.cpp\" 12 yes \"check a == b failed [1 != 2]\" \"a == b\" [\"a\"=\"1\"; \"b\"=\"\"] "
     "[0 dir/t.cpp:10 i = 3; 1 dir/t.cpp:9 before; 2 dir/t.cpp:8 section \"s\"] \"outer/inner\""},
    {"a failed requirement without details",
     [](cp::writer& w) {
         // Everything that can be empty is empty, so the row proves that zero-length texts and
         // lists keep their place: four "" and two [] come back.
         w.send<msg::assertion_failed>(vut::log_fatal_errors, vut::const_string(), std::size_t(0), false,
                                       vut::const_string(), vut::const_string(), std::vector<vut::event_operand>(),
                                       std::vector<vut::context_line>(), vut::const_string());
     },
     "3 7 \"\" 0 no \"\" \"\" [] [] \"\""},
    {"a passed check with its details",
     [](cp::writer& w) {
         w.send<msg::assertion_passed>(vut::log_successful_tests, vut::const_string("dir/t.cpp"), std::size_t(13), true,
                                       std::string("check a == a has passed"), std::string("a == a"),
                                       std::vector<vut::event_operand>(), std::vector<vut::context_line>(),
                                       std::string("outer"));
     },
     "4 0 \"dir/t.cpp\" 13 yes \"check a == a has passed\" \"a == a\" [] [] \"outer\""},
    {"a message with its context",
     [](cp::writer& w) {
         w.send<msg::message>(vut::log_warnings, vut::const_string("dir/t.cpp"), std::size_t(5),
                              std::string("condition x failed"), CONTEXT);
     },
     "5 3 \"dir/t.cpp\" 5 \"condition x failed\" [0 dir/t.cpp:10 i = 3; 1 dir/t.cpp:9 before; 2 dir/t.cpp:8 section "
     "\"s\"]"},
    {"a caught error in its sections",
     [](cp::writer& w) {
         // The error code travels as its number, 225, and the list mixes an ordinary and a
         // generated section.
         w.send<msg::error>(varno::execution_exception::system_fatal_error,
                            vut::const_string("signal: memory access violation"),
                            std::vector<vut::section_info>{INNER, GENERATED});
     },
     "6 225 \"signal: memory access violation\" [{\"inner\" \"outer/inner\" \"dir/t.cpp\":20} {\"7\" \"outer/7\" "
     "\"dir/t.cpp\":21 generated}]"},
    {"the abort", [](cp::writer& w) { w.send<msg::unit_aborted>(); }, "7"},
    {"a section entered", [](cp::writer& w) { w.send<msg::section_start>(INNER); },
     "8 {\"inner\" \"outer/inner\" \"dir/t.cpp\":20}"},
    {"a generated value left", [](cp::writer& w) { w.send<msg::section_finish>(GENERATED); },
     "9 {\"7\" \"outer/7\" \"dir/t.cpp\":21 generated}"},
    {"the skip",
     [](cp::writer& w) {
         w.send<msg::case_skip>(std::string("not on this platform"), std::string("dir/t.cpp"), std::size_t(30));
     },
     "10 \"not on this platform\" \"dir/t.cpp\" 30"},
    {"a checkpoint",
     [](cp::writer& w) {
         w.send<msg::checkpoint>(std::string("dir/t.cpp"), std::size_t(9), std::string("before the fault"));
     },
     "11 \"dir/t.cpp\" 9 \"before the fault\""},
    {"the section paths", [](cp::writer& w) { w.send<msg::section_paths>(vut::counter_t(3), vut::counter_t(1)); },
     "12 3 1"},
    {"a capture that failed", [](cp::writer& w) { w.send<msg::capture_failed>(); }, "13"},
    {"an entry's start",
     [](cp::writer& w) {
         w.send<msg::entry_start>(std::string("dir/t.cpp"), std::size_t(12), vut::log_all_errors,
                                  vut::unit_test_log_formatter::VARNO_UTL_ET_ERROR);
     },
     "14 \"dir/t.cpp\" 12 4 3"},
    {"an entry's value with a zero byte",
     [](cp::writer& w) { w.send<msg::entry_value>(vut::const_string("with\0zero", 9)); },
     std::string("15 \"with\0zero\"", 14)},
    {"an entry's context",
     [](cp::writer& w) {
         w.send<msg::entry_context>(vut::log_context_data::CHECKPOINT, vut::const_string("f"), std::size_t(1),
                                    vut::const_string("here"));
     },
     "16 1 \"f\" 1 \"here\""},
    {"an entry's end", [](cp::writer& w) { w.send<msg::entry_finish>(); }, "17"},
};

} // namespace

// Every message of the table, sent in one stream and decoded, gives back its values in order; the
// rows cover the whole table.
TEST(CaseProtocol, EveryMessageOfTheTableComesBackWithItsValuesInOrder)
{
    captured_stream pipe;
    cp::writer w(pipe.fd());
    std::vector<std::string> expected;
    for (round_trip const& row : ROUND_TRIPS) {
        row.send(w);
        expected.push_back(row.decoded);
    }
    // A negative level and four different numbers, so that a lost sign or two swapped fields would
    // show in the expected line.
    w.send<msg::case_end>(-5, std::uint64_t(1234), std::uint64_t(10), std::uint64_t(20));
    w.flush();
    expected.push_back("18 -5 1234 10 20");

    recording_receiver r;
    EXPECT_EQ(decode(pipe.bytes(), r), cp::decode_result::complete);
    EXPECT_EQ(r.calls(), expected);

    // A set, because a type may have several rows: the failed assertion has two. The 18 rows and
    // the end message make 19 calls but 18 distinct types, which must equal the size of the table.
    std::set<std::uint32_t> const seen(r.kept.types.begin(), r.kept.types.end());
    EXPECT_EQ(seen.size(), std::tuple_size<cp::all_messages>::value) << "a message of the table has no row here";
}

// Each row alone, decoded as a case of its own: no message depends on another to be read.
TEST(CaseProtocol, EachMessageDecodesOnItsOwn)
{
    for (round_trip const& row : ROUND_TRIPS) {
        memory_stream out;
        cp::writer w(&memory_stream::put, &out);
        row.send(w);
        // No flush is needed afterwards: the end message goes out at once and takes a held row
        // along with it.
        w.send<msg::case_end>(0, std::uint64_t(0), std::uint64_t(0), std::uint64_t(0));
        recording_receiver r;
        EXPECT_EQ(decode(out.bytes, r), cp::decode_result::complete) << row.what;
        // The row's message and the end. This is an ASSERT because front() below needs a non-empty
        // list.
        ASSERT_EQ(r.calls().size(), 2u) << row.what;
        EXPECT_EQ(r.calls().front(), row.decoded) << row.what;
    }
}

// A message sent at once reaches the descriptor with everything before it; one that is held waits.
TEST(CaseProtocol, HeldMessagesReachTheDescriptorWithTheNextEvent)
{
    captured_stream pipe;
    cp::writer w(pipe.fd());
    w.send<msg::passes>(vut::counter_t(2));
    w.send<msg::entry_start>(std::string("f"), std::size_t(1), vut::log_messages,
                             vut::unit_test_log_formatter::VARNO_UTL_ET_MESSAGE);
    w.send<msg::entry_value>(vut::const_string("held back"));
    // Nothing has arrived yet, so this read takes nothing away from the stream decoded below.
    EXPECT_EQ(pipe.bytes(), "");
    w.send<msg::entry_finish>();
    recording_receiver r;
    // Truncated is the right answer even though four whole messages came through: without an end
    // message a stream is not complete.
    EXPECT_EQ(decode(pipe.bytes(), r), cp::decode_result::truncated);
    EXPECT_EQ(r.calls().size(), 4u);
}

// A text beyond what one message may carry is cut by the writer, so that the message is still
// read; the rest of the event arrives whole.
TEST(CaseProtocol, AnOversizedTextIsCutToFitOneMessage)
{
    memory_stream out;
    cp::writer w(&memory_stream::put, &out);
    // A hundred bytes more than a whole payload may have, before the other fields of the message
    // are even counted.
    std::string const huge(cp::MAX_PAYLOAD + 100, 'x');
    w.send<msg::message>(vut::log_messages, vut::const_string("dir/t.cpp"), std::size_t(3), huge, CONTEXT);
    w.send<msg::case_end>(0, std::uint64_t(0), std::uint64_t(0), std::uint64_t(0));

    recording_receiver r;
    ASSERT_EQ(decode(out.bytes, r), cp::decode_result::complete);
    ASSERT_EQ(r.calls().size(), 2u);
    std::string const& line = r.calls().front();
    // The first 20 characters are the type, the level, the quoted file, the line number and the
    // first x of the text, so the fields before the cut text are intact.
    EXPECT_EQ(line.compare(0, 20, "5 2 \"dir/t.cpp\" 3 \"x"), 0);
    // The uncut text alone would be 100 characters longer than MAX_PAYLOAD, so a line below that
    // limit shows that it was shortened.
    EXPECT_LT(line.size(), cp::MAX_PAYLOAD);
    // The context follows the text in the message, so finding it shows that the cut left room for
    // the fields behind it.
    EXPECT_NE(line.find("[0 dir/t.cpp:10 i = 3; 1 dir/t.cpp:9 before"), std::string::npos);
}

TEST(CaseProtocol, AStreamCutShortKeepsWhatCameBefore)
{
    // A header alone, eight bytes with a length of zero; the row that keeps five of them stops
    // inside the length field.
    std::string const aborted = message(cp::unit_aborted);
    // Sixteen bytes: header 8, text length 4, text 4. The cuts below leave 8 and 15 of them.
    std::string const value = message(cp::entry_value, str("text"));
    struct {
        char const* what;
        std::string bytes;
        std::size_t calls_kept;
    } const cases[] = {
        {"nothing at all", "", 0},
        {"no end message", aborted + aborted, 2},
        {"half a header", aborted + aborted.substr(0, 5), 1},
        {"a header without its payload", aborted + value.substr(0, 8), 1},
        {"half a payload", aborted + value.substr(0, value.size() - 1), 1},
        {"an end message cut short", aborted + END.substr(0, END.size() - 1), 1},
    };
    for (auto const& c : cases) {
        recording_receiver r;
        EXPECT_EQ(decode(c.bytes, r), cp::decode_result::truncated) << c.what;
        EXPECT_EQ(r.calls().size(), c.calls_kept) << c.what;
    }
}

// A stream of every message cut at each of its bytes: truncated, never malformed, and the messages
// wholly before the cut are kept.
TEST(CaseProtocol, AStreamCutAtAnyByteIsTruncated)
{
    memory_stream out;
    cp::writer w(&memory_stream::put, &out);
    std::vector<std::size_t> ends;
    for (round_trip const& row : ROUND_TRIPS) {
        row.send(w);
        // Without the flush a held message would not be in the buffer yet, and its end would be
        // recorded too early.
        w.flush();
        ends.push_back(out.bytes.size());
    }
    // The stream has no end message, so a cut exactly between two messages is truncated too.
    for (std::size_t cut = 0; cut < out.bytes.size(); ++cut) {
        recording_receiver r;
        ASSERT_EQ(cp::decode(out.bytes.data(), cut, r), cp::decode_result::truncated) << cut;
        // Counts the messages that end at or before the cut. The first one, a pass count, is 8 + 8
        // = 16 bytes: a cut at 15 keeps no call, a cut at 16 keeps one.
        std::size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= cut)
            ++whole;
        ASSERT_EQ(r.calls().size(), whole) << cut;
    }
}

TEST(CaseProtocol, AGarbledMessageEndsTheStreamAsMalformed)
{
    std::string const aborted = message(cp::unit_aborted);
    // A section up to its line number, without the closing generated flag. Each use adds its own:
    // 0 makes it whole, 2 is neither yes nor no.
    std::string const section = str("s") + str("s") + str("f") + u64(1);
    // The level, file and line that open a failed assertion; the rows go on with the flag, the
    // texts and the counts.
    std::string const failed_head = u32(4) + str("f") + u64(1);
    // Each row breaks one rule and keeps the rest valid, so that no earlier check answers for it.
    // The short count, for example, has 4 + 3 = 7 bytes where 8 are due, and its header honestly
    // says 7. The length beyond the limit must be refused from the header alone, not reported as a
    // payload still to come.
    struct {
        char const* what;
        std::string bytes;
    } const cases[] = {
        {"type zero", message(0)},
        {"a type beyond the last", message(cp::case_end + 1)},
        {"a length beyond the limit", message(cp::entry_value, "", cp::MAX_PAYLOAD + 1)},
        {"a byte left over in the payload", message(cp::unit_aborted, "x")},
        {"a capture failure with a payload", message(cp::capture_failed, "x")},
        {"a count one byte short", message(cp::passes, u32(1) + "abc")},
        {"a string longer than its payload", message(cp::entry_value, u32(100) + "abc")},
        {"a value without its text", message(cp::entry_value)},
        {"an unknown kind of entry context", message(cp::entry_context, u32(2) + str("f") + u64(1) + str("m"))},
        {"an unknown kind of context line",
         message(cp::message, u32(2) + str("f") + u64(1) + str("m") + u32(1) + u32(3) + str("f") + u64(1) + str("m"))},
        {"more context lines than the payload holds",
         message(cp::message, u32(2) + str("f") + u64(1) + str("m") + u32(1000))},
        {"more operands than the payload holds",
         message(cp::assertion_failed, failed_head + u32(1) + str("m") + str("e") + u32(1000))},
        {"a flag neither yes nor no",
         message(cp::assertion_failed,
                 failed_head + u32(2) + str("m") + str("e") + u32(0) + u32(0) + str(""))},
        {"an unknown error code", message(cp::error, u32(201) + str("x") + u32(0))},
        {"an error without its sections", message(cp::error, u32(200) + str("x"))},
        {"more sections than the payload holds", message(cp::error, u32(200) + str("x") + u32(2) + section + u32(0))},
        {"a section neither generated nor not", message(cp::section_start, section + u32(2))},
        {"an entry level below the first",
         message(cp::entry_start, str("f") + u64(1) + u32(static_cast<std::uint32_t>(-1)) + u32(0))},
        {"an entry level above the last", message(cp::entry_start, str("f") + u64(1) + u32(9) + u32(0))},
        {"an unknown entry type", message(cp::entry_start, str("f") + u64(1) + u32(4) + u32(5))},
        {"a check's level above the last",
         message(cp::assertion_failed,
                 u32(9) + str("f") + u64(1) + u32(0) + str("") + str("") + u32(0) + u32(0) + str(""))},
        {"an error level above the monitor's", end_message(2)},
        {"an error level below the monitor's", end_message(-7)},
        {"an end without the output sizes", message(cp::case_end, u32(0) + u64(0))},
        {"anything after the end", END + aborted},
        {"text where a header belongs", std::string("Segmentation fault (core dumped)\n")},
    };
    for (auto const& c : cases) {
        recording_receiver r;
        // The intact abort in front shows that earlier messages are delivered; the one behind
        // would add a further call if decoding went on past the fault.
        EXPECT_EQ(decode(aborted + c.bytes + aborted, r), cp::decode_result::malformed) << c.what;
        // The message before the fault, and nothing after it (the end message's own call aside).
        ASSERT_FALSE(r.calls().empty()) << c.what;
        EXPECT_EQ(r.calls().front(), "7") << c.what;
        // Two is for the row with text after the end, where the abort and the end are both
        // delivered before the surplus is found.
        EXPECT_LE(r.calls().size(), 2u) << c.what;
    }
}

// Bytes of a valid stream changed at random: the decoder reports what it finds, reads nothing
// outside the buffer (the sanitizer build checks that) and never takes a garbled count as a reason
// to allocate.
TEST(CaseProtocol, RandomlyGarbledStreamsAreDecodedSafely)
{
    memory_stream out;
    cp::writer w(&memory_stream::put, &out);
    for (round_trip const& row : ROUND_TRIPS)
        row.send(w);
    w.send<msg::case_end>(0, std::uint64_t(0), std::uint64_t(0), std::uint64_t(0));
    // A fixed seed, and the sequence of mt19937 is laid down by the standard, so a failing round
    // can be repeated.
    std::mt19937 random(2027);
    // Guards against a decoder that passes this test by refusing everything.
    std::size_t complete = 0;
    for (int round = 0; round < 3000; ++round) {
        // A fresh copy each round, so damage does not pile up; a round changes one to four bytes,
        // possibly the same one twice.
        std::string bytes = out.bytes;
        int const changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        recording_receiver r;
        if (cp::decode(bytes.data(), bytes.size(), r) == cp::decode_result::complete)
            ++complete;
        cp::case_frame const f = cp::frame_case(bytes.data(), bytes.size());
        // Callers advance by this size, so it must stay inside the buffer whatever the status is.
        EXPECT_LE(f.size, bytes.size());
    }
    // Most changes hit a text's bytes, which any value may hold.
    EXPECT_GT(complete, 0u);
}

// A worker's cases follow one another on its channel: the run's process cuts them apart by their
// ends, before it decodes any, and learns from each end how far the captured output had grown.
TEST(CaseProtocol, FramingCutsAWorkersStreamIntoItsCases)
{
    // 16 + 8 + 36 = 60 bytes. The second case is 36, so the third begins at offset 96 and has no
    // end of its own.
    std::string const first =
        message(cp::passes, u64(3)) + message(cp::unit_aborted) + end_message(0, 11, 0);
    // The sizes are running totals of the channel: the first output stays at 11 because this case
    // added nothing to it, while the second grew from 0 to 4.
    std::string const second = end_message(1, 11, 4);
    std::string const third_begun = message(cp::passes, u64(1));
    std::string const stream = first + second + third_begun;

    cp::case_frame f = cp::frame_case(stream.data(), stream.size());
    ASSERT_EQ(f.status, cp::decode_result::complete);
    EXPECT_EQ(f.size, first.size());
    EXPECT_EQ(f.elapsed, 7u);
    EXPECT_EQ(f.stdout_size, 11u);
    EXPECT_EQ(f.stderr_size, 0u);
    recording_receiver r;
    // Exactly the framed bytes are passed on. With the whole stream the decoder would find the
    // next case behind the end and call it malformed.
    EXPECT_EQ(cp::decode(stream.data(), f.size, r), cp::decode_result::complete);

    std::size_t at = f.size;
    f = cp::frame_case(stream.data() + at, stream.size() - at);
    ASSERT_EQ(f.status, cp::decode_result::complete);
    EXPECT_EQ(f.size, second.size());
    EXPECT_EQ(f.stderr_size, 4u);

    at += f.size;
    EXPECT_EQ(cp::frame_case(stream.data() + at, stream.size() - at).status, cp::decode_result::truncated);
    // A case cut anywhere, even inside a header, waits for more.
    for (std::size_t cut = 0; cut < first.size(); ++cut)
        EXPECT_EQ(cp::frame_case(first.data(), cut).status, cp::decode_result::truncated) << cut;

    struct header_fault {
        char const* what;
        std::string bytes;
    };
    std::vector<header_fault> const faults{
        {"an unknown type", message(cp::case_end + 1)},
        {"a length beyond the limit", message(cp::entry_value, "", cp::MAX_PAYLOAD + 1)},
        {"an end of the wrong length", message(cp::case_end, u32(0) + u64(0))},
        {"an end with an error level outside the monitor's", end_message(5)},
        // Every message of fixed fields has exactly their size, as the table of messages says.
        {"a pass count one byte long", message(cp::passes, "x")},
        {"an abort with a payload", message(cp::unit_aborted, "x")},
        {"an entry end with a payload", message(cp::entry_finish, u32(0))},
        {"section paths with one count", message(cp::section_paths, u64(1))},
        {"text where a header belongs", std::string("Segmentation fault (core dumped)\n")},
    };
    for (auto const& c : faults) {
        // A good case before the fault and an intact end after it: framing starts at the fault and
        // must not skip ahead to that end.
        std::string const bytes = first + c.bytes + END;
        f = cp::frame_case(bytes.data() + first.size(), bytes.size() - first.size());
        EXPECT_EQ(f.status, cp::decode_result::malformed) << c.what;
    }
}

TEST(CaseProtocol, CommandsReadBackAsTheCasesSent)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string out;
    vut::test_unit_id const first[] = {0x10000, 0x10001, 0x10007};
    vut::test_unit_id const second[] = {0x20000};
    cp::append_command(out, first, 3);
    cp::append_command(out, second, 1);
    cp::append_command(out, first, 2);
    // The first two commands stay whole, so only the third read meets the damage.
    out.resize(out.size() - 3); // the last command cut short
    // Everything is written before anything is read, which works because these few bytes fit in
    // the pipe. Closing the write end afterwards turns the missing bytes into an end of file
    // instead of an endless wait.
    ASSERT_EQ(::write(fds[1], out.data(), out.size()), static_cast<ssize_t>(out.size()));
    ::close(fds[1]);

    std::vector<vut::test_unit_id> ids;
    ASSERT_TRUE(cp::read_command(fds[0], ids));
    EXPECT_EQ(ids, (std::vector<vut::test_unit_id>{0x10000, 0x10001, 0x10007}));
    // The same vector is used again, and the comparison below holds only if a read replaces the
    // earlier ids instead of appending to them.
    ASSERT_TRUE(cp::read_command(fds[0], ids));
    EXPECT_EQ(ids, std::vector<vut::test_unit_id>{0x20000});
    EXPECT_FALSE(cp::read_command(fds[0], ids)) << "a command cut short";
    EXPECT_FALSE(cp::read_command(fds[0], ids)) << "the closed channel";
    ::close(fds[0]);
}

TEST(CaseProtocol, TheWriterReportsADescriptorThatRefusesIt)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    // A write to a descriptor open only for reading fails with EBADF. Writing to a pipe whose
    // reader is gone would raise SIGPIPE instead and by default end the test process.
    cp::writer w(fds[0]); // the read end: every write fails
    // A pass count is held back, so the refusal comes to light in the flush.
    w.send<msg::passes>(vut::counter_t(1));
    EXPECT_FALSE(w.flush());
    ::close(fds[0]);
}
