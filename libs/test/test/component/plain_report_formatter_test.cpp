// Component tests of the plain report format: exact text of confirmation, short and detailed
// reports over records of real runs.
#include <flush_counting_buffer.hpp>
#include <varno/test/output/plain_report_formatter.hpp>
#include <varno/test/results_reporter.hpp>

#include <results_tree.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

namespace {

namespace vut = varno::unit_test;
namespace rr = vut::results_reporter;
using results_tree::make_case;
using results_tree::run_collected;

// Each test runs a tree through the collector and compares the text that the global reporter
// writes about one of its units. `SetUp` points the reporter at `m_out` with the plain format,
// `report` returns one report at a time, and `TearDown` detaches the stream. A tree has to be run
// before it is reported, since the counts come from the collected results.
class PlainReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        rr::set_stream(m_out);
        rr::set_format(new vut::output::plain_report_formatter);
    }
    // The reporter outlives this stream: hand it back its usual one.
    void TearDown() override { rr::set_stream(std::cerr); }

    std::string report(vut::report_level level, vut::test_unit const& tu)
    {
        // Empties the stream so that the returned text is this report alone. Only the text is
        // reset; formatting state such as the fill character stays.
        m_out.str("");
        rr::make_report(level, tu.p_id);
        return m_out.str();
    }

    std::ostringstream m_out;
};

// The suite's lines are shared because the detailed report starts with the same block as the short
// one. The totals are sums over the cases: t1 passes 4 of 4 and t2 passes 2 of 3, which gives 6 of
// 7.
char const* const demo_suite_block = "Test suite \"demo\" failed with:\n"
                                     "  6 assertions out of 7 passed\n"
                                     "  1 assertion out of 7 failed\n"
                                     "  1 test case out of 2 passed\n"
                                     "  1 test case out of 2 failed\n"
                                     "\n";

TEST_F(PlainReport, DemoSuiteAtEachLevel)
{
    results_tree::demo_tree demo;
    run_collected(*demo.suite);

    EXPECT_EQ(report(vut::CONFIRMATION_REPORT, *demo.suite),
              "\n*** 1 failure detected in test suite \"demo\"\n");
    EXPECT_EQ(report(vut::SHORT_REPORT, *demo.suite), std::string("\n") + demo_suite_block);
    EXPECT_EQ(report(vut::DETAILED_REPORT, *demo.suite), std::string("\n") + demo_suite_block +
                                                             "  Test case \"t1\" passed with:\n"
                                                             "    4 assertions out of 4 passed\n"
                                                             "\n"
                                                             "  Test case \"t2\" failed with:\n"
                                                             "    2 assertions out of 3 passed\n"
                                                             "    1 assertion out of 3 failed\n"
                                                             "\n");
}

TEST_F(PlainReport, DemoSuiteWithAnExpectedFailurePasses)
{
    // One failure is expected in this tree, which covers the one in "t2". The assertion counts
    // stay as they are and the failure is still listed, but the case and the suite now pass, and
    // the confirmation reports no errors.
    results_tree::demo_tree demo(1);
    run_collected(*demo.suite);

    EXPECT_EQ(report(vut::CONFIRMATION_REPORT, *demo.suite), "\n*** No errors detected\n");
    EXPECT_EQ(report(vut::DETAILED_REPORT, *demo.suite), "\n"
                                                         "Test suite \"demo\" passed with:\n"
                                                         "  6 assertions out of 7 passed\n"
                                                         "  1 assertion out of 7 failed\n"
                                                         "  1 failure expected\n"
                                                         "  2 test cases out of 2 passed\n"
                                                         "\n"
                                                         "  Test case \"t1\" passed with:\n"
                                                         "    4 assertions out of 4 passed\n"
                                                         "\n"
                                                         "  Test case \"t2\" passed with:\n"
                                                         "    2 assertions out of 3 passed\n"
                                                         "    1 assertion out of 3 failed\n"
                                                         "    1 failure expected\n"
                                                         "\n");
}

