// Component tests of the progress bar and of the progress monitor that moves it: exact output for
// several run sizes, skipped suites, a stream change, and the completion of an aborted run.
#include <varno/progress.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/progress_monitor.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

namespace vut = varno::unit_test;

std::string const s_scale = "0%   10   20   30   40   50   60   70   80   90   100%\n";
std::string const s_ruler = "|----|----|----|----|----|----|----|----|----|----|\n";
// What a bar drawn by the progress monitor shows before any test case has run.
std::string const s_header = "\n" + s_scale + s_ruler;

std::string stars(std::size_t n)
{
    return std::string(n, '*');
}

// ---------------------------------------------------------------------------------------------
// The bar on its own

struct bar_row {
    unsigned long expected_count;
    std::vector<unsigned long> increments;
    std::vector<std::string> written; // what each increment writes
};

bar_row const s_bar_rows[] = {
    // The worked example: 12, 13, 12, then 13 and the 51st star with the end of line.
    {4, {1, 1, 1, 1}, {stars(12), stars(13), stars(12), stars(14) + "\n"}},
    // A single case writes 50 stars, the 51st and the end of line at once.
    {1, {1}, {stars(51) + "\n"}},
    // A call that reaches the next tic writes at least one star; one below it writes none.
    {100, {1, 1, 1}, {stars(1), stars(1), ""}},
    // Three cases skipped at once move the bar like three finished ones.
    {4, {1, 3}, {stars(12), stars(39) + "\n"}},
    // Passing the expected count without equalling it: more than 51 stars, no end of line.
    {4, {3, 3}, {stars(37), stars(38)}},
};

TEST(ProgressDisplay, WritesTheStarsEachIncrementEarns)
{
    for (bar_row const& r : s_bar_rows) {
        SCOPED_TRACE("expected count " + std::to_string(r.expected_count));
        std::ostringstream os;
        varno::progress_display bar(r.expected_count, os, "\n", "", "");
        ASSERT_EQ(s_header, os.str());

        unsigned long count = 0;
        for (std::size_t i = 0; i < r.increments.size(); ++i) {
            os.str("");
            count += r.increments[i];
            EXPECT_EQ(count, bar += r.increments[i]);
            EXPECT_EQ(r.written[i], os.str()) << "after increment " << i;
        }
        EXPECT_EQ(count, bar.count());
    }
}

TEST(ProgressDisplay, HundredCasesEndWithExactlyFiftyOneStars)
{
    std::ostringstream os;
    varno::progress_display bar(100, os, "\n", "", "");
    for (unsigned long i = 1; i <= 100; ++i) {
        EXPECT_EQ(i, ++bar);
        if (i < 100) {
            EXPECT_EQ(std::string::npos, os.str().find('\n', s_header.size())) << "ended early at " << i;
        }
    }
    EXPECT_EQ(s_header + stars(51) + "\n", os.str());
}

TEST(ProgressDisplay, NoWorkDrawsOnlyTheScaleAndRuler)
{
    std::ostringstream os;
    varno::progress_display bar(0, os, "\n", "", "");
    EXPECT_EQ(s_header, os.str());
    EXPECT_EQ(1u, bar.expected_count());
    EXPECT_EQ(0u, bar.count());
}

TEST(ProgressDisplay, PlacesItsThreeTextsAndRestartsBelowTheOldBar)
{
    std::ostringstream os;
    varno::progress_display bar(2, os, "<s1>", "<s2>", "<s3>");
    EXPECT_EQ("<s1>" + s_scale + "<s2>" + s_ruler + "<s3>", os.str());

    ++bar;
    os.str("");
    bar.restart(1);
    EXPECT_EQ("<s1>" + s_scale + "<s2>" + s_ruler + "<s3>", os.str());
    EXPECT_EQ(0u, bar.count());
    EXPECT_EQ(1u, bar.expected_count());
    ++bar;
    EXPECT_EQ("<s1>" + s_scale + "<s2>" + s_ruler + "<s3>" + stars(51) + "\n", os.str());
}

// ---------------------------------------------------------------------------------------------
// The observer, called the way the run loop calls it

void nothing() {}

vut::test_case* make_case(char const* name)
{
    return new vut::test_case(name, &nothing);
}

class ProgressMonitor : public ::testing::Test {
protected:
    void SetUp() override { vut::progress_monitor.set_stream(m_out); }
    // Later bars go to a stream that outlives every test, never to a dead one.
    void TearDown() override
    {
        static std::ostringstream s_sink;
        vut::progress_monitor.set_stream(s_sink);
    }

    std::ostringstream m_out;
};

TEST_F(ProgressMonitor, FourCasesFillTheBarAndSuitesDoNotMoveIt)
{
    vut::test_suite* const suite = new vut::test_suite("four");
    std::vector<vut::test_case*> cases;
    for (char const* name : {"c1", "c2", "c3", "c4"}) {
        cases.push_back(make_case(name));
        suite->add(cases.back());
    }

    vut::progress_monitor.test_start(4);
    EXPECT_EQ(s_header, m_out.str());
    vut::progress_monitor.test_unit_start(*suite);
    for (vut::test_case* tc : cases) {
        vut::progress_monitor.test_unit_start(*tc);
        vut::progress_monitor.assertion_result(true);
        vut::progress_monitor.test_unit_finish(*tc, 1000);
    }
    EXPECT_EQ(s_header + stars(51) + "\n", m_out.str());
    vut::progress_monitor.test_unit_finish(*suite, 0);
    vut::progress_monitor.test_finish();
    EXPECT_EQ(s_header + stars(51) + "\n", m_out.str());
}

