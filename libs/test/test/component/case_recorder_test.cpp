// Component tests of what a worker sends of its case: the passes as a count, or, when the run's
// listeners hear each pass, in runs of one check with their file and line (or whole, with their
// texts, when a listener reads them), never more of them than a bound per case; and every other
// event after the passes counted before it.
#include <varno/test/isolation/case_recorder.hpp>
#include <varno/test/isolation/case_protocol.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vut = varno::unit_test;
namespace cp = varno::unit_test::ut_detail::case_protocol;
namespace iso = varno::unit_test::ut_detail::isolated_run;
namespace msg = cp::messages;

namespace {

// What the channel sends, kept in memory.
struct memory_stream {
    std::string bytes;
    static bool put(void* self, char const* data, std::size_t size)
    {
        static_cast<memory_stream*>(self)->bytes.append(data, size);
        return true;
    }
};

// The passes and checks decoded from a stream, one line each; the rest as their type.
struct decoded_checks : cp::receiver {
    std::vector<std::string> lines;
    vut::counter_t passes = 0;

    void receive(msg::passes, vut::counter_t const& count) override
    {
        passes += count;
        lines.push_back("count " + std::to_string(count));
    }
    void receive(msg::passes_at, vut::counter_t const& count, vut::log_level const&, vut::const_string const& file,
                 std::size_t const& line) override
    {
        passes += count;
        lines.push_back("run " + std::to_string(count) + " " + std::string(file.begin(), file.end()) + "(" +
                        std::to_string(line) + ")");
    }
    void receive(msg::assertion_failed, vut::log_level const&, vut::const_string const&, std::size_t const& line,
                 bool const&, vut::const_string const& message, vut::const_string const&,
                 std::vector<vut::event_operand> const&, std::vector<vut::context_line> const&,
                 vut::const_string const&) override
    {
        lines.push_back("failed " + std::to_string(line) + " " + std::string(message.begin(), message.end()));
    }
    void receive(msg::assertion_passed, vut::log_level const&, vut::const_string const&, std::size_t const& line,
                 bool const&, vut::const_string const& message, vut::const_string const& expression,
                 std::vector<vut::event_operand> const&, std::vector<vut::context_line> const&,
                 vut::const_string const&) override
    {
        ++passes;
        lines.push_back("passed " + std::to_string(line) + " " + std::string(message.begin(), message.end()) + " [" +
                        std::string(expression.begin(), expression.end()) + "]");
    }
    void receive(msg::message, vut::log_level const&, vut::const_string const&, std::size_t const&,
                 vut::const_string const&, std::vector<vut::context_line> const&) override
    {
    }
    void receive(msg::error, varno::execution_exception::error_code const&, vut::const_string const&,
                 std::vector<vut::section_info> const&) override
    {
    }
    void receive(msg::unit_aborted) override { lines.push_back("aborted"); }
    void receive(msg::section_start, vut::section_info const&) override {}
    void receive(msg::section_finish, vut::section_info const&) override {}
    void receive(msg::case_skip, vut::const_string const&, vut::const_string const&, std::size_t const&) override {}
    void receive(msg::checkpoint, vut::const_string const&, std::size_t const&, vut::const_string const&) override {}
    void receive(msg::section_paths, vut::counter_t const&, vut::counter_t const&) override {}
    void receive(msg::capture_failed) override {}
    void receive(msg::entry_start, vut::const_string const&, std::size_t const&, vut::log_level const&,
                 vut::unit_test_log_formatter::log_entry_types const&) override
    {
    }
    void receive(msg::entry_value, vut::const_string const&) override {}
    void receive(msg::entry_context, vut::log_context_data::context_kind const&, vut::const_string const&,
                 std::size_t const&, vut::const_string const&) override
    {
    }
    void receive(msg::entry_finish) override {}
    void receive(msg::case_end, int const&, std::uint64_t const&, std::uint64_t const&, std::uint64_t const&) override
    {
    }
};

// A check's texts, as the assertion engine composes them on demand.
struct check_texts : vut::event_details {
    std::string message() const override { return "check x passed"; }
    std::string expression() const override { return "x"; }
};

// A worker's channel and recorder over memory, for one case.
struct recorded_case {
    explicit recorded_case(iso::listeners_ask wanted)
        : channel(cp::writer(&memory_stream::put, &out), &shown), recorder(channel, wanted)
    {
        channel.begin_case();
    }
    void check(bool passed, std::size_t line, vut::event_details const* details = nullptr)
    {
        recorder.on_assertion(vut::assertion_event{passed, passed ? vut::log_successful_tests : vut::log_all_errors,
                                                   vut::const_string("t.cpp"), line, details});
    }
    decoded_checks decoded()
    {
        channel.out().flush();
        decoded_checks d;
        EXPECT_NE(cp::decode(out.bytes.data(), out.bytes.size(), d), cp::decode_result::malformed);
        return d;
    }