TEST_F(PlainReport, DetailedReportShowsASkippedSuiteAsOneLineAndIndentsByDepth)
{
    results_tree::skipping_tree tree;
    run_collected(*tree.suite);

    // The suite totals add up from below: 1 of 2 in "failing" and 3 of 3 in "mid_case" make 4 of
    // 5. The two skipped cases belong to "inner", which is not opened up into its cases. Each
    // level of depth adds two spaces.
    EXPECT_EQ(report(vut::DETAILED_REPORT, *tree.suite), "\n"
                                                         "Test suite \"outer\" failed with:\n"
                                                         "  4 assertions out of 5 passed\n"
                                                         "  1 assertion out of 5 failed\n"
                                                         "  1 test case out of 4 passed\n"
                                                         "  1 test case out of 4 failed\n"
                                                         "  2 test cases out of 4 skipped\n"
                                                         "\n"
                                                         "  Test case \"failing\" failed with:\n"
                                                         "    1 assertion out of 2 passed\n"
                                                         "    1 assertion out of 2 failed\n"
                                                         "\n"
                                                         "  Test suite \"mid\" passed with:\n"
                                                         "    3 assertions out of 3 passed\n"
                                                         "    1 test case out of 1 passed\n"
                                                         "\n"
                                                         "    Test case \"mid_case\" passed with:\n"
                                                         "      3 assertions out of 3 passed\n"
                                                         "\n"
                                                         "  Test suite \"inner\" skipped\n");
    // Reported on its own, a skipped suite gets no indentation, and no blank line follows it as it
    // does after the other blocks.
    EXPECT_EQ(report(vut::SHORT_REPORT, *tree.inner), "\nTest suite \"inner\" skipped\n");
}

// One test case in a suite of its own, reported alone at the short level: the singular and
// plural forms, and expected failures written without a total.
TEST_F(PlainReport, CountLinesOfASingleCase)
{
    struct row {
        unsigned passes, failures;
        vut::counter_t expected;
        char const* block;
    };
    // A passed check at the finish of a case adds one to the passes. So {0, 0, 0} gives 1 of 1,
    // and {0, 3, 2} gives 1 passed and 3 failed out of 4. A count of zero gets no line, which is
    // why {0, 1, 2} shows no passed assertions.
    row const rows[] = {
        {0, 0, 0, "Test case \"c\" passed with:\n  1 assertion out of 1 passed\n\n"},
        {0, 1, 1,
         "Test case \"c\" passed with:\n  1 assertion out of 2 passed\n  1 assertion out of 2 failed\n"
         "  1 failure expected\n\n"},
        // Fewer failures than allowed: the finish check fails and is not counted.
        {0, 1, 2, "Test case \"c\" passed with:\n  1 assertion out of 1 failed\n  2 failures expected\n\n"},
        {0, 3, 2,
         "Test case \"c\" failed with:\n  1 assertion out of 4 passed\n  3 assertions out of 4 failed\n"
         "  2 failures expected\n\n"},
    };
    for (row const& r : rows) {
        vut::test_suite* s = new vut::test_suite("s");
        vut::test_case* c = make_case("c", r.passes, r.failures);
        // The number of expected failures is given when the case is added to its suite, so each
        // row builds a new suite.
        s->add(c, r.expected);
        run_collected(*s);
        // The case is reported instead of its suite, so the text has no suite block and no
        // indentation.
        EXPECT_EQ(report(vut::SHORT_REPORT, *c), std::string("\n") + r.block)
            << r.passes << " passes, " << r.failures << " failures, " << r.expected << " expected";
    }
}

TEST_F(PlainReport, AnAbortedCaseShowsItsOwnStatusWord)
{
    vut::test_suite* s = new vut::test_suite("s");
    vut::test_case* x = make_case("x", 1, 0, true);
    s->add(x);
    run_collected(*s);

    // Both assertions passed, the one in the body and the one at the finish, yet the case is
    // "aborted". The suite has no such word: it reads "failed" and counts the case among its
    // failed ones.
    EXPECT_EQ(report(vut::DETAILED_REPORT, *s), "\n"
                                                "Test suite \"s\" failed with:\n"
                                                "  2 assertions out of 2 passed\n"
                                                "  1 test case out of 1 failed\n"
                                                "\n"
                                                "  Test case \"x\" aborted with:\n"
                                                "    2 assertions out of 2 passed\n"
                                                "\n");
}

TEST_F(PlainReport, AUnitWithoutAnyCountHasAHeaderWithoutWith)
{
    vut::test_suite* empty = new vut::test_suite("empty");
    run_collected(*empty);

    // With nothing to list, the header ends after the status instead of "with:", but the blank
    // line after the block stays.
    EXPECT_EQ(report(vut::SHORT_REPORT, *empty), "\nTest suite \"empty\" passed\n\n");
}

