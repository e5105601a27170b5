// Component tests of sections: which code each run of a body takes for every shape of sections,
// runs that stop (a failed requirement, an exception, a signal) and the paths after them, the
// counts of paths and assertions, the one-path filter, and the log's section lines.
#include <varno/test/unit_test.hpp>

#include <varno/test/results_collector.hpp>
#include <varno/test/unit_test_log.hpp>

#include "captured_log.hpp"
#include "runtime_params.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>

namespace vut = varno::unit_test;
namespace fw = varno::unit_test::framework;
using varno::test_support::set_runtime_params;
using varno_test_support::captured_log;

namespace {

// What the bodies ran: "[" at the start of each run, a section's name when it is entered, "]"
// when the body reaches its end.
std::string g_trace;

class SectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_trace.clear();
        fw::reset_observers();
        fw::register_observer(vut::results_collector);
        fw::register_observer(vut::unit_test_log);
        set_runtime_params();
    }
    void TearDown() override
    {
        fw::reset_observers();
        set_runtime_params();
    }

    // Runs `body` as a test case of its own and returns its results record.
    vut::test_results const& run(void (*body)())
    {
        auto* tc = new vut::test_case("sectioned", vut::callback0<>(body));
        fw::run(tc);
        return vut::results_collector.results(tc->p_id);
    }
};

void no_sections()
{
    g_trace += "[";
    VARNO_CHECK(true);
    g_trace += "]";
}

void flat()
{
    g_trace += "[";
    VARNO_SECTION("a")
    {
        g_trace += "a";
    }
    VARNO_SECTION("b")
    {
        g_trace += "b";
    }
    VARNO_SECTION("c")
    {
        g_trace += "c";
    }
    g_trace += "]";
}

void nested()
{
    g_trace += "[";
    VARNO_SECTION("a")
    {
        g_trace += "a";
        VARNO_SECTION("1")
        {
            g_trace += "1";
        }
        g_trace += "-";
        VARNO_SECTION("2")
        {
            g_trace += "2";
            VARNO_SECTION("x")
            {
                g_trace += "x";
            }
            VARNO_SECTION("y")
            {
                g_trace += "y";
            }
        }
    }
    VARNO_SECTION("b")
    {
        g_trace += "b";
    }
    g_trace += "]";
}

void rows()
{
    g_trace += "[";
    char const* const names[] = {"r0", "r1", "r2", "r3"};
    for (char const* name : names) {
        VARNO_SECTION(std::string(name))
        {
            g_trace += name;
        }
    }
    g_trace += "]";
}

// A helper with a section, called twice from one line: the second call finds the section done
// or a sibling taken, so each path runs once.
void helper_section(char const* name)
{
    VARNO_SECTION(name)
    {
        g_trace += name;
    }
}
void same_line_twice()
{
    g_trace += "[";
    helper_section("p");
    helper_section("q");
    g_trace += "]";
}

void requirement_fails_in_the_first()
{
    g_trace += "[";
    VARNO_SECTION("a")
    {
        g_trace += "a";
        VARNO_REQUIRE(false);
        g_trace += "!";
    }
    VARNO_SECTION("b")
    {
        g_trace += "b";
    }
    g_trace += "]";
}

void throws_inside_nested()
{
    g_trace += "[";
    VARNO_SECTION("a")
    {
        g_trace += "a";
        VARNO_SECTION("1")
        {
            g_trace += "1";
            throw std::runtime_error("boom");
        }
        VARNO_SECTION("2")
        {
            g_trace += "2";
        }
    }
    VARNO_SECTION("b")
    {
        g_trace += "b";
    }
    g_trace += "]";
}

void throws_in_the_only_child()
{
    g_trace += "[";
    VARNO_SECTION("a")
    {
        g_trace += "a";
        VARNO_SECTION("1")
        {
            g_trace += "1";
            throw std::runtime_error("boom");
        }
    }
    VARNO_SECTION("b")
    {
        g_trace += "b";
    }
    g_trace += "]";
}

