// Component tests of the runtime parameters: one table of (arguments, environment, expected
// getters and remaining arguments) rows, run through runtime_config::init each in a clean
// environment.
#include <runtime_params.hpp>

#include <varno/test/detail/runtime_parameter_table.hpp>
#include <varno/test/unit_test_parameters.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sched.h>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace varno::unit_test;
namespace rc = varno::unit_test::runtime_config;

namespace ut = varno::unit_test::ut_detail;

// Every variable a run may read: the table's, and Bazel's that stand in for some of them.
std::vector<std::string> all_variables()
{
    std::vector<std::string> names{"TESTBRIDGE_TEST_ONLY", "XML_OUTPUT_FILE", "TEST_TOTAL_SHARDS",
                                   "TEST_SHARD_INDEX", "TEST_SHARD_STATUS_FILE"};
    // A row may have a null variable, meaning it has no counterpart in the environment. Skipping
    // it matters because building a std::string from a null pointer is undefined.
    for (ut::parameter_row const& row : ut::runtime_parameter_rows())
        if (row.variable)
            names.push_back(row.variable);
    return names;
}
// Built once, before the tests run, and shared by SetUp, TearDown and clear_environment. A name
// missing from it would keep whatever the calling shell had set, and a row that expects the
// default would then depend on the machine it runs on.
std::vector<std::string> const s_variables = all_variables();

// Every getter's value at once, so that a row also shows that nothing else changed.
struct parameters {
    // The initialisers here are the values expected when nothing is given, and expect starts from
    // them. If a default changes in the library, it has to change here as well, or nearly all rows
    // fail together.
    log_level log = invalid_log_level;
    bool no_result_code = false;
    report_level report = INV_REPORT_LEVEL;
    std::string tests_to_run;
    bool save_pattern = false;
    bool build_info = false;
    bool show_progress = false;
    bool catch_sys_errors = true;
    output_format report_format = CLF;
    output_format log_format = CLF;
    long memory_leak = 1;
    int seed = 0;
    // Neither operator== nor the printer looks at this, and read() leaves it false. It is a switch
    // for the table loop, not a value a getter returns.
    bool fails = false; // init throws bad_lexical_cast

    // Takes a snapshot of the getters as they stand after the last init. Call it while the
    // arguments and environment that init saw still exist, because the run_test text is a view
    // into one of them.
    static parameters read()
    {
        parameters p;
        p.log = rc::log_level();
        p.no_result_code = rc::no_result_code();
        p.report = rc::report_level();
        // Copied by pointer and length, since the view does not have to end where its source
        // string ends. The snapshot owns its text from here on and can be compared or printed
        // later.
        p.tests_to_run.assign(rc::test_to_run().begin(), rc::test_to_run().size());
        p.save_pattern = rc::save_pattern();
        p.build_info = rc::show_build_info();
        p.show_progress = rc::show_progress();
        p.catch_sys_errors = rc::catch_sys_errors();
        p.report_format = rc::report_format();
        p.log_format = rc::log_format();
        p.memory_leak = rc::detect_memory_leak();
        p.seed = rc::random_seed();
        return p;
    }

    // A new field has to be added here as well as in read() and the printer. If it is forgotten
    // here, rows go on passing while the value goes unchecked.
    bool operator==(parameters const& o) const
    {
        return log == o.log && no_result_code == o.no_result_code && report == o.report &&
               tests_to_run == o.tests_to_run && save_pattern == o.save_pattern &&
               build_info == o.build_info && show_progress == o.show_progress &&
               catch_sys_errors == o.catch_sys_errors && report_format == o.report_format &&
               log_format == o.log_format && memory_leak == o.memory_leak && seed == o.seed;
    }
};

// GoogleTest picks this up to print both sides of a failed comparison, so a failing row shows all
// the values together and not just the one that differs.
std::ostream& operator<<(std::ostream& os, parameters const& p)
{
    return os << "{log " << p.log << ", no_result_code " << p.no_result_code << ", report " << p.report
              << ", run_test \"" << p.tests_to_run << "\", save_pattern " << p.save_pattern << ", build_info "
              << p.build_info << ", show_progress " << p.show_progress << ", catch_sys_errors "
              << p.catch_sys_errors << ", report_format " << p.report_format << ", log_format "
              << p.log_format << ", memory_leak " << p.memory_leak << ", seed " << p.seed << "}";
}

// Builds the expected values of a row from the defaults.
struct expect {
    // Starts as the defaults, so a row names only what it changes. The whole of it is compared,
    // which makes an unexpected side effect on another parameter fail the row too.
    parameters p;
    // Assignment binds tighter than the comma, so the setter stores first and then returns *this
    // for chaining. In a row such as expect().log(XML_level_value) style chains, the reference
    // points into a temporary, which is fine because the row copies it before the full expression
    // ends.
    expect& log(log_level v) { return p.log = v, *this; }
    expect& no_result_code() { return p.no_result_code = true, *this; }
    expect& report(report_level v) { return p.report = v, *this; }
    expect& run_test(std::string v) { return p.tests_to_run = std::move(v), *this; }
    expect& save_pattern() { return p.save_pattern = true, *this; }
    expect& build_info() { return p.build_info = true, *this; }
    expect& show_progress() { return p.show_progress = true, *this; }
    expect& no_catch_sys_errors() { return p.catch_sys_errors = false, *this; }
    expect& report_format(output_format v) { return p.report_format = v, *this; }
    expect& log_format(output_format v) { return p.log_format = v, *this; }
    // Takes the outcome of unchecked digit arithmetic. "12x" gives 12 * 10 + ('x' - '0') = 120 +
    // 72 = 192, and a lone "-" gives 0. Twenty nines are 10^20 - 1, which modulo 2^64 leaves
    // 7766279631452241919; that is below 2^63, so it stays positive as a long.
    expect& memory_leak(long v) { return p.memory_leak = v, *this; }
    // Signed, while the text is read as unsigned 32-bit. A seed above 2147483647 therefore shows
    // up negative: 3000000000 - 4294967296 = -1294967296, and 4294967295 becomes -1. One more,
    // 4294967296, no longer fits and is an error instead.
    expect& seed(int v) { return p.seed = v, *this; }
    // Marks a row for which init has to throw. The loop goes on to the next row after checking the
    // exception, so other expected values and the remaining arguments of such a row are not looked
    // at.
    expect& fails() { return p.fails = true, *this; }
};

using environment = std::vector<std::pair<char const*, char const*>>;
using arguments = std::vector<std::string>;

// One case of the table. The first argument stands for the program name and is not examined as an
// option, so a row needs at least that one entry, and it comes back in the remaining arguments.
struct row {
    char const* what;
    arguments args;      // argv[0] onwards
    environment env;     // variables set for the row; all others are unset
    arguments remaining; // argv after init
    expect expected;
};