TEST_F(PlainReport, ConfirmationLines)
{
    struct row {
        char const* what;
        // Builds a tree, and returns its root and the unit to report about.
        std::function<std::pair<vut::test_unit*, vut::test_unit*>()> build;
        char const* line;
    };
    using unit_pair = std::pair<vut::test_unit*, vut::test_unit*>;
    // Turns pointers to suites and cases into one pair of `test_unit` pointers, so every row
    // returns the same type.
    auto units = [](vut::test_unit* root, vut::test_unit* target) { return unit_pair(root, target); };
    auto suite_of = [](vut::test_case* c, vut::counter_t expected = 0) {
        vut::test_suite* s = new vut::test_suite("s");
        s->add(c, expected);
        return s;
    };
    row const rows[] = {
        {"passing case",
         [&] {
             vut::test_case* c = make_case("c", 2, 0);
             return units(suite_of(c), c);
         },
         "*** No errors detected\n"},
        {"more failures than expected",
         [&] {
             // Three failures against two expected: the line gives the full number of failures,
             // not the surplus, with the expected count in brackets.
             vut::test_case* c = make_case("c", 0, 3);
             return units(suite_of(c, 2), c);
         },
         "*** 3 failures detected (2 failures expected) in test case \"c\"\n"},
        {"one failure expected",
         [&] {
             vut::test_case* c = make_case("c", 0, 2);
             return units(suite_of(c, 1), c);
         },
         "*** 2 failures detected (1 failure expected) in test case \"c\"\n"},
        {"aborted case",
         [&] {
             // An aborted case has no failed assertion to count, so the line names no number and
             // points to the output. The next row expects the same wording for the suite around
             // such a case.
             vut::test_case* c = make_case("c", 1, 0, true);
             return units(suite_of(c), c);
         },
         "*** errors detected in test case \"c\"; see standard output for details\n"},
        {"suite of an aborted case",
         [&] {
             vut::test_suite* s = suite_of(make_case("c", 1, 0, true));
             return units(s, s);
         },
         "*** errors detected in test suite \"s\"; see standard output for details\n"},
        {"skipped case",
         [&] {
             vut::test_case* failing = make_case("failing", 0, 1);
             vut::test_case* c = make_case("c", 1, 0);
             // `failing` fails first, so `c` is skipped and never gets any counts of its own.
             c->depends_on(failing);
             vut::test_suite* s = suite_of(failing);
             s->add(c);
             return units(s, c);
         },
         "*** Test case skipped \n"},
        {"skipped suite",
         [&] {
             // `tree` goes out of scope when this lambda returns, while its units are run and
             // reported afterwards. They therefore have to outlive the helper object.
             results_tree::skipping_tree tree;
             return units(tree.suite, tree.inner);
         },
         "*** Test suite skipped \n"},
    };
    for (row const& r : rows) {
        std::pair<vut::test_unit*, vut::test_unit*> const units = r.build();
        run_collected(*units.first);
        // Compared character for character, including the space before the line break in the two
        // "skipped" lines.
        EXPECT_EQ(report(vut::CONFIRMATION_REPORT, *units.second), std::string("\n") + r.line) << r.what;
    }
}

// Quotes and angle brackets in a name are written unchanged, with no escaping. The suite is empty,
// so only its header line is left to compare.
TEST_F(PlainReport, NamesAreQuotedAsTheyAre)
{
    vut::test_suite* s = new vut::test_suite("a \"b\" <c>");
    run_collected(*s);

    EXPECT_EQ(report(vut::SHORT_REPORT, *s), "\nTest suite \"a \"b\" <c>\" passed\n\n");
}

// The indentation is made of spaces whatever fill character a test left on the stream.
TEST_F(PlainReport, IndentationIgnoresTheStreamFill)
{
    results_tree::demo_tree demo;
    run_collected(*demo.suite);
    // Taken with the default fill as the reference, from the same stream and the same results as
    // the second report.
    std::string const expected = report(vut::DETAILED_REPORT, *demo.suite);

    // The fill stays set because `report` clears only the text. Padding that relied on the
    // stream's own fill would come out as asterisks.
    m_out.fill('*');
    EXPECT_EQ(report(vut::DETAILED_REPORT, *demo.suite), expected);
}

TEST(PlainReportEnd, EveryReportIsFlushed)
{
    results_tree::demo_tree demo;
    run_collected(*demo.suite);

    // Counts how often the stream is synchronised. It is declared before `out`, which writes
    // through it, so it is destroyed after it.
    varno_test_support::flush_counting_buffer buf;
    std::ostream out(&buf);
    rr::set_stream(out);
    rr::set_format(new vut::output::plain_report_formatter);
    for (vut::report_level level : {vut::CONFIRMATION_REPORT, vut::SHORT_REPORT, vut::DETAILED_REPORT}) {
        // Reset for each level so that the expectation is one flush per report, neither none nor
        // one per line.
        buf.syncs = 0;
        rr::make_report(level, demo.suite->p_id);
        EXPECT_EQ(buf.syncs, 1) << "level " << level;
    }
    // This test has no fixture to restore the stream, and `out` and `buf` end with it. The
    // expectation in the loop does not stop the test on failure, so this line is still reached.
    rr::set_stream(std::cerr);
}

} // namespace
