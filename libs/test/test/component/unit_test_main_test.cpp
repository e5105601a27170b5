// Component tests of the framework's initialisation and of the library-supplied main: the
// arguments the user's init_unit_test_suite sees, the observers it wires, the exit codes and the
// internal-error lines. Every test runs in a child process, since both set up process-wide state
// once (parameters, observers, the master suite) and main writes to the standard streams.
#include <varno/test/detail/fast_pass.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/unit_test_suite.hpp>

#include "recording_observer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

// The library's main itself, under another name so that this program keeps GoogleTest's.
#define main varno_library_main
#include <varno/test/impl/unit_test_main.ipp>
#undef main

namespace vut = varno::unit_test;
namespace fw = varno::unit_test::framework;
using varno::test_support::recording_observer;

namespace {

// What the next call of init_unit_test_suite does.
std::function<vut::test_suite*(int, char**)> s_init;

} // namespace

vut::test_suite* init_unit_test_suite(int argc, char* argv[])
{
    return s_init(argc, argv);
}

namespace {

void nothing() {}

void failing()
{
    fw::assertion_result(false);
}

vut::test_suite* one_case_tree(void (*body)())
{
    vut::test_suite* master = new vut::test_suite("master");
    master->add(new vut::test_case("t", body));
    return master;
}

// Calls main with the given arguments (after the program name) and exits with its result.
[[noreturn]] void exit_with_main(std::vector<char const*> args)
{
    std::vector<char*> argv{const_cast<char*>("prog")};
    for (char const* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    std::exit(varno_library_main(int(argv.size()) - 1, argv.data()));
}

[[noreturn]] void exit_with(std::string const& problems)
{
    std::fputs(problems.c_str(), stderr);
    std::exit(problems.empty() ? 0 : 1);
}

// The standard error of main when the framework fails: one line, and nothing else.
std::string internal_error(std::string const& text)
{
    return "^Varno\\.Test internal framework error: " + text + "\n$";
}

} // namespace

// ************************************************************************** //
// framework::init

namespace {

void init_with_arguments()
{
    std::vector<std::string> seen;
    s_init = [&seen](int argc, char** argv) {
        for (int i = 0; i < argc; ++i)
            seen.push_back(argv[i]);
        seen.push_back(argv[argc] == nullptr ? "<null>" : "<not null>");
        return new vut::test_suite("master");
    };
    char* argv[] = {const_cast<char*>("prog"),        const_cast<char*>("--log_level=nothing"),
                    const_cast<char*>("own"),         const_cast<char*>("--report_level=no"),
                    const_cast<char*>("--log_level"), nullptr};
    fw::init(5, argv);
    exit_with(seen == std::vector<std::string>{"prog", "own", "--log_level", "<null>"}
                  ? ""
                  : "the user saw other arguments\n");
}

void init_then_run_the_master_suite()
{
    vut::test_suite* made = nullptr;
    s_init = [&made](int, char**) { return made = one_case_tree(&nothing); };
    char* argv[] = {const_cast<char*>("prog"), nullptr};
    fw::init(1, argv);

    std::string problems;
    if (&fw::master_test_suite() != made)
        problems += "the master suite is not the returned one\n";
    recording_observer observer;
    fw::register_observer(observer);
    fw::run();
    if (observer.texts().size() < 2 || observer.texts()[1] != "unit_start suite:master")
        problems += "run() did not run the master suite\n";
    exit_with(problems);
}

void init_with_a_null_tree()
{
    s_init = [](int, char**) { return nullptr; };
    char* argv[] = {const_cast<char*>("prog"), nullptr};
    std::string problems;
    try {
        fw::init(1, argv);
        problems += "no exception\n";
    } catch (std::logic_error const& e) {
        if (std::string(e.what()) != "Fail to initialize test suite")
            problems += std::string("wrong text: ") + e.what() + "\n";
    }
    // Only the library's observers are registered, so passes may be counted cheaply...
    if (vut::ut_detail::g_fast_pass.blockers & vut::ut_detail::fast_pass_state::foreign_observers)
        problems += "a foreign observer is registered\n";
    // ...and the collector is one of them: it records a run.
    vut::test_case* tc = new vut::test_case("t", &nothing);
    fw::run(tc);
    if (!vut::results_collector.results(tc->p_id).passed())
        problems += "the results collector is not registered\n";
    exit_with(problems);
}

void main_logging_an_expected_failure_warning()
{
    s_init = [](int, char**) {
        vut::test_suite* master = new vut::test_suite("master");
        master->add(new vut::test_case("t", &nothing), 1);
        return master;
    };
    // The log goes to standard output; send it to standard error, where it is matched.
    if (dup2(2, 1) < 0)
        std::exit(2);
    exit_with_main({"--log_level=test_suite", "--report_level=no"});
}

} // namespace

TEST(FrameworkInit, TheUserSeesTheArgumentsWithTheRecognisedOnesRemoved)
{
    EXPECT_EXIT(init_with_arguments(), ::testing::ExitedWithCode(0), "");
}

TEST(FrameworkInit, TheReturnedSuiteBecomesTheMasterSuite)
{
    EXPECT_EXIT(init_then_run_the_master_suite(), ::testing::ExitedWithCode(0), "");
}

TEST(FrameworkInit, ANullTreeFailsAfterTheLibrarysObserversAreRegistered)
{
    EXPECT_EXIT(init_with_a_null_tree(), ::testing::ExitedWithCode(0), "");
}

TEST(FrameworkInit, TheCollectorHearsEveryEventBeforeTheLog)
{
    // The collector's expected-failure warning, written while it handles the case's finish,
    // comes before the log's own line for that finish.
    EXPECT_EXIT(
        main_logging_an_expected_failure_warning(), ::testing::ExitedWithCode(0),
        "Entering test case \"t\"\n[^\n]*warning in \"t\": Test case has less failures then expected\n"
        "Leaving test case \"t\"");
}

// ************************************************************************** //
// main

namespace {

// Runs main on a tree from init_unit_test_suite, with the given arguments.
[[noreturn]] void main_with(std::function<vut::test_suite*(int, char**)> init,
                            std::vector<char const*> args = {})
{
    s_init = std::move(init);
    exit_with_main(std::move(args));
}

vut::test_suite* passing_tree(int, char**)
{
    return one_case_tree(&nothing);
}

vut::test_suite* failing_tree(int, char**)
{
    return one_case_tree(&failing);
}

vut::test_suite* throwing_tree(int, char**)
{
    return one_case_tree([] { throw std::runtime_error("boom"); });
}

} // namespace

TEST(UnitTestMain, APassingTreeExitsWithZero)
{
    EXPECT_EXIT(main_with(&passing_tree), ::testing::ExitedWithCode(0), "^\n\\*\\*\\* No errors detected\n$");
}

TEST(UnitTestMain, AFailingTreeExitsWithTheMasterSuitesResultCode)
{
    EXPECT_EXIT(main_with(&failing_tree), ::testing::ExitedWithCode(201),
                "\\*\\*\\* 1 failure detected in test suite \"master\"");
}

TEST(UnitTestMain, ACaseThatThrowsExitsWith200)
{
    EXPECT_EXIT(main_with(&throwing_tree, {"--log_level=nothing"}), ::testing::ExitedWithCode(200), "");
}

TEST(UnitTestMain, NoResultCodeExitsWithZeroAndStillReports)
{
    EXPECT_EXIT(main_with(&failing_tree, {"--result_code=no"}), ::testing::ExitedWithCode(0),
                "\\*\\*\\* 1 failure detected in test suite \"master\"");
}

TEST(UnitTestMain, FrameworkMisuseIsAnInternalErrorWithCode200)
{
    struct row {
        char const* what;
        std::function<vut::test_suite*(int, char**)> init;
        char const* text;
    };
    std::vector<row> const rows{
        {"null tree", [](int, char**) -> vut::test_suite* { return nullptr; },
         "Fail to initialize test suite"},
        {"a case registered twice",
         [](int, char**) -> vut::test_suite* {
             fw::register_test_unit(new vut::test_case("t", &nothing));
             return nullptr;
         },
         "Test case already registered"},
        {"a suite registered twice",
         [](int, char**) -> vut::test_suite* {
             vut::test_suite* ts = new vut::test_suite("s");
             fw::register_test_unit(ts);
             return ts;
         },
         "Test suite already registered"},
        {"a logic error of the user's",
         [](int, char**) -> vut::test_suite* { throw std::invalid_argument("bad tree"); }, "bad tree"},
        {"another exception of the user's", [](int, char**) -> vut::test_suite* { throw 7; },
         "unknown reason"},
    };
    for (row const& r : rows)
        EXPECT_EXIT(main_with(r.init), ::testing::ExitedWithCode(200), internal_error(r.text)) << r.what;
}

TEST(UnitTestMain, ARandomSeedThatDoesNotConvertIsAnUnknownReason)
{
    // The warning names the value that could not be read; the error line stays the same.
    EXPECT_EXIT(main_with(&passing_tree, {"--random=12x"}), ::testing::ExitedWithCode(200),
                "^Varno\\.Test warning: --random=12x: could not be read as an unsigned decimal number\n" +
                    internal_error("unknown reason").substr(1));
}