TEST_F(ProgressMonitor, OneCaseAndNoCase)
{
    vut::test_case* const only = make_case("only");
    vut::progress_monitor.test_start(1);
    vut::progress_monitor.test_unit_finish(*only, 0);
    EXPECT_EQ(s_header + stars(51) + "\n", m_out.str());

    std::ostringstream empty_run;
    vut::progress_monitor.set_stream(empty_run);
    vut::progress_monitor.test_start(0);
    vut::progress_monitor.test_finish();
    EXPECT_EQ(s_header, empty_run.str());
}

TEST_F(ProgressMonitor, SkippedSuiteOfThreeAdvancesByThreeAndASkippedCaseByOne)
{
    vut::test_suite* const skipped = new vut::test_suite("skipped");
    for (char const* name : {"s1", "s2", "s3"})
        skipped->add(make_case(name));
    vut::test_suite* const empty = new vut::test_suite("empty");
    vut::test_case* const first = make_case("first");
    vut::test_case* const last = make_case("last");

    vut::progress_monitor.test_start(5);
    vut::progress_monitor.test_unit_finish(*first, 0);
    EXPECT_EQ(s_header + stars(10), m_out.str());
    vut::progress_monitor.test_unit_skipped(*skipped);
    EXPECT_EQ(s_header + stars(40), m_out.str());
    vut::progress_monitor.test_unit_skipped(*empty); // holds no test case: no star
    EXPECT_EQ(s_header + stars(40), m_out.str());
    vut::progress_monitor.test_unit_skipped(*last);
    EXPECT_EQ(s_header + stars(51) + "\n", m_out.str());
}

TEST_F(ProgressMonitor, AbortedRunCompletesTheBarOnceAndWritesNothingAfter)
{
    vut::test_case* const passed = make_case("passed");
    vut::test_case* const crashed = make_case("crashed");

    vut::progress_monitor.test_start(4);
    vut::progress_monitor.test_unit_finish(*passed, 0);
    vut::progress_monitor.test_aborted();
    EXPECT_EQ(s_header + stars(51) + "\n", m_out.str());

    // The run loop still reports the crashed case's finish, then the enclosing suites'.
    vut::progress_monitor.test_unit_finish(*crashed, 0);
    vut::progress_monitor.test_aborted();
    vut::progress_monitor.test_finish();
    EXPECT_EQ(s_header + stars(51) + "\n", m_out.str());
}

TEST_F(ProgressMonitor, AbortAfterTheBarEndedWritesNothing)
{
    vut::test_case* const only = make_case("only");
    vut::progress_monitor.test_start(1);
    vut::progress_monitor.test_unit_finish(*only, 0);
    vut::progress_monitor.test_aborted();
    EXPECT_EQ(s_header + stars(51) + "\n", m_out.str());
}

TEST_F(ProgressMonitor, ABarKeepsItsStreamAndTheNextBarTakesTheNewOne)
{
    vut::test_case* const tc = make_case("tc");
    vut::progress_monitor.test_start(2);
    std::ostringstream next;
    vut::progress_monitor.set_stream(next);
    vut::progress_monitor.test_unit_finish(*tc, 0);
    EXPECT_EQ(s_header + stars(25), m_out.str());
    EXPECT_EQ("", next.str());

    vut::progress_monitor.test_start(1);
    EXPECT_EQ(s_header, next.str());
    EXPECT_EQ(s_header + stars(25), m_out.str());
}

// ---------------------------------------------------------------------------------------------
// A real run, with the results collector deciding the dependencies

void fails()
{
    vut::framework::assertion_result(false);
}
void stops_the_run()
{
    throw varno::execution_exception(varno::execution_exception::user_fatal_error, "stop");
}

void run_observed(vut::test_unit const& root)
{
    vut::framework::reset_observers();
    vut::framework::register_observer(vut::results_collector);
    vut::framework::register_observer(vut::progress_monitor);
    vut::framework::run(root.p_id);
    vut::framework::reset_observers();
}

TEST_F(ProgressMonitor, RunWithASkippedSuiteFillsTheBar)
{
    vut::test_suite* const root = new vut::test_suite("root");
    vut::test_case* const failing = new vut::test_case("failing", &fails);
    vut::test_suite* const dependent = new vut::test_suite("dependent");
    for (char const* name : {"d1", "d2", "d3"})
        dependent->add(make_case(name));
    dependent->depends_on(failing);
    root->add(failing);
    root->add(dependent);
    root->add(make_case("after"));

    run_observed(*root);
    EXPECT_EQ(s_header + stars(51) + "\n", m_out.str());
}

TEST_F(ProgressMonitor, RunStoppedByACriticalErrorEndsTheBarLine)
{
    vut::test_suite* const root = new vut::test_suite("root");
    root->add(make_case("before"));
    root->add(new vut::test_case("stops", &stops_the_run));
    root->add(make_case("never"));
    root->add(make_case("never_either"));

    run_observed(*root);
    EXPECT_EQ(s_header + stars(51) + "\n", m_out.str());
}

} // namespace
