// Component tests of the output test stream: the checks of its text with and without flushing,
// and the pattern file in match and save mode, with the files made and removed by the tests.
#include <varno/test/output_test_stream.hpp>

#include <varno/test/framework.hpp>
#include <varno/test/output/compiler_log_formatter.hpp>
#include <varno/test/unit_test_log.hpp>

#include <recording_log_formatter.hpp>
#include <recording_observer.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace varno::unit_test;
using varno::test_tools::output_test_stream;
using varno::test_tools::predicate_result;

// Copies the message into a string of its own, by pointer and size, so it outlives the
// `predicate_result`. That matters where the result is a temporary, as in
// `message_of(out.match_pattern())`. The tests compare this text because it shows where a check
// stopped, not only that it failed.
std::string message_of(predicate_result const& pr)
{
    const_string const m = pr.message();
    return std::string(m.begin(), m.size());
}

// One entry's formatter calls with its values joined: {entry_start(...), text, entry_finish}.
std::vector<std::string> joined_entry(std::vector<std::string> const& calls)
{
    std::vector<std::string> out;
    for (std::string const& call : calls) {
        // Six characters of "value(" and the closing ")" are cut off, hence `size() - 7`. With
        // {start, value(ab), value(cd), finish} the first value is pushed as "ab" while `out` has
        // one element; the second finds two elements and extends it to "abcd". This holds for a
        // single entry only.
        if (call.compare(0, 6, "value(") == 0 && out.size() == 2)
            out.back() += call.substr(6, call.size() - 7);
        else if (call.compare(0, 6, "value(") == 0)
            out.push_back(call.substr(6, call.size() - 7));
        else
            out.push_back(call);
    }
    return out;
}

