// Component tests of the messages between a test case's own process and the run's process: what
// the writer sends is decoded to the same calls in the same order, and a stream that is cut short
// or garbled is reported as such, with every message before the fault kept and nothing after it.
#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/execution_monitor.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vut = varno::unit_test;
namespace cp = varno::unit_test::ut_detail::case_protocol;

namespace {

// Every decoded call as one line of text.
class recording_receiver : public cp::receiver {
public:
    void assertion_passed(vut::counter_t count) override { add("passed " + std::to_string(count)); }
    void assertion_failed() override { add("failed"); }
    void exception_caught(std::uint32_t code, vut::const_string what) override
    {
        add("exception " + std::to_string(code) + " " + text(what));
    }
    void unit_aborted() override { add("aborted"); }
    void entry_start(unsigned sink, vut::log_entry_data const& d,
                     vut::unit_test_log_formatter::log_entry_types t) override
    {
        add("start@" + std::to_string(sink) + " " + d.m_file + ":" + std::to_string(d.m_line) + " level " +
            std::to_string(d.m_level) + " type " + std::to_string(t));
    }
    void entry_value(unsigned sink, vut::const_string v) override
    {
        add("value@" + std::to_string(sink) + " " + text(v));
    }
    void entry_context(unsigned sink, vut::log_context_data const& c) override
    {
        add("context@" + std::to_string(sink) + " " + std::to_string(c.m_kind) + " " + text(c.m_file) + ":" +
            std::to_string(c.m_line) + " " + text(c.m_message));
    }
    void entry_finish(unsigned sink) override { add("finish@" + std::to_string(sink)); }
    void log_exception(unsigned sink, vut::log_checkpoint_data const& c, vut::const_string e) override
    {
        add("log_exception@" + std::to_string(sink) + " " + c.m_file + ":" + std::to_string(c.m_line) + " [" +
            c.m_message + "] " + text(e));
    }
    void section_event(unsigned sink, vut::section_info const& i, bool start) override
    {
        add(std::string(start ? "section_start@" : "section_finish@") + std::to_string(sink) + " " +
            text(i.name) + " " + text(i.path) + " " + text(i.file) + ":" + std::to_string(i.line));
    }
    void case_skipped(vut::const_string reason, vut::const_string file, std::size_t line) override
    {
        add("skipped " + text(reason) + " " + text(file) + ":" + std::to_string(line));
    }
    void current_sections(std::vector<vut::section_info> const& sections) override
    {
        std::string line = "sections";
        for (vut::section_info const& i : sections)
            line += " " + text(i.path) + "@" + text(i.file) + ":" + std::to_string(i.line) +
                    (i.generated ? " (generated)" : "");
        add(line);
    }
    void section_paths(vut::counter_t passed, vut::counter_t failed) override
    {
        add("paths " + std::to_string(passed) + " " + std::to_string(failed));
    }
    void checkpoint(vut::log_checkpoint_data const& c) override
    {
        add("checkpoint " + c.m_file + ":" + std::to_string(c.m_line) + " " + c.m_message);
    }
    void capture_failed() override { add("capture failed"); }
    void case_end(int level, unsigned long elapsed) override
    {
        add("end " + std::to_string(level) + " " + std::to_string(elapsed));
    }

    std::vector<std::string> calls;

private:
    static std::string text(vut::const_string s) { return std::string(s.begin(), s.size()); }
    void add(std::string s) { calls.push_back(std::move(s)); }
};

// What a writer sends, read back from a pipe.
class captured_stream {
public:
    captured_stream()
    {
        EXPECT_EQ(::pipe(m_fds), 0);
        ::fcntl(m_fds[0], F_SETFL, O_NONBLOCK);
    }
    ~captured_stream()
    {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    int fd() const { return m_fds[1]; }
    std::string bytes()
    {
        std::string all;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(m_fds[0], buf, sizeof buf)) > 0)
            all.append(buf, static_cast<std::size_t>(n));
        return all;
    }

private:
    int m_fds[2];
};

// A message of any type with any payload, as a garbling sender could write it.
std::string message(std::uint32_t type, std::string const& payload, std::uint32_t length)
{
    std::string m(reinterpret_cast<char const*>(&type), 4);
    m.append(reinterpret_cast<char const*>(&length), 4);
    return m + payload;
}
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
std::string str(std::string const& s)
{
    return u32(static_cast<std::uint32_t>(s.size())) + s;
}

std::string end_message(int level, std::uint64_t out_size = 0, std::uint64_t err_size = 0)
{
    return message(cp::case_end, u32(static_cast<std::uint32_t>(level)) + u64(7) + u64(out_size) + u64(err_size));
}

std::string const END = end_message(0);

cp::decode_result decode(std::string const& bytes, recording_receiver& r)
{
    return cp::decode(bytes.data(), bytes.size(), r);
}

} // namespace