void signal_in_the_first()
{
    g_trace += "[";
    VARNO_SECTION("a")
    {
        g_trace += "a";
        std::raise(SIGFPE);
    }
    VARNO_SECTION("b")
    {
        g_trace += "b";
    }
    g_trace += "]";
}

// The body catches what a section threw and goes on: the section is closed, the run continues.
void caught_inside_the_body()
{
    g_trace += "[";
    try {
        VARNO_SECTION("a")
        {
            g_trace += "a";
            throw 1;
        }
    } catch (int) {
        g_trace += "c";
    }
    VARNO_SECTION("b")
    {
        g_trace += "b";
    }
    g_trace += "]";
}

// A skip asked for on one path ends the whole case: no later path runs.
void skips_in_the_second()
{
    g_trace += "[";
    VARNO_SECTION("a")
    {
        g_trace += "a";
    }
    VARNO_SECTION("b")
    {
        g_trace += "b";
        VARNO_TEST_SKIP("not here");
    }
    VARNO_SECTION("c")
    {
        g_trace += "c";
    }
    g_trace += "]";
}

void fails_on_one_path()
{
    VARNO_SECTION("good")
    {
        VARNO_CHECK(true);
    }
    VARNO_SECTION("bad")
    {
        VARNO_CHECK(false);
    }
    VARNO_SECTION("worse")
    {
        VARNO_CHECK(false);
    }
    VARNO_CHECK(true);
}

} // namespace

TEST_F(SectionTest, EachRunTakesTheNextLeafPathInDeclarationOrder)
{
    struct row {
        char const* shape;
        void (*body)();
        char const* runs;
    };
    row const rows_of_shapes[] = {
        {"no sections", no_sections, "[]"},
        {"flat", flat, "[a][b][c]"},
        {"nested", nested, "[a1-][a-2x][a-2y][b]"},
        {"rows of a loop", rows, "[r0][r1][r2][r3]"},
        {"one line, two names", same_line_twice, "[p][q]"},
        {"a requirement fails", requirement_fails_in_the_first, "[a[b]"},
        {"a nested section throws", throws_inside_nested, "[a1[a2][b]"},
        {"the only child throws", throws_in_the_only_child, "[a1[a][b]"},
        {"a signal", signal_in_the_first, "[a[b]"},
        {"the body catches a section's exception", caught_inside_the_body, "[ac][b]"},
        {"a section skips the case", skips_in_the_second, "[a][b"},
    };
    for (row const& r : rows_of_shapes) {
        g_trace.clear();
        run(r.body);
        EXPECT_EQ(g_trace, r.runs) << r.shape;
    }
}

TEST_F(SectionTest, TheCaseCountsEveryRunsAssertionsAndItsPaths)
{
    vut::test_results const& tr = run(fails_on_one_path);
    // Three runs, each with its section's check and the one after the sections, plus the
    // collector's finish check.
    EXPECT_EQ(tr.p_assertions_passed.get(), 4ul + 1ul);
    EXPECT_EQ(tr.p_assertions_failed.get(), 2ul);
    EXPECT_EQ(tr.p_section_paths_passed.get(), 1ul);
    EXPECT_EQ(tr.p_section_paths_failed.get(), 2ul);
    EXPECT_FALSE(tr.passed());

    vut::test_results const& plain = run(no_sections);
    EXPECT_EQ(plain.p_section_paths_passed.get(), 0ul);
    EXPECT_EQ(plain.p_section_paths_failed.get(), 0ul);
    EXPECT_TRUE(plain.passed());
}