// Each row reads all thirteen parameters; the defaults stand for "absent".
row const s_rows[] = {
    {"nothing given", {"t"}, {}, {"t"}, expect()},

    // Flags: compared exactly, with case.
    {"result code on the command line", {"t", "--result_code=no"}, {}, {"t"}, expect().no_result_code()},
    {"result code in the environment",
     {"t"},
     {{"VARNO_TEST_RESULT_CODE", "no"}},
     {"t"},
     expect().no_result_code()},
    {"result code other text",
     {"t", "--result_code=NO"},
     {{"VARNO_TEST_RESULT_CODE", "no"}},
     {"t"},
     expect()},
    {"result code empty", {"t", "--result_code="}, {}, {"t"}, expect()},
    {"save pattern on the command line", {"t", "--save_pattern=yes"}, {}, {"t"}, expect().save_pattern()},
    {"save pattern in the environment",
     {"t"},
     {{"VARNO_TEST_SAVE_PATTERN", "yes"}},
     {"t"},
     expect().save_pattern()},
    {"save pattern other text", {"t", "--save_pattern=Yes"}, {}, {"t"}, expect()},
    {"build info on the command line", {"t", "--build_info=yes"}, {}, {"t"}, expect().build_info()},
    {"build info in the environment",
     {"t"},
     {{"VARNO_TEST_BUILD_INFO", "yes"}},
     {"t"},
     expect().build_info()},
    {"build info empty", {"t"}, {{"VARNO_TEST_BUILD_INFO", ""}}, {"t"}, expect()},
    {"progress on the command line", {"t", "--show_progress=yes"}, {}, {"t"}, expect().show_progress()},
    {"progress in the environment",
     {"t"},
     {{"VARNO_TEST_SHOW_PROGRESS", "yes"}},
     {"t"},
     expect().show_progress()},
    {"progress in upper case", {"t", "--show_progress=YES"}, {}, {"t"}, expect()},
    {"system errors on the command line",
     {"t", "--catch_system_errors=no"},
     {},
     {"t"},
     expect().no_catch_sys_errors()},
    {"system errors in the environment",
     {"t"},
     {{"VARNO_TEST_CATCH_SYSTEM_ERRORS", "no"}},
     {"t"},
     expect().no_catch_sys_errors()},
    {"system errors other text", {"t", "--catch_system_errors=No"}, {}, {"t"}, expect()},
    {"system errors empty",
     {"t", "--catch_system_errors="},
     {{"VARNO_TEST_CATCH_SYSTEM_ERRORS", "no"}},
     {"t"},
     expect()},

    // The test to run: the text unchanged.
    {"run test on the command line",
     {"t", "--run_test=suite/Case 1"},
     {},
     {"t"},
     expect().run_test("suite/Case 1")},
    {"run test in the environment", {"t"}, {{"VARNO_TESTS_TO_RUN", "a/b"}}, {"t"}, expect().run_test("a/b")},
    {"run test value holding '='", {"t", "--run_test==x="}, {}, {"t"}, expect().run_test("=x=")},
    {"run test empty hides the environment",
     {"t", "--run_test="},
     {{"VARNO_TESTS_TO_RUN", "a/b"}},
     {"t"},
     expect()},

    // The random seed: a whole unsigned decimal number.
    {"seed on the command line", {"t", "--random=5"}, {}, {"t"}, expect().seed(5)},
    {"seed in the environment", {"t"}, {{"VARNO_TEST_RANDOM", "7"}}, {"t"}, expect().seed(7)},
    {"seed 1 asks for a time-based seed", {"t", "--random=1"}, {}, {"t"}, expect().seed(1)},
    {"seed empty hides the environment", {"t", "--random="}, {{"VARNO_TEST_RANDOM", "9"}}, {"t"}, expect()},
    {"seed empty in the environment", {"t"}, {{"VARNO_TEST_RANDOM", ""}}, {"t"}, expect()},
    {"seed largest unsigned seen signed", {"t", "--random=4294967295"}, {}, {"t"}, expect().seed(-1)},
    {"seed above the largest int seen signed",
     {"t", "--random=3000000000"},
     {},
     {"t"},
     expect().seed(-1294967296)},
    {"seed with a trailing letter", {"t", "--random=12a"}, {}, {"t"}, expect().fails()},
    {"seed with a leading blank", {"t", "--random= 12"}, {}, {"t"}, expect().fails()},
    {"seed with a trailing blank", {"t"}, {{"VARNO_TEST_RANDOM", "12 "}}, {"t"}, expect().fails()},
    {"seed not a number", {"t"}, {{"VARNO_TEST_RANDOM", "x"}}, {"t"}, expect().fails()},
    {"seed beyond unsigned", {"t", "--random=4294967296"}, {}, {"t"}, expect().fails()},

    // Log levels, in any case.
    {"log level all", {"t", "--log_level=aLl"}, {}, {"t"}, expect().log(log_successful_tests)},
    {"log level ALL", {"t", "--log_level=ALL"}, {}, {"t"}, expect().log(log_successful_tests)},
    {"log level success", {"t", "--log_level=Success"}, {}, {"t"}, expect().log(log_successful_tests)},
    {"log level test_suite", {"t", "--log_level=TEST_suite"}, {}, {"t"}, expect().log(log_test_suites)},
    {"log level message", {"t"}, {{"VARNO_TEST_LOG_LEVEL", "messagE"}}, {"t"}, expect().log(log_messages)},
    {"log level warning", {"t", "--log_level=WARNING"}, {}, {"t"}, expect().log(log_warnings)},
    {"log level error", {"t", "--log_level=error"}, {}, {"t"}, expect().log(log_all_errors)},
    {"log level cpp_exception",
     {"t", "--log_level=Cpp_Exception"},
     {},
     {"t"},
     expect().log(log_cpp_exception_errors)},
    {"log level system_error", {"t", "--log_level=system_ERROR"}, {}, {"t"}, expect().log(log_system_errors)},
    {"log level fatal_error", {"t", "--log_level=Fatal_error"}, {}, {"t"}, expect().log(log_fatal_errors)},
    {"log level nothing", {"t", "--log_level=NOTHING"}, {}, {"t"}, expect().log(log_nothing)},
    {"log level unknown", {"t", "--log_level=verbose"}, {}, {"t"}, expect()},
    {"log level prefix of a name", {"t", "--log_level=erro"}, {}, {"t"}, expect()},
    {"log level command line over environment",
     {"t", "--log_level=error"},
     {{"VARNO_TEST_LOG_LEVEL", "message"}},
     {"t"},
     expect().log(log_all_errors)},
    {"log level empty hides the environment",
     {"t", "--log_level="},
     {{"VARNO_TEST_LOG_LEVEL", "message"}},
     {"t"},
     expect()},

    // Report levels, in any case.
    {"report level confirm",
     {"t", "--report_level=CONFIRM"},
     {},
     {"t"},
     expect().report(CONFIRMATION_REPORT)},
    {"report level short",
     {"t"},
     {{"VARNO_TEST_REPORT_LEVEL", "Short"}},
     {"t"},
     expect().report(SHORT_REPORT)},
    {"report level detailed", {"t", "--report_level=deTailed"}, {}, {"t"}, expect().report(DETAILED_REPORT)},
    {"report level no", {"t", "--report_level=No"}, {}, {"t"}, expect().report(NO_REPORT)},
    {"report level unknown", {"t", "--report_level=long"}, {}, {"t"}, expect()},

    // Formats, in any case; the output format overrides both separate ones when given.
    {"report format xml", {"t", "--report_format=xml"}, {}, {"t"}, expect().report_format(XML)},
    {"report format in the environment",
     {"t"},
     {{"VARNO_TEST_REPORT_FORMAT", "Xml"}},
     {"t"},
     expect().report_format(XML)},
    {"log format xml", {"t", "--log_format=xMl"}, {}, {"t"}, expect().log_format(XML)},
    {"log format in the environment",
     {"t"},
     {{"VARNO_TEST_LOG_FORMAT", "XML"}},
     {"t"},
     expect().log_format(XML)},
    {"log format hrf", {"t", "--log_format=hrf"}, {{"VARNO_TEST_LOG_FORMAT", "XML"}}, {"t"}, expect()},
    {"log format clf", {"t", "--log_format=Clf"}, {}, {"t"}, expect()},
    {"log format unknown", {"t", "--log_format=json"}, {}, {"t"}, expect()},
    {"output format over the separate ones",
     {"t", "--output_format=XML", "--log_format=CLF"},
     {},
     {"t"},
     expect().log_format(XML).report_format(XML)},
    {"output format in the environment",
     {"t"},
     {{"VARNO_TEST_OUTPUT_FORMAT", "xml"}},
     {"t"},
     expect().log_format(XML).report_format(XML)},
    {"output format clf resets both",
     {"t", "--output_format=clf"},
     {{"VARNO_TEST_LOG_FORMAT", "XML"}, {"VARNO_TEST_REPORT_FORMAT", "XML"}},
     {"t"},
     expect()},
    {"output format empty leaves them alone",
     {"t", "--output_format=", "--log_format=XML"},
     {{"VARNO_TEST_OUTPUT_FORMAT", "CLF"}},
     {"t"},
     expect().log_format(XML)},

    // Memory leaks: digit arithmetic with an optional minus sign.
    {"memory leak on the command line", {"t", "--detect_memory_leak=5"}, {}, {"t"}, expect().memory_leak(5)},
    {"memory leak negative", {"t", "--detect_memory_leak=-5"}, {}, {"t"}, expect().memory_leak(-5)},
    {"memory leak in the environment",
     {"t"},
     {{"VARNO_TEST_DETECT_MEMORY_LEAK", "0"}},
     {"t"},
     expect().memory_leak(0)},
    {"memory leak empty",
     {"t", "--detect_memory_leak="},
     {{"VARNO_TEST_DETECT_MEMORY_LEAK", "0"}},
     {"t"},
     expect()},
    {"memory leak unchecked characters",
     {"t", "--detect_memory_leak=12x"},
     {},
     {"t"},
     expect().memory_leak(12 * 10 + ('x' - '0'))},
    {"memory leak overlong wraps",
     {"t", "--detect_memory_leak=99999999999999999999"},
     {},
     {"t"},
     expect().memory_leak(7766279631452241919L)},
    {"memory leak sign alone", {"t", "--detect_memory_leak=-"}, {}, {"t"}, expect().memory_leak(0)},

    // The argument vector: only "--option=value" is recognised, and only its first occurrence.
    {"own arguments stay in order",
     {"t", "--log_level=all", "--run_test=x", "own"},
     {},
     {"t", "own"},
     expect().log(log_successful_tests).run_test("x")},
    {"a second occurrence stays",
     {"t", "--log_level=error", "mine", "--log_level=all"},
     {},
     {"t", "mine", "--log_level=all"},
     expect().log(log_all_errors)},
    {"option name without '=' stays and the environment decides",
     {"t", "--log_level", "all"},
     {{"VARNO_TEST_LOG_LEVEL", "warning"}},
     {"t", "--log_level", "all"},
     expect().log(log_warnings)},
    {"option name extended stays",
     {"t", "--log_levels=all", "-log_level=all", "log_level=all"},
     {},
     {"t", "--log_levels=all", "-log_level=all", "log_level=all"},
     expect()},
    {"option name in another case stays", {"t", "--LOG_LEVEL=all"}, {}, {"t", "--LOG_LEVEL=all"}, expect()},
    {"program name never examined", {"--log_level=all"}, {}, {"--log_level=all"}, expect()},
    {"every parameter at once",
     {"t", "--result_code=no", "a", "--save_pattern=yes", "--build_info=yes", "--show_progress=yes",
      "--catch_system_errors=no", "--run_test=r", "--random=3", "b", "--log_level=message",
      "--report_level=short", "--report_format=XML", "--log_format=XML", "--output_format=CLF",
      "--detect_memory_leak=-2", "c"},
     {},
     {"t", "a", "b", "c"},
     expect()
         .no_result_code()
         .save_pattern()
         .build_info()
         .show_progress()
         .no_catch_sys_errors()
         .run_test("r")
         .seed(3)
         .log(log_messages)
         .report(SHORT_REPORT)
         .memory_leak(-2)},
};

