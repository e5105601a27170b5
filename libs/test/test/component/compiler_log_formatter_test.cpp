// Component tests of the human-readable log format: the exact bytes of every operation.
#include <flush_counting_buffer.hpp>
#include <run_in_test_case.hpp>
#include <log_formatter_records.hpp>

#include <varno/test/detail/build_info.hpp>
#include <varno/test/output/compiler_log_formatter.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <streambuf>
#include <string>

using namespace varno::unit_test;
using varno_test_support::run_in_test_case;
using varno_test_support::checkpoint_at;
using varno_test_support::entry_at;
using varno_test_support::new_case;
using varno_test_support::new_suite;
using varno_test_support::write_entry;

namespace {

using formatter = output::compiler_log_formatter;


// The calls are made by hand in the order of a real run: the log's start, the suite, each case
// inside it, then the finishes from the inside out. The formatter is not told the case's name with
// an entry; it takes it from the framework, so everything that belongs to t1 or t2 has to be
// written inside run_in_test_case.
TEST(CompilerLogFormatter, TwoCaseRunOfTheWorkedExample)
{
    formatter f;
    std::ostringstream out;
    test_suite& s = new_suite("s");

    f.log_start(out, 2);
    f.test_unit_start(out, s);
    run_in_test_case("t1", [&] {
        test_case const& t1 = framework::current_test_case();
        f.test_unit_start(out, t1);
        write_entry(f, out, entry_at("t.cpp", 12, log_all_errors),
                    unit_test_log_formatter::VARNO_UTL_ET_ERROR, "check a == b failed");
        // The elapsed time is in microseconds. 20000 is a whole number of milliseconds and is
        // shown as 20ms, while the 1500 of t2 is not and stays 1500mks.
        f.test_unit_finish(out, t1, 20000);
    });
    run_in_test_case("t2", [&] {
        test_case const& t2 = framework::current_test_case();
        f.test_unit_start(out, t2);
        // One caught error with a checkpoint gives two lines: the error itself under "unknown
        // location(0)", since only the checkpoint has a place, and then the checkpoint with its
        // own file and line.
        f.log_exception(out, checkpoint_at("t.cpp", 30, "before the call"), "std::runtime_error: boom");
        f.test_unit_finish(out, t2, 1500);
    });
    // An elapsed time of 0 leaves the testing time out of the line altogether, so the suite's last
    // line ends after its name.
    f.test_unit_finish(out, s, 0);
    f.log_finish(out);

    EXPECT_EQ(out.str(), "Running 2 test cases...\n"
                         "Entering test suite \"s\"\n"
                         "Entering test case \"t1\"\n"
                         "t.cpp(12): error in \"t1\": check a == b failed\n"
                         "Leaving test case \"t1\"; testing time: 20ms\n"
                         "Entering test case \"t2\"\n"
                         "unknown location(0): fatal error in \"t2\": std::runtime_error: boom\n"
                         "t.cpp(30): last checkpoint: before the call\n"
                         "Leaving test case \"t2\"; testing time: 1500mks\n"
                         "Leaving test suite \"s\"\n");
}

// The single lines of the worked examples, each written by one operation inside test case t1.
struct line_case {
    // Used for failure messages alone. It holds blanks and punctuation, so it cannot serve as the
    // name of a parameterised test.
    char const* name;
    // Runs with a fresh formatter and stream while t1 is the current test case.
    std::function<void(formatter&, std::ostream&)> write;
    // The whole output of the operation, compared byte for byte, so a stray blank or line break
    // fails the row.
    char const* expected;
};

// Names the row in test listings and failure messages.
void PrintTo(line_case const& c, std::ostream* os)
{
    *os << c.name;
}

// The table is built during static initialisation, but the lambdas put off every call of new_case,
// new_suite and the formatter until the row's test runs.
std::vector<line_case> const line_cases = {
    {"skipped case, no blank before is skipped",
     [](formatter& f, std::ostream& out) { f.test_unit_skipped(out, new_case("t3")); },
     "Test case \"t3\"is skipped\n"},
    {"skipped suite", [](formatter& f, std::ostream& out) { f.test_unit_skipped(out, new_suite("s2")); },
     "Test suite \"s2\"is skipped\n"},
    {"message: bare values, no prefix",
     [](formatter& f, std::ostream& out) {
         write_entry(f, out, entry_at("unit_test_log.ipp", 99, log_messages),
                     unit_test_log_formatter::VARNO_UTL_ET_MESSAGE, "Test is aborted");
     },
     "Test is aborted\n"},
    {"info",
     [](formatter& f, std::ostream& out) {
         // An info line has the location but no "in" part with the case's name, unlike the
         // warning, error and fatal error rows.
         write_entry(f, out, entry_at("t.cpp", 14, log_successful_tests),
                     unit_test_log_formatter::VARNO_UTL_ET_INFO, "check a == b passed");
     },
     "t.cpp(14): info: check a == b passed\n"},
    {"warning",
     [](formatter& f, std::ostream& out) {
         write_entry(f, out, entry_at("t.cpp", 16, log_warnings),
                     unit_test_log_formatter::VARNO_UTL_ET_WARNING, "condition a == b is not satisfied");
     },
     "t.cpp(16): warning in \"t1\": condition a == b is not satisfied\n"},
    {"fatal error",
     [](formatter& f, std::ostream& out) {
         write_entry(f, out, entry_at("t.cpp", 18, log_fatal_errors),
                     unit_test_log_formatter::VARNO_UTL_ET_FATAL_ERROR, "critical test a == b failed");
     },
     "t.cpp(18): fatal error in \"t1\": critical test a == b failed\n"},
    {"entry of several values, written unchanged",
     [](formatter& f, std::ostream& out) {
         // The line number is 2 to the power 32, one more than 32 bits can hold. A formatter that
         // narrowed it would print 0 here.
         f.log_entry_start(out, entry_at("dir/t.cpp", 4294967296u, log_all_errors),
                           unit_test_log_formatter::VARNO_UTL_ET_ERROR);
         // Values are joined with nothing between them: the blank before "<" in the expected text
         // is the last character of this first value. The tab and the markup characters of the
         // second value must come out unescaped.
         f.log_entry_value(out, "a\tb ");
         f.log_entry_value(out, "<&\">");
         f.log_entry_finish(out);
     },
     "dir/t.cpp(4294967296): error in \"t1\": a\tb <&\">\n"},
    {"unknown entry type writes no head",
     [](formatter& f, std::ostream& out) {
         // With a type outside the known ones the location, the word and the case's name are all
         // left out, though the value and the end of the line are still written. The head
         // therefore follows the entry's type, not its level, which is that of an error here.
         write_entry(f, out, entry_at("t.cpp", 1, log_all_errors),
                     unit_test_log_formatter::log_entry_types(7), "v");
     },
     "v\n"},
    {"caught error with an empty explanation",
     [](formatter& f, std::ostream& out) { f.log_exception(out, log_checkpoint_data(), ""); },
     "unknown location(0): fatal error in \"t1\": uncaught exception, system error or abort requested\n"},
    {"caught error without a checkpoint: one line",
     [](formatter& f, std::ostream& out) {
         // A default-made checkpoint names no file, and that is what keeps the "last checkpoint"
         // line from being written.
         f.log_exception(out, log_checkpoint_data(), "memory access violation");
     },
     "unknown location(0): fatal error in \"t1\": memory access violation\n"},
    {"run of no test cases writes nothing", [](formatter& f, std::ostream& out) { f.log_start(out, 0); }, ""},
    {"run of one test case", [](formatter& f, std::ostream& out) { f.log_start(out, 1); },
     "Running 1 test case...\n"},
    {"run finish writes nothing", [](formatter& f, std::ostream& out) { f.log_finish(out); }, ""},
    {"context of a failure: a located line per scope; the checkpoint only with a caught error",
     [](formatter& f, std::ostream& out) {
         // Both kinds of context are sent between the value and the finish. The scope gets its own
         // located line, and the checkpoint at c.cpp must leave no trace.
         f.log_entry_start(out, entry_at("t.cpp", 9, log_all_errors),
                           unit_test_log_formatter::VARNO_UTL_ET_ERROR);
         f.log_entry_value(out, "check x failed");
         f.log_entry_context(out, log_context_data{log_context_data::SCOPE, "s.cpp", 3, "row 2"});
         f.log_entry_context(out, log_context_data{log_context_data::CHECKPOINT, "c.cpp", 4, "parsed"});
         f.log_entry_finish(out);
     },
     "t.cpp(9): error in \"t1\": check x failed\n"
     "s.cpp(3): context: row 2\n"},
};

// Has no state of its own; it only ties the tests below to the row type.
class CompilerLogFormatterLine : public ::testing::TestWithParam<line_case> {};

// The case around each row is named t1, which is where the "t1" of the expected texts comes from.
// Rows that need another unit, such as t3 or s2, make it themselves.
TEST_P(CompilerLogFormatterLine, WritesExactly)
{
    formatter f;
    std::ostringstream out;
    run_in_test_case("t1", [&] { GetParam().write(f, out); });
    EXPECT_EQ(out.str(), GetParam().expected);
}

// GoogleTest takes only letters, digits and underscores in these names, so the row's index is
// used: the first row is "line0". Inserting a row renumbers the ones after it.
INSTANTIATE_TEST_SUITE_P(Lines, CompilerLogFormatterLine, ::testing::ValuesIn(line_cases),
                         [](::testing::TestParamInfo<line_case> const& info) {
                             return "line" + std::to_string(info.index);
                         });

// A check in the tree-building function or a static initialiser runs outside any test case.
TEST(CompilerLogFormatter, OutsideATestCaseTheNameIsEmpty)
{
    // There is no run_in_test_case here, so no case is current. Both kinds of error line must
    // still be written, with empty quotes where the name would stand.
    formatter f;
    std::ostringstream out;
    write_entry(f, out, entry_at("t.cpp", 5, log_all_errors), unit_test_log_formatter::VARNO_UTL_ET_ERROR,
                "v");
    f.log_exception(out, log_checkpoint_data(), "x");
    EXPECT_EQ(out.str(), "t.cpp(5): error in \"\": v\n"
                         "unknown location(0): fatal error in \"\": x\n");
}

// The rules are: 0 shows no time, a whole multiple of 1000 is divided and shown as ms, and
// anything else is shown in full as mks. So 1000 gives 1ms but 1001 gives 1001mks, never a rounded
// 1ms. The largest row still fits an unsigned long of 32 bits, but not a signed one.
TEST(CompilerLogFormatter, TestingTimeRules)
{
    struct {
        unsigned long elapsed;
        char const* expected;
    } const cases[] = {
        {0, "Leaving test case \"t\"\n"},
        {1, "Leaving test case \"t\"; testing time: 1mks\n"},
        {999, "Leaving test case \"t\"; testing time: 999mks\n"},
        {1000, "Leaving test case \"t\"; testing time: 1ms\n"},
        {1001, "Leaving test case \"t\"; testing time: 1001mks\n"},
        {20000, "Leaving test case \"t\"; testing time: 20ms\n"},
        {4000000000ul, "Leaving test case \"t\"; testing time: 4000000ms\n"},
    };
    formatter f;
    test_case& t = new_case("t");
    for (auto const& c : cases) {
        // One case serves all the rows, but the stream is new for each, so that a row is compared
        // with its own line alone.
        std::ostringstream out;
        f.test_unit_finish(out, t, c.elapsed);
        EXPECT_EQ(out.str(), c.expected) << "elapsed " << c.elapsed;
    }
}

TEST(CompilerLogFormatter, BuildInformation)
{
    formatter f;
    std::ostringstream out;
    f.log_start(out, 2);
    f.log_build_info(out);

    // The values are those of this build (checked on their own below); everything else is fixed.
    auto text = [](const_string v) { return std::string(v.begin(), v.end()); };
    // The expected version has to be a string literal, because it is joined to its neighbours by
    // the compiler. The labels are padded to one width, so the colons line up.
    EXPECT_EQ(out.str(), "Running 2 test cases...\n"
                         "Platform: " +
                             text(build_info::platform()) +
                             "\n"
                             "Compiler: " +
                             text(build_info::compiler()) +
                             "\n"
                             "STL     : " +
                             text(build_info::standard_library()) +
                             "\n"
                             "Varno   : " VARNO_TEST_EXPECTED_VERSION "\n");
}

// This test is compiled by the compiler that built the library, against the same standard
// library, so it can tell what the build information must say.
TEST(CompilerLogFormatter, BuildInformationValuesNameThisBuild)
{
    auto text = [](const_string s) { return std::string(s.begin(), s.end()); };
#if defined(__linux__)
    EXPECT_EQ(text(build_info::platform()), "linux");
#endif
#if defined(__clang__)
    // Clang is asked about first because it defines __GNUC__ as well; with the branches swapped, a
    // Clang build would be expected to call itself GNU C++.
    EXPECT_EQ(text(build_info::compiler()), "Clang version " + std::to_string(__clang_major__) + "." +
                                                std::to_string(__clang_minor__) + "." +
                                                std::to_string(__clang_patchlevel__));
#elif defined(__GNUC__)
    EXPECT_EQ(text(build_info::compiler()), "GNU C++ version " + std::to_string(__GNUC__) + "." +
                                                std::to_string(__GNUC_MINOR__) + "." +
                                                std::to_string(__GNUC_PATCHLEVEL__));
#endif
#if defined(_LIBCPP_VERSION)
    // The library's number is expected as the macro gives it, not split into parts as the
    // compiler's is.
    EXPECT_EQ(text(build_info::standard_library()), "libc++ version " + std::to_string(_LIBCPP_VERSION));
#elif defined(__GLIBCXX__)
    EXPECT_EQ(text(build_info::standard_library()), "GNU libstdc++ version " + std::to_string(__GLIBCXX__));
#endif
}

// End of line is a newline and a flush; "Running ..." and the checkpoint's line break are
// newlines without one.
TEST(CompilerLogFormatter, EndOfLineFlushesAndANewlineDoesNot)
{
    struct {
        char const* name;
        std::function<void(formatter&, std::ostream&)> write;
        // How often the stream's buffer is synchronised during the whole operation, not per line:
        // log_build_info writes several lines and log_exception two, yet each is expected to flush
        // once.
        int flushes;
    } const cases[] = {
        {"log_start", [](formatter& f, std::ostream& out) { f.log_start(out, 3); }, 0},
        {"log_build_info", [](formatter& f, std::ostream& out) { f.log_build_info(out); }, 1},
        {"test_unit_start", [](formatter& f, std::ostream& out) { f.test_unit_start(out, new_case("a")); },
         1},
        {"test_unit_finish",
         [](formatter& f, std::ostream& out) { f.test_unit_finish(out, new_case("a"), 5); }, 1},
        {"test_unit_skipped",
         [](formatter& f, std::ostream& out) { f.test_unit_skipped(out, new_case("a")); }, 1},
        {"log_exception with checkpoint",
         [](formatter& f, std::ostream& out) { f.log_exception(out, checkpoint_at("t.cpp", 3, "cp"), "e"); },
         1},
        {"log_entry_start and value",
         [](formatter& f, std::ostream& out) {
             // The entry is left open on purpose. Its head and value must not flush; that is left
             // to log_entry_finish, which the next row checks alone.
             f.log_entry_start(out, entry_at("t.cpp", 1, log_all_errors),
                               unit_test_log_formatter::VARNO_UTL_ET_ERROR);
             f.log_entry_value(out, "v");
         },
         0},
        {"log_entry_finish", [](formatter& f, std::ostream& out) { f.log_entry_finish(out); }, 1},
    };
    for (auto const& c : cases) {
        formatter f;
        varno_test_support::flush_counting_buffer buf;
        // A plain std::ostream passes each flush on to the sync of its buffer, which is where the
        // flushes are counted.
        std::ostream out(&buf);
        run_in_test_case("t1", [&] { c.write(f, out); });
        EXPECT_EQ(buf.syncs, c.flushes) << c.name;
    }
}

// A derived format changes the location style alone, and every located line follows it.
class bracket_prefix_formatter : public formatter {
protected:
    // Stands in for the usual "file(line): ". It has to write its own closing blank, since the
    // word after it, such as "info", follows directly.
    void print_prefix(std::ostream& output, const_string file, std::size_t line) override
    {
        output << '[' << std::string(file.begin(), file.end()) << ':' << line << "] ";
    }
};

TEST(CompilerLogFormatter, EveryLocatedLineGoesThroughPrintPrefix)
{
    bracket_prefix_formatter f;
    std::ostringstream out;
    run_in_test_case("t1", [&] {
        write_entry(f, out, entry_at("t.cpp", 14, log_successful_tests),
                    unit_test_log_formatter::VARNO_UTL_ET_INFO, "i");
        write_entry(f, out, entry_at("t.cpp", 16, log_warnings),
                    unit_test_log_formatter::VARNO_UTL_ET_WARNING, "w");
        // A message has no location, so the changed style must not show on it: the expected line
        // is a bare "m".
        write_entry(f, out, entry_at("t.cpp", 17, log_messages),
                    unit_test_log_formatter::VARNO_UTL_ET_MESSAGE, "m");
        // Goes through print_prefix twice, once with "unknown location" and 0 and once with the
        // checkpoint's file and line.
        f.log_exception(out, checkpoint_at("t.cpp", 30, "cp"), "x");
    });
    EXPECT_EQ(out.str(), "[t.cpp:14] info: i\n"
                         "[t.cpp:16] warning in \"t1\": w\n"
                         "m\n"
                         "[unknown location:0] fatal error in \"t1\": x\n"
                         "[t.cpp:30] last checkpoint: cp\n");
}

} // namespace