TEST_F(SectionTest, ARunThatOnlyLooksForMoreSectionsIsNoPath)
{
    // After "a/1" threw, the next run goes through "a" to find what follows "a/1": nothing. That
    // run is no path of its own; a/1 (failed) and b are.
    vut::test_results const& tr = run(throws_in_the_only_child);
    EXPECT_EQ(tr.p_section_paths_passed.get(), 1ul);
    EXPECT_EQ(tr.p_section_paths_failed.get(), 1ul);

    // After "a/1" threw, the next run finds "a/2" in "a": a path like any.
    vut::test_results const& other = run(throws_inside_nested);
    EXPECT_EQ(other.p_section_paths_passed.get(), 2ul);
    EXPECT_EQ(other.p_section_paths_failed.get(), 1ul);
}

TEST_F(SectionTest, EveryFailureAndCaughtErrorNamesItsSections)
{
    captured_log log(vut::log_all_errors);
    run(throws_inside_nested);
    run(fails_on_one_path);
    std::string const text = log.text();
    // A caught error: each section of its run, outermost first, on a line of its own.
    std::string::size_type const fault = text.find("std::runtime_error: boom\n");
    ASSERT_NE(fault, std::string::npos) << text;
    std::string::size_type const outer = text.find("): context: section \"a\"\n", fault);
    std::string::size_type const inner = text.find("): context: section \"1\"\n", fault);
    EXPECT_NE(outer, std::string::npos) << text;
    EXPECT_NE(inner, std::string::npos) << text;
    EXPECT_LT(outer, inner) << text;
    // A failed check: the sections it is in, and no others.
    EXPECT_NE(text.find("): context: section \"bad\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("): context: section \"worse\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("section \"good\""), std::string::npos) << text;
}

TEST_F(SectionTest, TheLogShowsEverySectionEnteredAndLeftOnEachRun)
{
    captured_log log(vut::log_test_suites);
    run(signal_in_the_first);
    std::string const text = log.text();
    std::string::size_type const fault = text.find("signal: SIGFPE");
    ASSERT_NE(fault, std::string::npos) << text;
    // The fault is shown inside its section, which is left after it, before the next path.
    EXPECT_LT(text.find("Entering section \"a\"\n"), fault) << text;
    EXPECT_GT(text.find("Leaving section \"a\"\n"), fault) << text;
    EXPECT_GT(text.find("Entering section \"b\"\n"), text.find("Leaving section \"a\"\n")) << text;
    EXPECT_NE(text.find("Leaving section \"b\"\n"), std::string::npos) << text;
}

TEST_F(SectionTest, AFilterRunsOnlyThePathsUnderTheGivenSections)
{
    struct row {
        char const* filter;
        void (*body)();
        char const* runs;
    };
    row const filters[] = {
        {"--run_section=a", nested, "[a1-][a-2x][a-2y]"},
        {"--run_section=a/2", nested, "[a-2x][a-2y]"},
        {"--run_section=a/2/y", nested, "[a-2y]"},
        {"--run_section=r2", rows, "[r2]"},
    };
    for (row const& r : filters) {
        g_trace.clear();
        set_runtime_params({r.filter});
        vut::test_results const& tr = run(r.body);
        EXPECT_EQ(g_trace, r.runs) << r.filter;
        EXPECT_EQ(tr.p_assertions_failed.get(), 0ul) << r.filter;
    }
}

TEST_F(SectionTest, AFilterThatMatchesNoPathFailsTheCase)
{
    captured_log log(vut::log_all_errors);
    for (void (*body)() : {nested, no_sections}) {
        set_runtime_params({"--run_section=a/3"});
        vut::test_results const& tr = run(body);
        EXPECT_EQ(tr.p_assertions_failed.get(), 1ul);
        EXPECT_FALSE(tr.passed());
    }
    EXPECT_NE(log.text().find("error in \"sectioned\": no section path matches \"a/3\""), std::string::npos)
        << log.text();
}

TEST(SectionOutsideATestCase, RunsItsBlockOnceAndNamesNoPath)
{
    int entered = 0;
    VARNO_SECTION("alone")
    {
        ++entered;
        EXPECT_TRUE(vut::current_section_depth() == 0u);
    }
    EXPECT_EQ(entered, 1);
}