// Isolates the tests from the environment of the process that runs them, and supplies the helpers
// that turn a row into the argc, argv and variables that init reads.
class RuntimeParameters : public ::testing::Test {
protected:
    // The row's environment is set on a clean slate; the process's own values come back after.
    void SetUp() override
    {
        // Set-but-empty and unset are different inputs, so a flag is kept next to the text. The
        // value is copied straight away, because the pointer from getenv need not stay valid once
        // the environment is changed.
        for (std::string const& name : s_variables) {
            char const* value = std::getenv(name.c_str());
            m_saved.emplace_back(name, value ? std::make_pair(true, std::string(value))
                                             : std::make_pair(false, std::string()));
        }
        // Comes after the saving loop, as the values would otherwise be gone before they were
        // recorded. Tests that set variables directly, without set_environment, rely on this clean
        // start.
        clear_environment();
    }
    // GoogleTest runs this even when a fatal assertion cut the test short, so a half-finished row
    // does not leak into the next test. Names outside s_variables are not restored here; a test
    // that sets such a variable has to unset it itself.
    void TearDown() override
    {
        for (auto const& saved : m_saved) {
            if (saved.second.first)
                ::setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            else
                ::unsetenv(saved.first.c_str());
        }
    }

    // A row's command line as init takes it: the texts must outlive the checks, since run_test()
    // is a view of where its value was found.
    struct command_line {
        // Copies the arguments and then points argv into the copies, giving init the writable
        // char* entries that main would get. Do not copy or move an instance: the new argv would
        // still point into the old one's strings.
        explicit command_line(arguments const& args) : storage(args)
        {
            // &a[0] is valid for an empty argument too, where it points at the terminating null.
            // The strings must not be added to or resized after this loop, or the pointers dangle.
            for (std::string& a : storage)
                argv.push_back(&a[0]);
            // By the convention of main, argv[argc] is null. The entry is in the vector but not in
            // argc, which is taken from storage for that reason.
            argv.push_back(nullptr);
            argc = static_cast<int>(storage.size());
        }
        // Owns the characters and is not reordered by init, which shifts the pointers in argv and
        // lowers argc. An argument taken out of argv thus still has its text here, where a view of
        // its value can go on pointing.
        std::vector<std::string> storage;
        std::vector<char*> argv;
        int argc;
    };