TEST(CaseProtocol, EveryMessageComesBackAsTheSameCallInOrder)
{
    captured_stream pipe;
    cp::writer w(pipe.fd());
    vut::log_entry_data entry;
    entry.m_file = "dir/t.cpp";
    entry.m_line = 12;
    entry.m_level = vut::log_all_errors;
    vut::log_checkpoint_data checkpoint;
    checkpoint.m_file = "dir/t.cpp";
    checkpoint.m_line = 9;
    checkpoint.m_message = "before the fault";

    vut::log_context_data const scope{vut::log_context_data::SCOPE, "dir/t.cpp", 10, "i = 3"};

    w.assertion_passed(41);
    w.entry_start(0, entry, vut::unit_test_log_formatter::VARNO_UTL_ET_ERROR);
    w.entry_start(2, entry, vut::unit_test_log_formatter::VARNO_UTL_ET_ERROR);
    w.entry_value(0, "check a == b failed");
    w.entry_value(2, vut::const_string("with\0zero", 9));
    w.entry_context(2, scope);
    w.entry_finish(0);
    w.entry_finish(2);
    w.assertion_failed();
    w.exception_caught(varno::execution_exception::system_fatal_error, "signal: memory access violation");
    w.log_exception(1, checkpoint, "");
    w.unit_aborted();
    w.section_event(0, vut::section_info{"inner", "outer/inner", "dir/t.cpp", 20}, true);
    w.section_event(0, vut::section_info{"inner", "outer/inner", "dir/t.cpp", 20}, false);
    w.case_skipped("not on this platform", "dir/t.cpp", 30);
    w.current_sections(); // outside a test case: none
    w.section_paths(3, 1);
    w.checkpoint(checkpoint);
    w.capture_failed();
    w.case_end(-5, 1234, 10, 20);

    recording_receiver r;
    EXPECT_EQ(decode(pipe.bytes(), r), cp::decode_result::complete);
    std::vector<std::string> const expected{"passed 41",
                                            "start@0 dir/t.cpp:12 level 4 type 3",
                                            "start@2 dir/t.cpp:12 level 4 type 3",
                                            "value@0 check a == b failed",
                                            std::string("value@2 with\0zero", 17),
                                            "context@2 0 dir/t.cpp:10 i = 3",
                                            "finish@0",
                                            "finish@2",
                                            "failed",
                                            "exception 225 signal: memory access violation",
                                            "log_exception@1 dir/t.cpp:9 [before the fault] ",
                                            "aborted",
                                            "section_start@0 inner outer/inner dir/t.cpp:20",
                                            "section_finish@0 inner outer/inner dir/t.cpp:20",
                                            "skipped not on this platform dir/t.cpp:30",
                                            "sections",
                                            "paths 3 1",
                                            "checkpoint dir/t.cpp:9 before the fault",
                                            "capture failed",
                                            "end -5 1234"};
    EXPECT_EQ(r.calls, expected);
}

TEST(CaseProtocol, AnEntryReachesTheDescriptorOnlyWhenItIsFinished)
{
    captured_stream pipe;
    cp::writer w(pipe.fd());
    vut::log_entry_data entry;
    entry.m_level = vut::log_messages;
    w.entry_start(0, entry, vut::unit_test_log_formatter::VARNO_UTL_ET_MESSAGE);
    w.entry_value(0, "held back");
    w.entry_context(0, vut::log_context_data{vut::log_context_data::CHECKPOINT, "f", 1, "here"});
    EXPECT_EQ(pipe.bytes(), "");
    w.entry_finish(0);
    recording_receiver r;
    EXPECT_EQ(decode(pipe.bytes(), r), cp::decode_result::truncated);
    EXPECT_EQ(r.calls.size(), 4u);
}

TEST(CaseProtocol, AStreamCutShortKeepsWhatCameBefore)
{
    std::string const failed = message(cp::assertion_failed);
    std::string const value = message(cp::entry_value, u32(0) + str("text"));
    struct {
        char const* what;
        std::string bytes;
        std::size_t calls_kept;
    } const cases[] = {
        {"nothing at all", "", 0},
        {"no end message", failed + failed, 2},
        {"half a header", failed + failed.substr(0, 5), 1},
        {"a header without its payload", failed + value.substr(0, 8), 1},
        {"half a payload", failed + value.substr(0, value.size() - 1), 1},
        {"an end message cut short", failed + END.substr(0, END.size() - 1), 1},
    };
    for (auto const& c : cases) {
        recording_receiver r;
        EXPECT_EQ(decode(c.bytes, r), cp::decode_result::truncated) << c.what;
        EXPECT_EQ(r.calls.size(), c.calls_kept) << c.what;
    }
}