// Each test gets a directory of its own for pattern files, removed with everything in it. The log
// writes into a recording formatter and a recording observer hears the outcomes.
class output_test_stream_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::path(::testing::TempDir()) / "varno_ots_XXXXXX").string();
        // `mkdtemp` writes the final name into the string's own buffer, so `tmpl` holds the real
        // path afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        // The formatter goes to the global log, while the test keeps reading the calls through the
        // shared `m_record`.
        unit_test_log.set_formatter(new varno_test_support::recording_log_formatter(m_record));
        // With other observers gone, `m_observer` hears just what the current test causes.
        framework::reset_observers();
        framework::register_observer(m_observer);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_dir);
        // Threshold, formatter and observers are global, so they are put back for later tests.
        // Resetting the observers also drops `m_observer` before the fixture that owns it is
        // destroyed.
        unit_test_log.set_threshold_level(log_all_errors);
        unit_test_log.set_formatter(new output::compiler_log_formatter);
        framework::reset_observers();
    }

    std::string path(char const* name) const { return (m_dir / name).string(); }

    // Binary mode here and in `read_file` keeps "\r\n" and null characters exactly as given, which
    // the tests on carriage returns and saved bytes depend on.
    void write_file(char const* name, std::string const& content) const
    {
        std::ofstream out(path(name), std::ios_base::binary);
        out << content;
    }
    std::string read_file(char const* name) const
    {
        std::ifstream in(path(name), std::ios_base::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_dir;
    std::shared_ptr<varno_test_support::log_call_record> m_record =
        std::make_shared<varno_test_support::log_call_record>();
    varno::test_support::recording_observer m_observer;
};

// ---- The text checks

TEST_F(output_test_stream_test, IsEmptyOnAFreshAndAWrittenStream)
{
    output_test_stream out;
    EXPECT_TRUE(out.is_empty().p_predicate_value);

    out << 'x';
    predicate_result const res = out.is_empty();
    EXPECT_FALSE(res.p_predicate_value);
    // The check has flushed the stream by now, yet the message still quotes the text it looked at.
    EXPECT_EQ(message_of(res), "Output content: \"x\"");
}

TEST_F(output_test_stream_test, FlushingDecidesWhatTheNextCheckSees)
{
    output_test_stream out;
    out << "ab";
    // Passing `false` keeps the text, so the next two checks look at the same "ab".
    EXPECT_TRUE(out.is_equal("ab", false).p_predicate_value);
    EXPECT_TRUE(out.check_length(2, false).p_predicate_value); // the same text again
    EXPECT_FALSE(out.is_empty(false).p_predicate_value);
    EXPECT_TRUE(out.is_equal("ab").p_predicate_value); // flushes
    EXPECT_TRUE(out.is_empty().p_predicate_value);

    // Every check flushes when asked to, failed or not.
    out << "cd";
    EXPECT_FALSE(out.check_length(5).p_predicate_value);
    EXPECT_TRUE(out.is_empty().p_predicate_value);
    out << "ef";
    // `is_empty` flushes like the other checks: it fails on "ef" and clears it, so the same call
    // passes right after.
    EXPECT_FALSE(out.is_empty().p_predicate_value);
    EXPECT_TRUE(out.is_empty().p_predicate_value);

    // Only what is written after a flush is seen.
    out << "gh";
    out.flush();
    out << "i";
    EXPECT_TRUE(out.is_equal("i").p_predicate_value);
}

TEST_F(output_test_stream_test, CheckLength)
{
    output_test_stream out;
    EXPECT_TRUE(out.check_length(0).p_predicate_value);

    out << "abc";
    // No flush here, so the failing check below still finds all three characters.
    EXPECT_TRUE(out.check_length(3, false).p_predicate_value);
    predicate_result const res = out.check_length(4);
    EXPECT_FALSE(res.p_predicate_value);
    EXPECT_EQ(message_of(res), "Output content: \"abc\"");
}

TEST_F(output_test_stream_test, IsEqual)
{
    struct row {
        char const* written;
        char const* expected;
        bool equal;
    };
    // Covers a difference in the last character, each side being a prefix of the other, an empty
    // output, and a line break inside the text.
    row const rows[] = {{"", "", true},        {"abc", "abc", true}, {"abc", "abd", false},
                        {"abc", "ab", false},  {"ab", "abc", false}, {"", "a", false},
                        {"a\nb", "a\nb", true}};
    for (row const& r : rows) {
        SCOPED_TRACE(std::string(r.written) + " vs " + r.expected);
        output_test_stream out;
        out << r.written;
        predicate_result const res = out.is_equal(r.expected);
        EXPECT_EQ(res.p_predicate_value.get(), r.equal);
        // A passing check carries an empty message; a failing one quotes what was written, not
        // what was expected.
        EXPECT_EQ(message_of(res), r.equal ? "" : std::string("Output content: \"") + r.written + "\"");
    }
}

TEST_F(output_test_stream_test, LengthAndSync)
{
    output_test_stream out;
    out << "abcd" << 12;
    // Four characters and the two digits of 12 make 6. `length` sees them without a flush being
    // asked for.
    EXPECT_EQ(out.length(), 6u);
    out.flush();
    EXPECT_EQ(out.length(), 0u);
    EXPECT_EQ(out.str(), "");
}

// ---- Matching a pattern file

TEST_F(output_test_stream_test, MismatchMessageOfTheHelloWorldExample)
{
    write_file("p", "hello there");
    output_test_stream out(path("p"), true);
    out << "hello world";
    predicate_result const res = out.match_pattern();
    EXPECT_FALSE(res.p_predicate_value);
    // Positions count from 0: the six characters of "hello " agree, so the first difference is at
    // 6. The message shows the output first, then the pattern, each from that position on.
    EXPECT_EQ(message_of(res), "Mismatch at position 6\n...world...\n...there...");
}

TEST_F(output_test_stream_test, MismatchAtTheLastCharacter)
{
    write_file("p", "abce");
    output_test_stream out(path("p"), true);
    out << "abcd";
    // With the difference in the last character, one character is left to show on each side.
    EXPECT_EQ(message_of(out.match_pattern()), "Mismatch at position 3\n...d...\n...e...");
}

TEST_F(output_test_stream_test, PatternFileShorterThanTheOutput)
{
    write_file("p", "ab");
    output_test_stream out(path("p"), true);
    out << "abcd";
    predicate_result const res = out.match_pattern();
    EXPECT_FALSE(res.p_predicate_value);
    // "ab" agrees and the pattern ends at position 2. Its side has nothing to show, so the two
    // ellipses meet as "......".
    EXPECT_EQ(message_of(res), "Mismatch at position 2\n...cd...\n......");
    // The file has ended: later stretches fail too.
    out << "x";
    // The position is counted from the start of the current stretch, not from the start of the
    // file, so it is 0 again.
    EXPECT_EQ(message_of(out.match_pattern()), "Mismatch at position 0\n...x...\n......");
}

// The file has "\r\n" where the output has "\n". The second stretch shows that the skipped
// characters do not shift the place where the next match starts.
TEST_F(output_test_stream_test, CarriageReturnsOfThePatternAreSkipped)
{
    write_file("p", "line one\r\nline two\r\n");
    output_test_stream out(path("p"), true);
    out << "line one\n";
    EXPECT_TRUE(out.match_pattern().p_predicate_value);
    out << "line two\n";
    EXPECT_TRUE(out.match_pattern().p_predicate_value);
}

// The empty match leaves the place in the file alone, so "abc" is then compared from the first
// character.
TEST_F(output_test_stream_test, EmptyTextMatchesWithoutReadingThePattern)
{
    write_file("p", "abc");
    output_test_stream out(path("p"), true);
    EXPECT_TRUE(out.match_pattern().p_predicate_value);
    out << "abc";
    EXPECT_TRUE(out.match_pattern().p_predicate_value);
}

TEST_F(output_test_stream_test, MatchWithoutFlushingComparesTheSameTextAgainWithTheNextStretch)
{
    write_file("p", "abab");
    output_test_stream out(path("p"), true);
    out << "ab";
    // The text stays in the stream but the file moves on: the first call uses characters 0 and 1
    // of "abab", the second uses 2 and 3. With a pattern of just "ab" the second call would have
    // nothing left to match.
    EXPECT_TRUE(out.match_pattern(false).p_predicate_value);
    EXPECT_TRUE(out.match_pattern(false).p_predicate_value);
    EXPECT_FALSE(out.is_empty().p_predicate_value);
}

TEST_F(output_test_stream_test, SaveThenMatch)
{
    {
        // `false` as the second argument selects save mode, where `match_pattern` writes the text
        // to the file instead of comparing it. `true` in the blocks below reads it back.
        output_test_stream out(path("p"), false);
        out << "ab";
        EXPECT_TRUE(out.match_pattern().p_predicate_value);
        out << "cd";
        EXPECT_TRUE(out.match_pattern().p_predicate_value);
        EXPECT_EQ(read_file("p"), "abcd"); // written through at every match, not only at the end
    }
    {
        output_test_stream out(path("p"), true);
        out << "ab";
        EXPECT_TRUE(out.match_pattern().p_predicate_value);
        out << "cd";
        EXPECT_TRUE(out.match_pattern().p_predicate_value);
    }
    {
        // The mismatch skips the rest of the first stretch, so the second still matches.
        output_test_stream out(path("p"), true);
        // Differs from the saved "ab" at position 1. The comparison still uses up two characters
        // of the file, so "cd" lines up with the next match.
        out << "ax";
        predicate_result const res = out.match_pattern();
        EXPECT_FALSE(res.p_predicate_value);
        EXPECT_EQ(message_of(res), "Mismatch at position 1\n...x...\n...b...");
        out << "cd";
        EXPECT_TRUE(out.match_pattern().p_predicate_value);
    }
}

TEST_F(output_test_stream_test, EarlyMismatchInALongStretchSkipsItsRest)
{
    write_file("p", "0123456789abc");
    output_test_stream out(path("p"), true);
    out << "X123456789";
    predicate_result const res = out.match_pattern();
    // Each side of the message is cut to five characters although ten were compared. All ten are
    // used up in the file, so "abc" is matched from position 10.
    EXPECT_EQ(message_of(res), "Mismatch at position 0\n...X1234...\n...01234...");
    out << "abc";
    EXPECT_TRUE(out.match_pattern().p_predicate_value);
}

TEST_F(output_test_stream_test, SaveModeWritesExactlyWhatWasChecked)
{
    {
        output_test_stream out(path("p"), false);
        out << "a\r\nb\n";
        EXPECT_TRUE(out.match_pattern().p_predicate_value);
        // Only `match_pattern` writes to the file. `is_equal` flushes this text from the stream,
        // so it cannot slip into the next save.
        out << "not saved";
        EXPECT_TRUE(out.is_equal("not saved").p_predicate_value);
        // Streamed as a `std::string` because a null character inside a literal would end the
        // output there.
        out << std::string(1, '\0') << "z";
        EXPECT_TRUE(out.match_pattern().p_predicate_value);
    }
    EXPECT_EQ(read_file("p"), std::string("a\r\nb\n") + std::string(1, '\0') + "z");
}

// ---- Opening the pattern file

TEST_F(output_test_stream_test, OpeningCountsOnePassedAssertion)
{
    write_file("p", "");
    // Lowers the threshold so that a passed check is logged; the opening below happens in the
    // constructor.
    unit_test_log.set_threshold_level(log_successful_tests);
    output_test_stream out(path("p"), true);
    EXPECT_EQ(m_observer.texts(), std::vector<std::string>{"assertion pass"});

    std::vector<std::string> const calls = joined_entry(m_record->take());
    ASSERT_EQ(calls.size(), 3u);
    // The line number is matched as any digits, so edits to the implementation file do not break
    // the test.
    EXPECT_TRUE(std::regex_match(
        calls[0], std::regex(R"(entry_start\(varno/test/impl/output_test_stream\.ipp:[0-9]+, 0, INFO\))")))
        << calls[0];
    // The check is worded as its failure, so its passed form reads "Couldn't open ... passed".
    EXPECT_EQ(calls[1], "check 'Couldn't open pattern file " + path("p") + " for reading' passed");
    EXPECT_EQ(calls[2], "entry_finish");
}

TEST_F(output_test_stream_test, PatternFileThatCannotBeOpened)
{
    struct row {
        bool match_or_save;
        char const* purpose;
        char const* file; // below the test's own directory
    };
    std::filesystem::create_directory(path("a_directory"));
    // A directory opens for reading as a stream, yet holds no pattern: it is refused the same way.
    for (row const r : {row{true, "reading", "missing/p"}, row{false, "writing", "missing/p"},
                        row{true, "reading", "a_directory"}}) {
        SCOPED_TRACE(std::string(r.purpose) + " " + r.file);
        unit_test_log.set_threshold_level(log_warnings);
        // The observer is cleared for each row, and `take` empties the record, so each row sees
        // only its own opening.
        m_observer.clear();
        std::string const name = path(r.file);
        output_test_stream out(name, r.match_or_save);

        std::vector<std::string> const calls = joined_entry(m_record->take());
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_TRUE(std::regex_match(
            calls[0],
            std::regex(R"(entry_start\(varno/test/impl/output_test_stream\.ipp:[0-9]+, 3, WARNING\))")))
            << calls[0];
        EXPECT_EQ(calls[1], "Couldn't open pattern file " + name + " for " + r.purpose);
        EXPECT_EQ(calls[2], "entry_finish");
        EXPECT_TRUE(m_observer.texts().empty()); // a warning is not counted

        out << "abc";
        // This check flushes "abc", so the call below works on an empty text. On a stream with an
        // open file that would pass; here it still fails.
        predicate_result const first = out.match_pattern();
        EXPECT_FALSE(first.p_predicate_value);
        EXPECT_EQ(message_of(first), "I/O failure");
        EXPECT_EQ(message_of(out.match_pattern()), "I/O failure"); // even for an empty text
        out << "xyz";
        EXPECT_TRUE(out.is_equal("xyz").p_predicate_value); // the text checks still work
    }
}

// An empty name means no file at all: no check is counted and no entry is logged, even at the
// lowest threshold used here. Only `match_pattern` shows the lack of a file.
TEST_F(output_test_stream_test, EmptyFileNameOpensAndLogsNothing)
{
    unit_test_log.set_threshold_level(log_successful_tests);
    output_test_stream out(const_string(), true);
    EXPECT_TRUE(m_record->take().empty());
    EXPECT_TRUE(m_observer.texts().empty());
    out << "a";
    EXPECT_EQ(message_of(out.match_pattern()), "I/O failure");
}

TEST_F(output_test_stream_test, FileNameIsTheViewsCharactersOnly)
{
    write_file("p", "abc");
    std::string const name = path("p") + "-and-more";
    // The view stops 9 characters early, the length of "-and-more", and has no terminator at its
    // end. Reading on to the null character would ask for a file that does not exist.
    output_test_stream out(const_string(name.c_str(), name.size() - 9), true);
    out << "abc";
    EXPECT_TRUE(out.match_pattern().p_predicate_value);
}

} // namespace