    memory_stream out;
    iso::shown_count shown{};
    iso::case_channel channel;
    iso::event_recorder recorder;
};

} // namespace

TEST(CaseRecorder, PassesAreOnlyCountedWhenNoListenerHearsThem)
{
    recorded_case c({false, false, true});
    for (int i = 0; i < 5; ++i)
        c.check(true, 10);
    c.check(false, 11, nullptr);
    c.check(true, 12);
    decoded_checks const d = c.decoded();
    EXPECT_EQ(d.lines, (std::vector<std::string>{"count 5", "failed 11 ", "count 1"}));
    EXPECT_EQ(c.shown.value, 6u);
}

// The passes of one check in a row go out as one message; another check, or any other event,
// ends the run first, so that the run's process replays them in their order.
TEST(CaseRecorder, PassesHeardGoOutInRunsOfOneCheck)
{
    recorded_case c({true, false, true});
    for (int i = 0; i < 1000; ++i)
        c.check(true, 10);
    c.check(true, 20);
    c.check(true, 20);
    c.check(false, 21);
    c.check(true, 10);
    // The framework owns the suite once it is made.
    vut::test_suite const* const unit = new vut::test_suite("aborted");
    c.recorder.on_unit_aborted(vut::unit_aborted_event{*unit});
    decoded_checks const d = c.decoded();
    EXPECT_EQ(d.lines, (std::vector<std::string>{"run 1000 t.cpp(10)", "run 2 t.cpp(20)", "failed 21 ",
                                                 "run 1 t.cpp(10)", "aborted"}));
    EXPECT_EQ(c.shown.value, 1003u);
}

TEST(CaseRecorder, PassesWhoseTextsAreReadGoOutWhole)
{
    recorded_case c({true, true, true});
    check_texts const texts;
    c.check(true, 10, &texts);
    c.check(true, 11); // a bare outcome has no texts to send
    decoded_checks const d = c.decoded();
    EXPECT_EQ(d.lines, (std::vector<std::string>{"passed 10 check x passed [x]", "run 1 t.cpp(11)"}));
}

// Millions of passes of changing checks would make a message each: past the bound the rest of the
// case's passes are only counted, and none is lost.
TEST(CaseRecorder, PassesSentAloneAreBoundedPerCase)
{
    recorded_case c({true, false, true});
    vut::counter_t const total = 200000;
    for (vut::counter_t i = 0; i < total; ++i)
        c.check(true, 10 + i % 2);
    decoded_checks const d = c.decoded();
    EXPECT_EQ(d.passes, total);
    EXPECT_LE(d.lines.size(), 65536u + 1u);
    EXPECT_EQ(d.lines.back(), "count " + std::to_string(total - 65536));
    EXPECT_LT(c.out.bytes.size(), 4u * 1024u * 1024u);

    // The next case starts with the bound afresh.
    c.out.bytes.clear();
    c.channel.begin_case();
    c.check(true, 10);
    EXPECT_EQ(c.decoded().lines, std::vector<std::string>{"run 1 t.cpp(10)"});
}