TEST(CaseProtocol, AGarbledMessageEndsTheStreamAsMalformed)
{
    std::string const failed = message(cp::assertion_failed);
    struct {
        char const* what;
        std::string bytes;
    } const cases[] = {
        {"type zero", message(0)},
        {"a type beyond the last", message(cp::capture_failed + 1)},
        {"a length beyond the limit", message(cp::entry_value, "", cp::MAX_PAYLOAD + 1)},
        {"a byte left over in the payload", message(cp::assertion_failed, "x")},
        {"a capture failure with a payload", message(cp::capture_failed, "x")},
        {"a count one byte short", message(cp::assertion_passed, u32(1) + "abc")},
        {"a string longer than its payload", message(cp::entry_value, u32(0) + u32(100) + "abc")},
        {"a sink without its value", message(cp::entry_value, u32(0))},
        {"an unknown kind of context",
         message(cp::entry_context, u32(0) + u32(2) + str("f") + u64(1) + str("m"))},
        {"an unknown error code", message(cp::exception_caught, u32(201) + str("x"))},
        {"an entry level below the first",
         message(cp::entry_start, u32(0) + str("f") + u64(1) + u32(static_cast<std::uint32_t>(-1)) + u32(0))},
        {"an entry level above the last",
         message(cp::entry_start, u32(0) + str("f") + u64(1) + u32(9) + u32(0))},
        {"an unknown entry type", message(cp::entry_start, u32(0) + str("f") + u64(1) + u32(4) + u32(5))},
        {"an error level above the monitor's", end_message(2)},
        {"an error level below the monitor's", end_message(-7)},
        {"an end without the output sizes", message(cp::case_end, u32(0) + u64(0))},
        {"anything after the end", END + failed},
        {"more sections than the payload holds",
         message(cp::sections, u32(2) + str("a") + str("a") + str("f") + u64(1))},
        {"text where a header belongs", std::string("Segmentation fault (core dumped)\n")},
    };
    for (auto const& c : cases) {
        recording_receiver r;
        EXPECT_EQ(decode(failed + c.bytes + failed, r), cp::decode_result::malformed) << c.what;
        // The message before the fault, and nothing after it (the end message's own call aside).
        ASSERT_FALSE(r.calls.empty()) << c.what;
        EXPECT_EQ(r.calls.front(), "failed") << c.what;
        EXPECT_LE(r.calls.size(), 2u) << c.what;
    }
}

// The sections of a caught error say which are generated values, so that the run's process names
// them as the worker would.
TEST(CaseProtocol, SectionsOfACaughtErrorKeepWhichAreGeneratedValues)
{
    recording_receiver r;
    std::string const bytes = message(cp::sections, u32(2) + str("s") + str("s") + str("f") + u64(3) + u32(0) +
                                                        str("7") + str("s/7") + str("f") + u64(4) + u32(1));
    ASSERT_EQ(decode(bytes + end_message(0), r), cp::decode_result::complete);
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.calls.front(), "sections s@f:3 s/7@f:4 (generated)");
}

// A worker's cases follow one another on its channel: the run's process cuts them apart by their
// ends, before it decodes any, and learns from each end how far the captured output had grown.
TEST(CaseProtocol, FramingCutsAWorkersStreamIntoItsCases)
{
    std::string const first = message(cp::assertion_passed, u64(3)) + message(cp::assertion_failed) + end_message(0, 11, 0);
    std::string const second = end_message(1, 11, 4);
    std::string const third_begun = message(cp::assertion_passed, u64(1));
    std::string const stream = first + second + third_begun;

    cp::case_frame f = cp::frame_case(stream.data(), stream.size());
    ASSERT_EQ(f.status, cp::decode_result::complete);
    EXPECT_EQ(f.size, first.size());
    EXPECT_EQ(f.elapsed, 7u);
    EXPECT_EQ(f.stdout_size, 11u);
    EXPECT_EQ(f.stderr_size, 0u);
    recording_receiver r;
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
        {"an unknown type", message(cp::capture_failed + 1)},
        {"a length beyond the limit", message(cp::entry_value, "", cp::MAX_PAYLOAD + 1)},
        {"an end of the wrong length", message(cp::case_end, u32(0) + u64(0))},
        // Every message of fixed fields has exactly their size, as the table of messages says.
        {"a pass count one byte long", message(cp::assertion_passed, "x")},
        {"a failed assertion with a payload", message(cp::assertion_failed, "x")},
        {"an entry end without its sink", message(cp::entry_finish)},
        {"section paths with one count", message(cp::section_paths, u64(1))},
        {"text where a header belongs", std::string("Segmentation fault (core dumped)\n")},
    };
    for (auto const& c : faults) {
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
    out.resize(out.size() - 3); // the last command cut short
    ASSERT_EQ(::write(fds[1], out.data(), out.size()), static_cast<ssize_t>(out.size()));
    ::close(fds[1]);

    std::vector<vut::test_unit_id> ids;
    ASSERT_TRUE(cp::read_command(fds[0], ids));
    EXPECT_EQ(ids, (std::vector<vut::test_unit_id>{0x10000, 0x10001, 0x10007}));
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
    cp::writer w(fds[0]); // the read end: every write fails
    w.assertion_passed(1);
    EXPECT_FALSE(w.flush());
    ::close(fds[0]);
}