    // Only the row's variables set, every other parameter variable unset.
    static void set_environment(environment const& env)
    {
        // Clearing first keeps the variables of the previous row from showing through in a row
        // that does not name them.
        clear_environment();
        for (auto const& var : env)
            ::setenv(var.first, var.second, 1);
    }

    // Removes the variables altogether instead of setting them to empty, because an empty variable
    // counts as given to init for some parameters and would not stand for absence.
    static void clear_environment()
    {
        for (std::string const& name : s_variables)
            ::unsetenv(name.c_str());
    }

private:
    // Name, whether it was set, and its text if so. For an unset variable the text is an empty
    // placeholder that TearDown does not use.
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

// Runs each row through init and checks three results: the getters, the arguments left over, and
// the null that ends argv. Warnings written to standard error are not checked here, though some
// rows, such as those with a flag in the wrong case, cause them;
// MistakesGetOneWarningEachAndChangeNothingElse compares their text.
TEST_F(RuntimeParameters, TableOfArgumentsAndEnvironment)
{
    for (row const& r : s_rows) {
        SCOPED_TRACE(r.what);
        set_environment(r.env);
        command_line cl(r.args);
        // References, not copies: init changes both through the pointers it gets, and the checks
        // below have to see the lowered argc and the shifted entries.
        int& argc = cl.argc;
        std::vector<char*>& argv = cl.argv;

        // After a throw there is no complete set of values to compare, so the exception's type is
        // all that such a row shows.
        if (r.expected.p.fails) {
            EXPECT_THROW(rc::init(&argc, argv.data()), varno::bad_lexical_cast);
            continue;
        }
        // Fatal, because the getters could still hold the values of an earlier row if init did not
        // finish, and comparing those would only mislead.
        ASSERT_NO_THROW(rc::init(&argc, argv.data()));

        // Has to happen while cl is alive, since the text of the test to run may lie in its
        // storage. Comparing the whole snapshot also proves that init resets what the previous row
        // had changed.
        EXPECT_EQ(r.expected.p, parameters::read());

        // Fatal, since the loop below indexes both lists with one counter and would run past the
        // shorter one if the lengths differed.
        ASSERT_EQ(static_cast<int>(r.remaining.size()), argc);
        for (int i = 0; i < argc; ++i)
            EXPECT_STREQ(r.remaining[std::size_t(i)].c_str(), argv[std::size_t(i)]) << "argv[" << i << "]";
        // For {"t", "--log_level=all", "--run_test=x", "own"} argc goes from 4 to 2, so the null
        // has to be found at index 2, right after "own". A program that walks argv up to the null
        // would otherwise see leftovers.
        EXPECT_EQ(nullptr, argv[std::size_t(argc)]) << "the terminating null entry moves down";
    }
}

TEST_F(RuntimeParameters, WithoutArgumentsOnlyTheEnvironmentCounts)
{
    ::setenv("VARNO_TEST_LOG_LEVEL", "Warning", 1);
    ::setenv("VARNO_TESTS_TO_RUN", "from/env", 1);
    // Both pointers null means there is no command line at all. init has to accept that and not
    // dereference either of them, while still reading the environment.
    rc::init(nullptr, nullptr);
    // Two variables are set and the rest are unset, so this also shows that the other getters fall
    // back to their defaults without a command line.
    EXPECT_EQ(expect().log(log_warnings).run_test("from/env").p, parameters::read());
}

TEST_F(RuntimeParameters, BadLexicalCastExplainsItselfAndIsABadCast)
{
    ::setenv("VARNO_TEST_RANDOM", "12a", 1);
    // The arguments hold just a program name, so the bad seed can come from nowhere but the
    // environment. The name is a char array because argv needs writable characters, which a string
    // literal does not give.
    int argc = 1;
    char program[] = "t";
    char* argv[] = {program, nullptr};
    // Caught as std::bad_cast to show that callers may handle it by the standard type, and by
    // reference so that the object keeps its real type for the dynamic_cast below. FAIL returns
    // from the test if init comes back normally.
    try {
        rc::init(&argc, argv);
        FAIL() << "init accepted a seed that does not convert";
    } catch (std::bad_cast const& e) {
        EXPECT_NE(nullptr, dynamic_cast<varno::bad_lexical_cast const*>(&e));
        EXPECT_STREQ("bad lexical cast: source type value could not be interpreted as target", e.what());
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Mistakes on the command line: one warning line each, and otherwise what happens without them.

namespace {

// The text is compared in full, so a row fails on a missing warning and on an extra one alike, and
// an empty text demands silence. Rows must not make init throw, since the capture of standard
// error is read after it returns.
struct warned_row {
    char const* what;
    arguments args;
    environment env;
    std::string warnings;               // the whole standard error
    std::vector<std::string> remaining; // argv after init
};

// What happens to argv depends on the mistake. A known option with a bad value is warned about and
// taken out; an unknown, valueless or repeated one is warned about and stays. In the row with the
// cut value, 60 of its 71 characters are kept: the control byte, written out as \x01, and 59 of
// the 70 x's, followed by dots.
std::vector<warned_row> const s_warned_rows = {
    {"unknown level",
     {"t", "--log_level=sucess"},
     {},
     "Varno.Test warning: --log_level=sucess: not one of all, success, test_suite, message, warning, error, "
     "cpp_exception, system_error, fatal_error, nothing; the default (error) applies\n",
     {"t"}},
    {"flag other than yes or no",
     {"t", "--show_progress=true"},
     {},
     "Varno.Test warning: --show_progress=true: a flag is yes or no, in lower case; the default (no) "
     "applies\n",
     {"t"}},
    {"flag in upper case",
     {"t"},
     {{"VARNO_TEST_BUILD_INFO", "YES"}},
     "Varno.Test warning: VARNO_TEST_BUILD_INFO=YES: a flag is yes or no, in lower case; the default (no) "
     "applies\n",
     {"t"}},
    {"misspelt option, letters swapped",
     {"t", "--lgo_level=all", "own"},
     {},
     "Varno.Test warning: --lgo_level=all is not a runtime parameter; did you mean --log_level? It is passed "
     "on to the test program\n",
     {"t", "--lgo_level=all", "own"}},
    {"dashes for underscores",
     {"t", "--log-level=all"},
     {},
     "Varno.Test warning: --log-level=all is not a runtime parameter; did you mean --log_level? It is passed "
     "on to the test program\n",
     {"t", "--log-level=all"}},
    {"value in the next argument",
     {"t", "--run_test", "strings/split"},
     {},
     "Varno.Test warning: --run_test takes its value in the same argument (--run_test=VALUE); \"--run_test\" "
     "and \"strings/split\" are passed on to the test program\n",
     {"t", "--run_test", "strings/split"}},
    {"given twice",
     {"t", "--log_level=error", "--log_level=all"},
     {},
     "Varno.Test warning: --log_level=all is ignored: --log_level was given before\n",
     {"t", "--log_level=all"}},
    {"value shown printable and cut",
     {"t", std::string("--report_level=\x01") + std::string(70, 'x')},
     {},
     "Varno.Test warning: --report_level=\\x01" + std::string(59, 'x') +
         "...: not one of confirm, short, detailed, no; the default (confirm) applies\n",
     {"t"}},
    {"an option of the program's own is named, and left alone",
     {"t", "--verbose", "-x", "--log_level=all", "--out=x.txt"},
     {},
     "Varno.Test warning: --verbose is not a runtime parameter (--help lists them); it is passed on to the "
     "test program\n"
     "Varno.Test warning: --out=x.txt is not a runtime parameter (--help lists them); it is passed on to the "
     "test program\n",
     {"t", "--verbose", "-x", "--out=x.txt"}},
    {"nothing after a bare -- is looked at",
     {"t", "--", "--verbose", "--lgo_level=all"},
     {},
     "",
     {"t", "--", "--verbose", "--lgo_level=all"}},
    {"-h and --version are no mistakes",
     {"t", "-h", "--version"},
     {},
     "",
     {"t", "-h", "--version"}},
    {"empty values, --help and --list_content are no mistakes",
     {"t", "--log_level=", "--help", "--list_content"},
     {},
     "",
     {"t", "--help", "--list_content"}},
    {"--list_content with a format, given twice, is no mistake either",
     {"t", "--list_content=json", "--list_content"},
     {},
     "",
     {"t", "--list_content=json", "--list_content"}},
};

} // namespace

// Complements the big table by looking at the messages instead of the getters. The remaining
// arguments are checked too, because several messages promise that an argument is passed on to the
// test program.
TEST_F(RuntimeParameters, MistakesGetOneWarningEachAndChangeNothingElse)
{
    for (warned_row const& r : s_warned_rows) {
        SCOPED_TRACE(r.what);
        set_environment(r.env);
        command_line cl(r.args);
        int& argc = cl.argc;
        std::vector<char*>& argv = cl.argv;

        ::testing::internal::CaptureStderr();
        rc::init(&argc, argv.data());
        // Reading the captured text also ends the capture and gives standard error back, which has
        // to happen before the next row starts a new one.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), r.warnings);
        // As in the table test, the lengths must agree before the loop may index both lists.
        ASSERT_EQ(static_cast<int>(r.remaining.size()), argc);
        for (int i = 0; i < argc; ++i)
            EXPECT_EQ(r.remaining[std::size_t(i)], argv[std::size_t(i)]) << "argv[" << i << "]";
    }
}

// The number of jobs: a count of at least 1 and at most four per core, or auto; a sign, a zero or
// a count of ten digits or more (what -1 wraps around to) is refused, never taken as billions of
// workers.
TEST_F(RuntimeParameters, JobsAreBoundedByTheCoresAndNeverWrapAround)
{
    // The affinity mask counts the cores this thread may be scheduled on, which can be fewer than
    // the machine has, for instance in a container or under taskset. The expected limits are
    // computed from it so that the test holds on differently sized machines.
    cpu_set_t cpus;
    // Fatal, because cpus is uninitialised if the call fails, and all the limits below are derived
    // from it.
    ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
    unsigned int const cores = static_cast<unsigned int>(CPU_COUNT(&cpus));
    // With 8 usable cores this is "32": 32 jobs pass without a word, while 33 is lowered to 32
    // with a warning.
    std::string const bound = std::to_string(4 * cores);
    std::string const too_many = ": more than 4 jobs for each of the " + std::to_string(cores) +
                                 " cores this program may use; " + bound + " jobs run\n";
    // Text that is refused gives 1 job, the default, whereas a count that is merely too large
    // gives the upper limit. The two messages keep those outcomes apart.
    std::string const not_a_count = ": not a number of at least 1, nor auto; the default (1) applies\n";
    struct jobs_row {
        std::string text;
        unsigned int jobs;
        std::string warning; // after "Varno.Test warning: --jobs=TEXT"
    };
    // The digit limit shows in two neighbouring rows: 999999999, with nine digits, is a count and
    // is lowered to the limit, while 4294967295, with ten, is no count at all and gives the
    // default. Signs, blanks and trailing letters are refused even where the digits alone would be
    // fine, as in "+2" or "2x".
    jobs_row const rows[] = {
        {"3", 3, ""},
        {"007", 7, ""},
        {"auto", cores, ""},
        {bound, 4 * cores, ""},
        {std::to_string(4 * cores + 1), 4 * cores, too_many},
        {"100000000", 4 * cores, too_many},
        {"999999999", 4 * cores, too_many},
        {"4294967295", 1, not_a_count}, // beyond any count of processes, as -1 wrapped around
        {"99999999999999999999", 1, not_a_count},
        {"-1", 1, not_a_count},
        {"-4", 1, not_a_count},
        {"+2", 1, not_a_count},
        {"0", 1, not_a_count},
        {"000", 1, not_a_count},
        {" 2", 1, not_a_count},
        {"2x", 1, not_a_count},
    };
    for (jobs_row const& r : rows) {
        SCOPED_TRACE(r.text);
        command_line cl({"t", "--jobs=" + r.text});
        ::testing::internal::CaptureStderr();
        rc::init(&cl.argc, cl.argv.data());
        std::string const warnings = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc::jobs(), r.jobs);
        // An empty expectation means that nothing at all may be written. Otherwise the line is put
        // together from the argument as typed, so the message has to quote the text unchanged.
        EXPECT_EQ(warnings, r.warning.empty() ? "" : "Varno.Test warning: --jobs=" + r.text + r.warning);
    }
}

// ---------------------------------------------------------------------------------------------
// The listing's format: --list_content alone or with a name, the first of them counting, never
// from the environment; another name is an error, not a listing its reader cannot read.

TEST_F(RuntimeParameters, ListContentTakesTheFormatOfItsFirstArgument)
{
    using listing = rc::content_listing;
    struct listing_row {
        arguments args;
        listing expected;
    };
    // The first matching argument decides, in both directions: json followed by the bare option is
    // json, and the bare option followed by json is plain. The name may be in either case, an
    // empty value counts as the bare option, and "--list_contents" with its extra letter is a
    // different option.
    listing_row const rows[] = {
        {{"t"}, listing::none},
        {{"t", "--list_content"}, listing::plain},
        {{"t", "--list_content="}, listing::plain},
        {{"t", "--list_content=HRF"}, listing::plain},
        {{"t", "--list_content=hrf"}, listing::plain},
        {{"t", "--list_content=json"}, listing::json},
        {{"t", "--list_content=JSON"}, listing::json},
        {{"t", "--run_test=a", "--list_content=json", "--list_content"}, listing::json},
        {{"t", "--list_content", "--list_content=json"}, listing::plain},
        {{"t", "--list_contents=json"}, listing::none},
    };
    ::setenv("VARNO_TEST_LIST_CONTENT", "json", 1);
    // The variable set just above asks for json throughout the loop, yet the row without arguments
    // expects none. That row is what proves the environment is not consulted.
    for (listing_row const& r : rows) {
        SCOPED_TRACE(r.args.back());
        command_line cl(r.args);
        ::testing::internal::CaptureStderr();
        // Standard error is captured around this call and then dropped, as the rows are about the
        // format alone and their messages would clutter the test's output.
        rc::init(&cl.argc, cl.argv.data());
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc::list_content(), r.expected);
    }
    ::unsetenv("VARNO_TEST_LIST_CONTENT");

    // Values that look close to valid: the option takes a single name, so "json,HRF" is not a list
    // of two, and the blank in " json" is not trimmed.
    for (char const* bad : {"--list_content=xml", "--list_content=json,HRF", "--list_content= json"}) {
        SCOPED_TRACE(bad);
        command_line cl({"t", bad});
        try {
            rc::init(&cl.argc, cl.argv.data());
            // Not fatal, so the remaining bad values are still tried when one of them is accepted.
            ADD_FAILURE() << "no error";
        } catch (std::logic_error const& e) {
            // The error quotes the argument in full and names the accepted formats, so this text
            // has to change when a format is added.
            EXPECT_EQ(std::string(e.what()), std::string(bad) + ": not one of HRF, json; nothing is listed");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The reporters asked for: every --reporter argument in its order (each taken out of argv), or
// the environment's entries between ';'; empty entries are no reporter.

TEST_F(RuntimeParameters, ReportersFromEveryArgumentOrTheEnvironmentsEntries)
{
    using entries = std::vector<std::string>;
    // A null variable leaves VARNO_TEST_REPORTER unset for the row, which differs from setting it
    // to an empty text. argc_left counts the program name too.
    struct reporters_row {
        arguments args;
        char const* variable;
        entries expected;
        int argc_left;
    };
    // In the third row five arguments go in and three of them are --reporter, so argc ends at 2
    // with "t" and "own". The four entries keep their order across arguments, and "json;github" is
    // split into two. A command line that gives the option replaces the environment's list; the
    // two are not joined.
    reporters_row const rows[] = {
        {{"t"}, nullptr, {}, 1},
        {{"t", "--reporter=tap"}, nullptr, {"tap"}, 1},
        {{"t", "--reporter=tap:t.tap", "own", "--reporter=json;github", "--reporter=junit:j.xml"},
         nullptr,
         {"tap:t.tap", "json", "github", "junit:j.xml"},
         2},
        {{"t"}, "json:e.jsonl;;github;", {"json:e.jsonl", "github"}, 1},
        {{"t", "--reporter=tap"}, "json;github", {"tap"}, 1},
        // Given empty on the command line, it hides the environment.
        {{"t", "--reporter="}, "json", {}, 1},
        {{"t", "--reporter=;"}, nullptr, {}, 1},
    };
    for (reporters_row const& r : rows) {
        // The first option identifies a row best; rows without one are labelled by their variable,
        // or "none" when that is null, because a std::string cannot be built from a null pointer.
        SCOPED_TRACE(r.args.size() > 1 ? r.args[1] : std::string(r.variable ? r.variable : "none"));
        if (r.variable)
            ::setenv("VARNO_TEST_REPORTER", r.variable, 1);
        command_line cl(r.args);
        ::testing::internal::CaptureStderr();
        rc::init(&cl.argc, cl.argv.data());
        // Giving --reporter several times is normal use, so there must be no warning about an
        // earlier occurrence, as there is for a repeated --log_level.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ::unsetenv("VARNO_TEST_REPORTER");
        // Read after the variable has been unset, so the entries must have been copied during init
        // and cannot be views into the environment.
        EXPECT_EQ(rc::reporters_asked(), r.expected);
        EXPECT_EQ(cl.argc, r.argc_left);
    }
}

// ---------------------------------------------------------------------------------------------
// Shards, files and Bazel's test protocol.

TEST_F(RuntimeParameters, ShardsFromTheCommandLineOrBazel)
{
    // The three variables form one set and are set and removed together. The list is needed twice,
    // before each row and again at the end.
    char const* const bazel[] = {"TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "TEST_SHARD_STATUS_FILE"};
    // A null total leaves all of Bazel's variables unset. When total is given, index has to be
    // given too, because it goes straight to setenv.
    struct shard_row {
        char const* what;
        char const* arg; // null for none
        char const* total;
        char const* index;
        unsigned long expected_index, expected_count;
        bool status_file;
    };
    shard_row const rows[] = {
        {"not sharded", nullptr, nullptr, nullptr, 0, 1, false},
        {"from the command line", "--shard=1/3", nullptr, nullptr, 1, 3, false},
        {"from Bazel", nullptr, "4", "2", 2, 4, true},
        {"the command line wins over Bazel", "--shard=0/2", "4", "2", 0, 2, false},
        {"one shard of one", "--shard=0/1", nullptr, nullptr, 0, 1, false},
    };
    for (shard_row const& r : rows) {
        SCOPED_TRACE(r.what);
        // set_runtime_params reads the real environment, so the variables of the previous row have
        // to go before this one is set up.
        for (char const* name : bazel)
            ::unsetenv(name);
        if (r.total) {
            ::setenv("TEST_TOTAL_SHARDS", r.total, 1);
            ::setenv("TEST_SHARD_INDEX", r.index, 1);
            ::setenv("TEST_SHARD_STATUS_FILE", "status", 1);
        }
        if (r.arg)
            varno::test_support::set_runtime_params({r.arg});
        else
            varno::test_support::set_runtime_params();
        // The index counts from 0, and a run that is not sharded reads as shard 0 of 1, the same
        // as an explicit "0/1". Code that uses the two values therefore needs no special case.
        EXPECT_EQ(rc::shard_index(), r.expected_index);
        EXPECT_EQ(rc::shard_count(), r.expected_count);
        // The status file belongs to Bazel's sharding. When --shard decides, the getter is empty
        // even though the variable is set, as the row with 0/2 against Bazel's 2 of 4 shows.
        EXPECT_EQ(rc::shard_status_file(), r.status_file ? "status" : "");
    }
    // An index has to be below its count, so 3/3 is refused and 2/3 would be the last shard; 0/0
    // has no valid index at all. Unlike a bad flag or level, these stop the run with an exception
    // instead of falling back to a default.
    for (char const* bad :
         {"--shard=3/3", "--shard=1", "--shard=a/2", "--shard=0/0", "--shard=-1/2", "--shard=1/2x"})
        EXPECT_THROW(varno::test_support::set_runtime_params({bad}), std::logic_error) << bad;
    ::setenv("TEST_TOTAL_SHARDS", "2", 1);
    ::setenv("TEST_SHARD_INDEX", "2", 1);
    // Two shards have the indexes 0 and 1, so 2 is refused. Bazel's values pass the same range
    // check as those typed on the command line.
    EXPECT_THROW(varno::test_support::set_runtime_params(), std::logic_error) << "Bazel's index out of range";
    for (char const* name : bazel)
        ::unsetenv(name);
}

TEST_F(RuntimeParameters, BazelsFilterAndReportFileGiveWayToTheParameters)
{
    ::setenv("TESTBRIDGE_TEST_ONLY", "from/bazel", 1);
    ::setenv("XML_OUTPUT_FILE", "bazel.xml", 1);
    // With no arguments, Bazel's variables fill in for the parameters, which gives the baseline
    // that the next two calls override.
    varno::test_support::set_runtime_params();
    EXPECT_EQ(std::string(rc::test_to_run().begin(), rc::test_to_run().size()), "from/bazel");
    EXPECT_EQ(rc::junit_file(), "bazel.xml");

    // Bazel's two variables are still set here, so the values below show precedence and not mere
    // absence.
    varno::test_support::set_runtime_params({"--run_test=mine", "--junit_file=mine.xml"});
    EXPECT_EQ(std::string(rc::test_to_run().begin(), rc::test_to_run().size()), "mine");
    EXPECT_EQ(rc::junit_file(), "mine.xml");

    // An empty run-test value is given too: it selects everything, not Bazel's filter.
    varno::test_support::set_runtime_params({"--run_test="});
    EXPECT_TRUE(rc::test_to_run().is_empty());
    ::unsetenv("TESTBRIDGE_TEST_ONLY");
    ::unsetenv("XML_OUTPUT_FILE");
}

// ---------------------------------------------------------------------------------------------
// Every row of the table: bad input warns as the row's kind says, and a value on the command line
// wins over the environment. Both matrices go through the table itself, so a new parameter is in
// them the moment it is a row.

namespace {

// What a run's parameters came to, whole. The values are described while the arguments and the
// environment they may view are still there.
std::string values_after(arguments const& args, environment const& env, std::string* warnings = nullptr)
{
    // Repeats the pointer setup of command_line, which is nested in the fixture and out of reach
    // for a free function. These locals are declared before the cleanup object, so they are
    // destroyed after it.
    std::vector<std::string> storage(args);
    std::vector<char*> argv;
    for (std::string& a : storage)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    for (auto const& var : env)
        ::setenv(var.first, var.second, 1);
    // Ends the capture, hands over the warnings and removes the variables, whether init returns or
    // throws. This is why a caller that expects an exception can still check the warnings written
    // before it. Unsetting is enough, without restoring, since the fixture has already cleared the
    // parameter variables.
    struct cleanup {
        environment const& env;
        std::string* warnings;
        ~cleanup()
        {
            std::string const text = ::testing::internal::GetCapturedStderr();
            if (warnings)
                *warnings = text;
            for (auto const& var : env)
                ::unsetenv(var.first);
        }
    };
    ::testing::internal::CaptureStderr();
    // Created after the capture has started, because its destructor reads the captured text and
    // needs a capture in progress.
    cleanup const restore{env, warnings};
    // An exception from here is meant to reach the caller's EXPECT_THROW. On the way out, the
    // cleanup object fills in the warnings.
    rc::init(&argc, argv.data());
    std::ostringstream values;
    // Turned into text before the cleanup removes the variables, as a value may still be a view
    // into one of them. Two runs can then be compared as plain strings after their inputs are
    // gone.
    ut::describe_parameter_values(values);
    return values.str();
}

// The rows whose reader checks the text itself: a bad text for each and what it gives.
struct checked_bad_input {
    // Tells how one bad text is to be treated: a warning with the default kept, or a
    // std::logic_error. The text is used both as an option's value and as the variable's.
    char const* text;
    char const* warning; // after "SOURCE: "; empty for none
    bool throws_logic_error;
};
// Keyed by the option with its dashes, exactly as the table spells it, because the lookup uses
// row.option as it is.
std::map<std::string, checked_bad_input> const s_checked_bad_inputs = {
    {"--jobs", {"0", "not a number of at least 1, nor auto; the default (1) applies", false}},
    {"--shard", {"3/3", "", true}},
    {"--show_slowest", {"-2", "not a number of test cases; the default (0) applies", false}},
    {"--abort_after", {"one", "not a number of failed test cases; the default (0) applies", false}},
    {"--repeat", {"-3", "not a number of runs; the default (1) applies", false}},
};

// Two texts that the row reads as two different values.
std::pair<std::string, std::string> two_values(ut::parameter_row const& row)
{
    // Runs for whatever kind is passed in, so the row's values must not be null even where the
    // kind has no list of names.
    std::string const values(row.values);
    switch (row.kind) {
    case ut::parameter_kind::flag:
        return {"yes", "no"};
    // The names are separated by a comma and a blank, so "confirm, short, detailed, no" gives
    // "confirm" and "no". The list needs at least two names for this split to work.
    case ut::parameter_kind::names:
        // The first and the last name: no table reads those two alike.
        return {values.substr(0, values.find(", ")), values.substr(values.rfind(", ") + 2)};
    case ut::parameter_kind::number:
    case ut::parameter_kind::seed:
        return {"3", "5"};
    // A shard needs an index and a count, so it gets two halves of the same split. The other
    // checked options take plain counts; 2 and 3 are below the lowest limit --jobs can have, which
    // is 4 on a single core, so neither is lowered.
    case ut::parameter_kind::checked:
        return std::string(row.option) == "--shard" ? std::make_pair(std::string("0/2"), std::string("1/2"))
                                                    : std::make_pair(std::string("2"), std::string("3"));
    // Text kinds take the plain letters returned below the switch. There is no default label, so a
    // compiler that reports unhandled enumerators will point here when a kind is added.
    case ut::parameter_kind::text:
    case ut::parameter_kind::repeated:
    case ut::parameter_kind::valueless:
    case ut::parameter_kind::optional_name:
        break;
    }
    return {"a", "b"};
}

} // namespace

// Works out from a row's kind which bad text to try, what the warning should say and what should
// happen to the value, then tries that text once as an option and once through the environment.
TEST_F(RuntimeParameters, EveryParameterWarnsAboutBadInputAsItsKindSays)
{
    // The description of a run with nothing given. Later runs are compared with it as a whole, so
    // a bad value that disturbed some other parameter would be noticed as well.
    std::string const defaults = values_after({"t"}, {});
    for (ut::parameter_row const& row : ut::runtime_parameter_rows()) {
        SCOPED_TRACE(row.option);
        // Such an option has no text that could be bad. What is left to check is that giving it
        // changes the described values and causes no warning.
        if (row.kind == ut::parameter_kind::valueless) {
            std::string warnings;
            EXPECT_NE(values_after({"t", row.option}, {}, &warnings), defaults) << "given, it is seen";
            EXPECT_EQ(warnings, "");
            continue;
        }
        // May stand alone or carry a name. The last name in the list must mean something other
        // than the bare option, otherwise the comparison could not tell whether the name was read
        // at all.
        if (row.kind == ut::parameter_kind::optional_name) {
            std::string warnings;
            EXPECT_NE(values_after({"t", row.option}, {}, &warnings), defaults) << "given alone, it is seen";
            std::string const values = row.values;
            EXPECT_NE(values_after({"t", std::string(row.option) + "=" + values.substr(values.rfind(", ") + 2)}, {},
                                   &warnings),
                      values_after({"t", row.option}, {}))
                << "its last name is not what it means alone";
            EXPECT_THROW(values_after({"t", std::string(row.option) + "=bogus"}, {}, &warnings), std::logic_error);
            // Each call overwrites the string, so this looks at the run with the unknown name:
            // that one is reported by the exception alone, without a warning line as well.
            EXPECT_EQ(warnings, "");
            continue;
        }
        // The kinds that get this far are also tried through the environment, where the name goes
        // to setenv and into a std::string; neither may be given null.
        ASSERT_NE(row.variable, nullptr);
        std::string bad = "bogus";
        std::string message; // after "SOURCE: "
        // At most one of these is set. If none is, the text is expected to be accepted and to
        // change the value, with or without a warning.
        bool keeps_default = false, throws_cast = false, throws_logic = false;
        switch (row.kind) {
        case ut::parameter_kind::flag:
            // Right word, wrong case: this makes sure that flags are compared exactly, while names
            // of levels and formats are accepted in any case.
            bad = "YES";
            message = std::string("a flag is yes or no, in lower case; the default (") + row.default_text +
                      ") applies";
            keeps_default = true;
            break;
        case ut::parameter_kind::names:
            message =
                std::string("not one of ") + row.values + "; the default (" + row.default_text + ") applies";
            keeps_default = true;
            break;
        case ut::parameter_kind::number:
            // A number with a stray letter is warned about but still used, so none of the three
            // outcomes is set and the values must differ from the defaults.
            bad = "12x";
            message = "not a decimal integer";
            break;
        case ut::parameter_kind::seed:
            // The one kind here that both warns and throws: the line on standard error names the
            // source, and the exception then ends init.
            message = "could not be read as an unsigned decimal number";
            throws_cast = true;
            break;
        case ut::parameter_kind::text:
        case ut::parameter_kind::repeated:
            // Free text has no bad form, so even a control character must be taken without a
            // warning. The message stays empty, which the final check reads as silence.
            bad = "any \x01 text";
            break;
        case ut::parameter_kind::checked: {
            auto const found = s_checked_bad_inputs.find(row.option);
            ASSERT_NE(found, s_checked_bad_inputs.end())
                << "a row whose reader checks its text needs its bad input in s_checked_bad_inputs";
            bad = found->second.text;
            message = found->second.warning;
            throws_logic = found->second.throws_logic_error;
            // A checked reader that does not throw has to fall back to its default; a third
            // outcome, using the bad text anyway, is not allowed for this kind.
            keeps_default = !throws_logic;
            break;
        }
        case ut::parameter_kind::valueless:
        case ut::parameter_kind::optional_name:
            break;
        }
        struct place {
            arguments args;
            environment env;
            std::string source;
        };
        // The second entry keeps a pointer into bad, so that string must stay unchanged until the
        // loop below is done. The source is how the warning is expected to name the origin: the
        // option for the first place, the variable for the second.
        place const places[] = {
            {{"t", std::string(row.option) + "=" + bad}, {}, std::string(row.option) + "=" + bad},
            {{"t"}, {{row.variable, bad.c_str()}}, std::string(row.variable) + "=" + bad},
        };
        for (place const& p : places) {
            SCOPED_TRACE(p.source);
            std::string warnings, values;
            // On the two throwing paths values stays empty and is not compared, since there is no
            // finished set of parameters to describe.
            if (throws_cast) {
                EXPECT_THROW(values_after(p.args, p.env, &warnings), varno::bad_lexical_cast);
            } else if (throws_logic) {
                EXPECT_THROW(values_after(p.args, p.env, &warnings), std::logic_error);
            } else {
                values = values_after(p.args, p.env, &warnings);
                if (keeps_default)
                    EXPECT_EQ(values, defaults);
                else
                    EXPECT_NE(values, defaults) << "the text is read all the same";
            }
            // Covers the throwing paths too, as the warnings are handed over while the exception
            // unwinds. For a log level from the command line the line begins "Varno.Test warning:
            // --log_level=bogus: not one of ".
            EXPECT_EQ(warnings, message.empty() ? std::string()
                                                : "Varno.Test warning: " + p.source + ": " + message + "\n");
        }
    }
}

// For each parameter with a variable, two different values are first read from the command line
// alone. They then serve as references for the runs in which the environment takes part.
TEST_F(RuntimeParameters, EveryParameterTakesTheCommandLineOverTheEnvironment)
{
    for (ut::parameter_row const& row : ut::runtime_parameter_rows()) {
        // These kinds are not expected to have a variable, so there is no precedence between two
        // sources to check.
        if (row.kind == ut::parameter_kind::valueless || row.kind == ut::parameter_kind::optional_name)
            continue;
        SCOPED_TRACE(row.option);
        auto const texts = two_values(row);
        std::string const option_a = std::string(row.option) + "=" + texts.first;
        std::string const option_b = std::string(row.option) + "=" + texts.second;
        std::string const from_a = values_after({"t", option_a}, {});
        std::string const from_b = values_after({"t", option_b}, {});
        // Fatal, because the checks below tell the sources apart by their values. If both texts
        // read alike, they would pass no matter which source had won.
        ASSERT_NE(from_a, from_b) << texts.first << " and " << texts.second << " read alike";
        // Shows that the variable works at all, which the next check needs: the command line could
        // hardly be said to win over a variable that is never read.
        EXPECT_EQ(values_after({"t"}, {{row.variable, texts.first.c_str()}}), from_a)
            << "read from the environment";
        // The two sources hold different texts, so equality with from_b means the option was used.
        // The extra argument shows that the program's own arguments do not affect the outcome.
        EXPECT_EQ(values_after({"t", option_b, "own"}, {{row.variable, texts.first.c_str()}}), from_b)
            << "the command line wins";
        // The environment holds a value that would otherwise count, yet the result has to match a
        // run with nothing given. This is how a user can switch off a variable for a single run.
        EXPECT_EQ(values_after({"t", std::string(row.option) + "="}, {{row.variable, texts.first.c_str()}}),
                  values_after({"t"}, {}))
            << "an empty value on the command line hides the environment";
    }
}
