// Component tests of the assertion engine: check_impl's entries and notifications for every
// level and kind, the require abort, and the helpers equal_impl, is_defined_impl,
// print_log_value and the closeness predicates.
#include <varno/test/execution_monitor.hpp>
#include <varno/test/floating_point_comparison.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/output/compiler_log_formatter.hpp>
#include <varno/test/detail/operand_texts.hpp>
#include <varno/test/print_log_value.hpp>
#include <varno/test/test_tools.hpp>
#include <varno/test/unit_test_log.hpp>

#include <recording_log_formatter.hpp>
#include <recording_observer.hpp>
#include <run_in_test_case.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace varno::unit_test;
using namespace varno::test_tools;
using namespace varno::test_tools::tt_detail;
using varno::test_support::recording_observer;

// The formatter calls of a check, with the values of each entry joined into one "text(...)".
std::vector<std::string> condensed(std::vector<std::string> const& calls)
{
    // Consecutive value calls are folded into the last element of the result; the flag tells
    // whether that element is such an open text.
    std::vector<std::string> out;
    bool in_text = false;
    for (std::string const& call : calls) {
        // The prefix "value(" has 6 characters, and the closing parenthesis makes 7 to drop:
        // "value(ab)" has 9, so the 2 characters "ab" remain.
        if (call.compare(0, 6, "value(") == 0) {
            std::string const value = call.substr(6, call.size() - 7);
            // A further value goes in before the closing parenthesis, so "text(a)" followed by
            // "value(b)" becomes "text(ab)". The rows thus do not depend on how many pieces an
            // entry is written in.
            if (in_text)
                out.back().insert(out.back().size() - 1, value);
            else
                out.push_back("text(" + value + ")");
            in_text = true;
        } else {
            // A call of another kind ends the text, so the values of two entries never run
            // together.
            out.push_back(call);
            in_text = false;
        }
    }
    return out;
}

// The log writes into a recording formatter and only a recording observer hears the framework's
// notifications; everything process-wide is put back afterwards.
class engine_test : public ::testing::Test {
protected:
    // The recording formatter is given the shared record, which the tests read through the
    // fixture. Observers are cleared before the recording one is added, so its texts hold nothing
    // but what it heard itself.
    void SetUp() override
    {
        unit_test_log.set_formatter(new varno_test_support::recording_log_formatter(m_record));
        framework::reset_observers();
        framework::register_observer(m_observer);
    }
    void TearDown() override
    {
        // Ends an entry that a test left open while the recording formatter is still in place; the
        // formatter is replaced further down.
        unit_test_log << log::end();
        // The log keeps a checkpoint until the test unit that set it ends; these checks run in
        // none, so one that a test set would reach every later failure's context. An empty
        // checkpoint is none.
        unit_test_log << log::file(const_string()) << log::line(0) << log::checkpoint(const_string());
        // Tests that set no threshold of their own rely on this level: a failed check is shown, a
        // passed one or a failed warning is not.
        unit_test_log.set_threshold_level(log_all_errors);
        unit_test_log.set_formatter(new output::compiler_log_formatter);
        framework::reset_observers();
    }

    // Shared with the formatter, so the record stays readable whatever the log does with the
    // formatter.
    std::shared_ptr<varno_test_support::log_call_record> m_record =
        std::make_shared<varno_test_support::log_call_record>();
    // The tests read the notifications back from this very object, so it has to stay registered no
    // longer than the fixture lives; TearDown resets the observers before the member is destroyed.
    recording_observer m_observer;
};

// ---- check_impl: one table of calls, each made through both entry points

struct check_row {
    // Also the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands.
    char const* name;
    // The lowest level that still reaches the formatter in this row.
    log_level threshold;
    bool passed;
    char const* message; // null: no message stream; "": asked for and left empty
    char const* descr;
    tool_level tl;
    check_type ct;
    // Counts what the kind needs counted, not the texts in args. It is 2 for a predicate with two
    // arguments, given as four texts, and 2 for an expression with two values, given as three
    // texts with the relation in the middle. Kinds with a fixed layout, such as CHECK_EQUAL, pass
    // 0.
    std::size_t num_of_args;
    // At most eight texts, the size of the array run_row copies them into. For most kinds they
    // alternate between an operand's source text and its printed value.
    std::vector<char const*> args;
    std::vector<std::string> log;    // condensed formatter calls
    // Only what is heard between entering the test body and the end of the check; the start and
    // finish of the run are not part of it.
    std::vector<std::string> events; // notifications during the check
    // True where execution_aborted has to leave the check, which in this table happens for failed
    // requirements alone.
    bool aborts;
};

// Lets GoogleTest show a row by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, check_row const& row)
{
    return os << row.name;
}

// The calls one shown entry comes to after condensing: its head, its joined text and its end. An
// entry that is filtered out is written in the table as an empty list instead.
std::vector<std::string> entry(char const* head, std::string const& text)
{
    return {head, "text(" + text + ")", "entry_finish"};
}

// The heads carry the file name and line that run_row passes, then the level's number and name.
// The numbers order the levels: information 0, message 2, warning 3, error 4, fatal error 7.
char const* const error_at_12 = "entry_start(t.cpp:12, 4, ERROR)";
char const* const info_at_12 = "entry_start(t.cpp:12, 0, INFO)";
char const* const warning_at_12 = "entry_start(t.cpp:12, 3, WARNING)";
char const* const fatal_at_12 = "entry_start(t.cpp:12, 7, FATAL_ERROR)";
char const* const message_at_12 = "entry_start(t.cpp:12, 2, MESSAGE)";

// Left name, left value, right name, right value. These two vectors are copied into the table
// during static initialization, so they must stay defined above it.
std::vector<char const*> const equal_args{"a", "1", "b", "2"};
// The third pair is the tolerance, whose value is given without the percent sign that the entry
// adds.
std::vector<char const*> const close_args{"x", "1.1", "y", "1", "5", "5"};

// A row runs from the inputs to the expected log, events and abort. In
// "predicate_with_args_failed" the count 2 takes the pairs a/4 and b/6: the names go into "is_odd(
// a, b )", the values into "( 4, 6 )". In "small_failed_at_require" the tolerance is named tol,
// yet the entry shows its value 0.01. The log and the events are independent: a failed check below
// the threshold leaves the log empty but still notifies "assertion fail", while a failed warning
// notifies nothing even when it is shown.
check_row const check_rows[] = {
    // The worked examples.
    {"equal_failed",
     log_all_errors,
     false,
     nullptr,
     "",
     CHECK,
     CHECK_EQUAL,
     0,
     equal_args,
     entry(error_at_12, "check a == b failed [1 != 2]"),
     {"assertion fail"},
     false},
    {"equal_passed",
     log_successful_tests,
     true,
     nullptr,
     "",
     CHECK,
     CHECK_EQUAL,
     0,
     equal_args,
     entry(info_at_12, "check a == b passed"),
     {"assertion pass"},
     false},
    {"equal_failed_at_warn",
     log_warnings,
     false,
     nullptr,
     "",
     WARN,
     CHECK_EQUAL,
     0,
     equal_args,
     entry(warning_at_12, "condition a == b is not satisfied [1 != 2]"),
     {},
     false},
    {"equal_failed_at_require_with_message",
     log_all_errors,
     false,
     "sizes differ",
     "",
     REQUIRE,
     CHECK_EQUAL,
     0,
     equal_args,
     entry(fatal_at_12, "critical test a == b failed [1 != 2]. sizes differ"),
     {"assertion fail", "unit_aborted case:check"},
     true},
    {"close_failed",
     log_all_errors,
     false,
     nullptr,
     "",
     CHECK,
     CHECK_CLOSE,
     0,
     close_args,
     entry(error_at_12, "difference between x{1.1} and y{1} exceeds 5%"),
     {"assertion fail"},
     false},
    {"small_held",
     log_successful_tests,
     true,
     nullptr,
     "",
     CHECK,
     CHECK_SMALL,
     0,
     {"v", "0.001", "0.01", "0.01"},
     entry(info_at_12, "absolute value of v{0.001} doesn't exceed 0.01"),
     {"assertion pass"},
     false},
    {"predicate_with_args_failed",
     log_all_errors,
     false,
     nullptr,
     "is_odd",
     CHECK,
     CHECK_PRED_WITH_ARGS,
     2,
     {"a", "4", "b", "6"},
     entry(error_at_12, "check is_odd( a, b ) failed for ( 4, 6 )"),
     {"assertion fail"},
     false},
    {"message_failed",
     log_all_errors,
     false,
     nullptr,
     "value out of range",
     CHECK,
     CHECK_MSG,
     0,
     {},
     entry(error_at_12, "value out of range"),
     {"assertion fail"},
     false},
    {"message_held",
     log_successful_tests,
     true,
     nullptr,
     "value out of range",
     CHECK,
     CHECK_MSG,
     0,
     {},
     entry(info_at_12, "check 'value out of range' passed"),
     {"assertion pass"},
     false},
    {"collections_failed",
     log_all_errors,
     false,
     nullptr,
     "",
     CHECK,
     CHECK_EQUAL_COLL,
     0,
     {"v.begin()", "v.end()", "w.begin()", "w.end()"},
     entry(error_at_12, "check { v.begin(), v.end() } == { w.begin(), w.end() } failed"),
     {"assertion fail"},
     false},
    {"bitwise_failed",
     log_all_errors,
     false,
     nullptr,
     "",
     CHECK,
     CHECK_BITWISE_EQUAL,
     0,
     {"a", "b"},
     entry(error_at_12, "check a =.= b failed"),
     {"assertion fail"},
     false},
    {"library_message",
     log_messages,
     false,
     nullptr,
     "Test cases order is shuffled using seed: 42",
     WARN,
     MSG_ONLY,
     0,
     {},
     entry(message_at_12, "Test cases order is shuffled using seed: 42"),
     {},
     false},

    // Passes are framed as checks whatever the level, and only a failed requirement aborts.
    {"pass_at_warn_reads_check",
     log_successful_tests,
     true,
     nullptr,
     "",
     WARN,
     CHECK_EQUAL,
     0,
     equal_args,
     entry(info_at_12, "check a == b passed"),
     {"assertion pass"},
     false},
    {"pass_at_require_does_not_abort",
     log_successful_tests,
     true,
     nullptr,
     "x",
     REQUIRE,
     CHECK_PRED,
     0,
     {},
     entry(info_at_12, "check x passed"),
     {"assertion pass"},
     false},
    {"predicate_failed_at_require",
     log_all_errors,
     false,
     nullptr,
     "x",
     REQUIRE,
     CHECK_PRED,
     0,
     {},
     entry(fatal_at_12, "critical test x failed"),
     {"assertion fail", "unit_aborted case:check"},
     true},
    {"predicate_failed_at_warn",
     log_warnings,
     false,
     nullptr,
     "x",
     WARN,
     CHECK_PRED,
     0,
     {},
     entry(warning_at_12, "condition x is not satisfied"),
     {},
     false},
    {"close_held_at_require",
     log_successful_tests,
     true,
     nullptr,
     "",
     REQUIRE,
     CHECK_CLOSE,
     0,
     close_args,
     entry(info_at_12, "difference between x{1.1} and y{1} doesn't exceed 5%"),
     {"assertion pass"},
     false},
    {"close_failed_at_warn_has_no_prefix",
     log_warnings,
     false,
     nullptr,
     "",
     WARN,
     CHECK_CLOSE,
     0,
     close_args,
     entry(warning_at_12, "difference between x{1.1} and y{1} exceeds 5%"),
     {},
     false},
    {"small_failed_at_require",
     log_all_errors,
     false,
     nullptr,
     "",
     REQUIRE,
     CHECK_SMALL,
     0,
     {"v", "0.1", "tol", "0.01"},
     entry(fatal_at_12, "absolute value of v{0.1} exceeds 0.01"),
     {"assertion fail", "unit_aborted case:check"},
     true},
    {"bitwise_failed_at_warn",
     log_warnings,
     false,
     nullptr,
     "",
     WARN,
     CHECK_BITWISE_EQUAL,
     0,
     {"a", "b"},
     entry(warning_at_12, "condition a =.= b is not satisfied"),
     {},
     false},
    {"collections_held",
     log_successful_tests,
     true,
     nullptr,
     "",
     CHECK,
     CHECK_EQUAL_COLL,
     0,
     {"lb", "le", "rb", "re"},
     entry(info_at_12, "check { lb, le } == { rb, re } passed"),
     {"assertion pass"},
     false},
    {"predicate_with_args_held",
     log_successful_tests,
     true,
     nullptr,
     "is_odd",
     CHECK,
     CHECK_PRED_WITH_ARGS,
     2,
     {"a", "3", "b", "5"},
     entry(info_at_12, "check is_odd( a, b ) passed"),
     {"assertion pass"},
     false},
    {"predicate_without_args_held",
     log_successful_tests,
     true,
     nullptr,
     "f",
     CHECK,
     CHECK_PRED_WITH_ARGS,
     0,
     {},
     entry(info_at_12, "check f(  ) passed"),
     {"assertion pass"},
     false},
    {"predicate_without_args_failed",
     log_all_errors,
     false,
     nullptr,
     "f",
     CHECK,
     CHECK_PRED_WITH_ARGS,
     0,
     {},
     entry(error_at_12, "check f(  ) failed for (  )"),
     {"assertion fail"},
     false},

    // Messages of the predicate.
    {"predicate_message",
     log_all_errors,
     false,
     "x is -1",
     "x > 0",
     CHECK,
     CHECK_PRED,
     0,
     {},
     entry(error_at_12, "check x > 0 failed. x is -1"),
     {"assertion fail"},
     false},
    {"message_asked_for_and_left_empty",
     log_all_errors,
     false,
     "",
     "",
     CHECK,
     CHECK_EQUAL,
     0,
     equal_args,
     entry(error_at_12, "check a == b failed [1 != 2]. "),
     {"assertion fail"},
     false},
    {"failed_message_check_with_predicate_message",
     log_all_errors,
     false,
     "why",
     "value out of range",
     CHECK,
     CHECK_MSG,
     0,
     {},
     entry(error_at_12, "value out of range. why"),
     {"assertion fail"},
     false},
    {"message_only_ignores_the_predicate_message",
     log_messages,
     false,
     "ignored",
     "hello",
     WARN,
     MSG_ONLY,
     0,
     {},
     entry(message_at_12, "hello"),
     {},
     false},
    {"message_only_stays_at_message_level_when_true",
     log_messages,
     true,
     nullptr,
     "hello",
     CHECK,
     MSG_ONLY,
     0,
     {},
     entry(message_at_12, "hello"),
     {"assertion pass"},
     false},

    // Empty and null texts write nothing.
    {"null_texts",
     log_all_errors,
     false,
     nullptr,
     "",
     CHECK,
     CHECK_EQUAL,
     0,
     {nullptr, nullptr, nullptr, nullptr},
     entry(error_at_12, "check  ==  failed [ != ]"),
     {"assertion fail"},
     false},
    {"empty_description",
     log_all_errors,
     false,
     nullptr,
     "",
     CHECK,
     CHECK_PRED,
     0,
     {},
     entry(error_at_12, "check  failed"),
     {"assertion fail"},
     false},
    {"empty_message_check",
     log_all_errors,
     false,
     nullptr,
     "",
     CHECK,
     CHECK_MSG,
     0,
     {},
     {},
     {"assertion fail"},
     false},

    // Filtered entries reach no formatter; outcomes are still counted and requirements abort.
    {"failed_warning_under_default_threshold",
     log_all_errors,
     false,
     nullptr,
     "",
     WARN,
     CHECK_EQUAL,
     0,
     equal_args,
     {},
     {},
     false},
    {"failed_check_under_fatal_threshold",
     log_fatal_errors,
     false,
     nullptr,
     "",
     CHECK,
     CHECK_EQUAL,
     0,
     equal_args,
     {},
     {"assertion fail"},
     false},
    {"passed_check_under_default_threshold",
     log_all_errors,
     true,
     nullptr,
     "",
     CHECK,
     CHECK_EQUAL,
     0,
     equal_args,
     {},
     {"assertion pass"},
     false},
    {"message_under_default_threshold",
     log_all_errors,
     false,
     nullptr,
     "hello",
     WARN,
     MSG_ONLY,
     0,
     {},
     {},
     {},
     false},
    {"failed_require_under_log_nothing_still_aborts",
     log_nothing,
     false,
     nullptr,
     "x",
     REQUIRE,
     CHECK_PRED,
     0,
     {},
     {},
     {"assertion fail", "unit_aborted case:check"},
     true},

    // The kind after the design's last one: an expression as written, with the values it shows
    // (none, one, or two with the relation that holds between them).
    {"expression_two_values_failed",
     log_all_errors,
     false,
     nullptr,
     "v.size() == 3",
     CHECK,
     CHECK_EXPRESSION,
     2,
     {"2", "!=", "3"},
     entry(error_at_12, "check v.size() == 3 failed [2 != 3]"),
     {"assertion fail"},
     false},
    {"expression_two_values_warned_with_message",
     log_warnings,
     false,
     "why",
     "a < b",
     WARN,
     CHECK_EXPRESSION,
     2,
     {"5", ">=", "3"},
     entry(warning_at_12, "condition a < b is not satisfied [5 >= 3]. why"),
     {},
     false},
    {"expression_one_value_required",
     log_all_errors,
     false,
     nullptr,
     "st",
     REQUIRE,
     CHECK_EXPRESSION,
     1,
     {"busy"},
     entry(fatal_at_12, "critical test st failed [busy]"),
     {"assertion fail", "unit_aborted case:check"},
     true},
    {"expression_no_value",
     log_all_errors,
     false,
     nullptr,
     "!(ok)",
     CHECK,
     CHECK_EXPRESSION,
     0,
     {},
     entry(error_at_12, "check !(ok) failed"),
     {"assertion fail"},
     false},
    {"expression_passed_shows_no_values",
     log_successful_tests,
     true,
     nullptr,
     "a == b",
     CHECK,
     CHECK_EXPRESSION,
     2,
     {"1", "==", "1"},
     entry(info_at_12, "check a == b passed"),
     {"assertion pass"},
     false},

    // A value against a matcher: named for the macro of its level, the value and what it is
    // instead shown only when it failed.
    {"that_failed",
     log_all_errors,
     false,
     nullptr,
     "names",
     CHECK,
     CHECK_THAT,
     0,
     {"{\"a\", \"b\"}", "does not contain \"c\""},
     entry(error_at_12, "check_that names failed [{\"a\", \"b\"} does not contain \"c\"]"),
     {"assertion fail"},
     false},
    {"that_warned_with_message",
     log_warnings,
     false,
     "why",
     "x",
     WARN,
     CHECK_THAT,
     0,
     {"7", "does not satisfy (is even)"},
     entry(warning_at_12, "warn_that x is not satisfied [7 does not satisfy (is even)]. why"),
     {},
     false},
    {"that_required",
     log_all_errors,
     false,
     nullptr,
     "v",
     REQUIRE,
     CHECK_THAT,
     0,
     {"{}", "is empty"},
     entry(fatal_at_12, "require_that v failed [{} is empty]"),
     {"assertion fail", "unit_aborted case:check"},
     true},
    {"that_passed_at_require_shows_no_value",
     log_successful_tests,
     true,
     nullptr,
     "v",
     REQUIRE,
     CHECK_THAT,
     0,
     {"{1}", "is not empty"},
     entry(info_at_12, "check_that v passed"),
     {"assertion pass"},
     false},

    // No entry at all.
    {"unknown_check_type",
     log_successful_tests,
     false,
     nullptr,
     "x",
     CHECK,
     check_type(15),
     0,
     {},
     {},
     {"assertion fail"},
     false},
    {"checkpoint_with_false_predicate",
     log_successful_tests,
     false,
     nullptr,
     "here",
     WARN,
     SET_CHECKPOINT,
     0,
     {},
     {},
     {},
     false},
    {"checkpoint_with_true_predicate",
     log_successful_tests,
     true,
     nullptr,
     "here",
     WARN,
     SET_CHECKPOINT,
     0,
     {},
     {},
     {"assertion pass"},
     false},
};

// The two ways into the engine: operand texts as separate trailing arguments, or as one array.
enum class entry_point { variadic, array };

// Takes its parameter through WithParamInterface because engine_test already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class check_impl_table : public engine_test, public ::testing::WithParamInterface<check_row> {
protected:
    // Makes the row's check inside a test case and compares three results: what the formatter was
    // told, what the observer heard and whether the check threw.
    void run_row(check_row const& row, entry_point ep)
    {
        // Not restored here; the fixture's TearDown puts the usual level back after each row.
        unit_test_log.set_threshold_level(row.threshold);
        predicate_result pr(row.passed);
        // The stream is asked for only when the row has a message, because asking alone changes
        // the entry: the row with an empty message expects the text to end in ". ", the rows with
        // null expect nothing after the values.
        if (row.message)
            pr.message() << row.message;
        varno::wrap_stringstream descr;
        descr << row.descr;
        // Unused places stay null, so the variadic call can pass all eight whatever the row holds.
        char const* a[8] = {};
        std::copy(row.args.begin(), row.args.end(), a);

        bool aborted = false;
        std::vector<std::string> events;
        // The check needs a running test case, since an aborting row expects "unit_aborted
        // case:check" with that case's name.
        varno_test_support::run_in_test_case("check", [&] {
            // Starting the run has already produced notifications, and perhaps log calls. Both
            // records are emptied here so that what follows belongs to the check alone.
            m_observer.clear();
            m_record->take();
            try {
                // The variadic form gets the description stream itself, the array form its text as
                // a string. A row without operands gives the array form a null pointer rather than
                // an array of nulls.
                if (ep == entry_point::variadic)
                    check_impl(pr, descr, "t.cpp", 12, row.tl, row.ct, row.num_of_args, a[0], a[1], a[2],
                               a[3], a[4], a[5], a[6], a[7]);
                else
                    check_impl_args(pr, descr.str(), "t.cpp", 12, row.tl, row.ct, row.num_of_args,
                                    row.args.empty() ? nullptr : a);
            } catch (varno::execution_aborted const&) {
                // Caught inside the body on purpose: if the exception left the lambda, the events
                // below would not be copied.
                aborted = true;
            }
            // Copied while the test case is still running, before its finish and that of the run
            // are added to the observer's texts.
            events = m_observer.texts();
        });

        // Taken after the run has ended, so a stray log call made while the test case finishes
        // would show up as a difference too.
        EXPECT_EQ(condensed(m_record->take()), row.log);
        EXPECT_EQ(events, row.events);
        EXPECT_EQ(aborted, row.aborts);
    }
};

// Both parameterized tests go through the same rows, so each expectation holds for the two entry
// points alike and a new row covers both.
TEST_P(check_impl_table, ThroughTheVariadicEntry)
{
    run_row(GetParam(), entry_point::variadic);
}

TEST_P(check_impl_table, ThroughTheArrayEntry)
{
    run_row(GetParam(), entry_point::array);
}

// Names each instance after its row, as in
// Rows/check_impl_table.ThroughTheArrayEntry/equal_failed, instead of by a bare index.
INSTANTIATE_TEST_SUITE_P(Rows, check_impl_table, ::testing::ValuesIn(check_rows),
                         [](::testing::TestParamInfo<check_row> const& info) {
                             return std::string(info.param.name);
                         });

// ---- check_impl in a real run

TEST_F(engine_test, FailedRequireEndsTheTestBodyThroughTheMonitor)
{
    // Stays false only if the check leaves the body by throwing, as the assignment comes straight
    // after it.
    bool reached = false;
    // Unlike run_row, nothing in this body catches the exception, so it travels on to the code
    // that runs the test case.
    varno_test_support::run_in_test_case("aborting", [&] {
        varno::wrap_stringstream descr;
        descr << "x";
        check_impl(false, descr, "t.cpp", 3, REQUIRE, CHECK_PRED, 0);
        reached = true;
    });
    EXPECT_FALSE(reached);
    // The failure is notified before the abort, and the aborted case is still finished, as is the
    // run: an observer can rely on a finish for each start here.
    std::vector<std::string> const expected{"start 1",
                                            "unit_start case:aborting",
                                            "assertion fail",
                                            "unit_aborted case:aborting",
                                            "unit_finish case:aborting",
                                            "finish"};
    EXPECT_EQ(m_observer.texts(), expected);
}

TEST_F(engine_test, CheckpointIsReportedWithTheNextCaughtError)
{
    varno::wrap_stringstream descr;
    descr << "before the call";
    // The false result and the WARN level have no effect on this kind: it stores file, line and
    // text for later and writes no entry, as the empty record shows.
    check_impl(false, descr, "t.cpp", 30, WARN, SET_CHECKPOINT, 0);
    EXPECT_TRUE(m_record->take().empty());

    // The exception names no place of its own here; the stored checkpoint supplies "t.cpp:30
    // before the call", the last known point before the error.
    unit_test_log.exception_caught(
        varno::execution_exception(varno::execution_exception::cpp_exception_error, "boom"));
    EXPECT_EQ(m_record->take(),
              std::vector<std::string>{"exception(boom | checkpoint t.cpp:30 before the call)"});
}

TEST_F(engine_test, DescriptionStreamIsReadWhenTheEntryIsWritten)
{
    varno::wrap_stringstream descr;
    descr << "first";
    (void)descr.str(); // an earlier snapshot of the text must not be what the entry shows
    descr << " and second";
    // A failed CHECK_MSG shows the description with no framing, so the expected text is exactly
    // what the stream holds by now.
    check_impl(false, descr, "t.cpp", 1, CHECK, CHECK_MSG, 0);
    EXPECT_EQ(condensed(m_record->take()), entry("entry_start(t.cpp:1, 4, ERROR)", "first and second"));
}

TEST_F(engine_test, BackslashesOfTheFileNameReachTheFormatterAsSlashes)
{
    // The literal holds a single backslash between dir and t.cpp. The level is CHECK and the
    // result false, so the entry passes the default threshold and its head can be examined.
    check_impl_args(false, "x", "dir\\t.cpp", 5, CHECK, CHECK_PRED, 0, nullptr);
    EXPECT_EQ(condensed(m_record->take()), entry("entry_start(dir/t.cpp:5, 4, ERROR)", "check x failed"));
}

TEST_F(engine_test, ACheckEndsAnEntryThatTestCodeLeftInProgress)
{
    // Begins an entry at error level and gives it one value, but leaves out the log::end that
    // would finish it.
    unit_test_log << log::begin() << log::file("u.cpp") << log::line(2) << log_all_errors
                  << const_string("dangling");
    check_impl_args(true, "x", "t.cpp", 5, CHECK, CHECK_PRED, 0,
                    nullptr); // filtered, but still closes the entry
    // The "entry_finish" in the expected list is the proof: it can only come from the check, which
    // has no text of its own in the record.
    EXPECT_EQ(condensed(m_record->take()), entry("entry_start(u.cpp:2, 4, ERROR)", "dangling"));
}

// Arguments by role that lack operands the kind expects read as empty texts, never past the end.
TEST_F(engine_test, ArgumentsByRoleWithMissingOperandsReadAsEmpty)
{
    // The source text and the printed value of one operand, the only one the calls below have to
    // offer.
    operand_text const left{"a", "1"};
    varno_test_support::run_in_test_case("check", [&] {
        m_record->take();
        // Equality needs two operands and gets one, so the right side's name and value are both
        // blank: "check a ==  failed [1 != ]".
        report_assertion(false, check_args{CHECK_EQUAL, {}, &left, 1, {}}, "t.cpp", 12, CHECK);
        // Here the pointer is null although the count says 3, so a reader that went by the count
        // alone would follow a null pointer.
        report_assertion(false, check_args{CHECK_CLOSE, {}, nullptr, 3, {}}, "t.cpp", 12, CHECK);
        // An expression may have just one value, so this is no gap to fill: the value stands alone
        // in the brackets, without a relation.
        report_assertion(false, check_args{CHECK_EXPRESSION, "e", &left, 1, {}}, "t.cpp", 12, CHECK);
    });
    std::vector<std::string> const log = condensed(m_record->take());
    std::vector<std::string> expected;
    // The texts are in the order of the three calls above. Their entries end up in one record, so
    // the expected calls are strung together in the same way.
    for (char const* text :
         {"check a ==  failed [1 != ]", "difference between {} and {} exceeds %", "check e failed [1]"}) {
        std::vector<std::string> const one = entry(error_at_12, text);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(log, expected);
}

TEST_F(engine_test, EntryIsLoggedFollowsTheThreshold)
{
    // An entry is shown when its level is at least the threshold, here 4. A pass is information at
    // 0 and a failed warning is 3, so both stay out; a failed check is 4 and a failed requirement
    // 7, so both are shown.
    unit_test_log.set_threshold_level(log_all_errors);
    EXPECT_FALSE(entry_is_logged(true, CHECK, CHECK_EQUAL));
    EXPECT_FALSE(entry_is_logged(false, WARN, CHECK_EQUAL));
    EXPECT_TRUE(entry_is_logged(false, CHECK, CHECK_EQUAL));
    EXPECT_TRUE(entry_is_logged(false, REQUIRE, CHECK_EQUAL));
    // A plain message has level 2, also under this threshold.
    EXPECT_FALSE(entry_is_logged(false, WARN, MSG_ONLY));
    EXPECT_TRUE(entry_is_logged(false, WARN, SET_CHECKPOINT)); // the checkpoint's text always counts

    // At a threshold of 2 messages get through whether the result is true or false, while a pass
    // is still information at 0, even for a requirement.
    unit_test_log.set_threshold_level(log_messages);
    EXPECT_TRUE(entry_is_logged(false, WARN, MSG_ONLY));
    EXPECT_TRUE(entry_is_logged(true, CHECK, MSG_ONLY));
    EXPECT_FALSE(entry_is_logged(true, REQUIRE, CHECK_PRED));

    // The lowest threshold used here lets passes through, and the tool level makes no difference
    // to them.
    unit_test_log.set_threshold_level(log_successful_tests);
    EXPECT_TRUE(entry_is_logged(true, WARN, CHECK_PRED));
}

TEST_F(engine_test, ReportUnlessLoggedSettlesOnlyUnshownChecks)
{
    unit_test_log.set_threshold_level(log_all_errors);
    // True means the check is settled and the caller need not build any texts. A failed warning
    // below the threshold is settled without a notification.
    EXPECT_TRUE(report_unless_logged(false, "t.cpp", 1, WARN, CHECK_MSG));
    EXPECT_TRUE(report_unless_logged(true, "t.cpp", 1, CHECK, CHECK_MSG));
    // False means the entry would be shown. Neither the log nor the observer has heard of the
    // check yet, so the caller still has to report it in full.
    EXPECT_FALSE(report_unless_logged(false, "t.cpp", 1, CHECK, CHECK_MSG));
    EXPECT_TRUE(m_record->take().empty());
    // The unshown pass still counted; the failed warning and the shown check were not reported.
    EXPECT_EQ(m_observer.texts(), std::vector<std::string>{"assertion pass"});
}

// ---- equal_impl and is_defined_impl

TEST(equal_impl_test, NarrowAndWideStrings)
{
    struct row {
        char const* left;
        char const* right;
        bool equal;
    };
    // Null equals nothing but null, not even the empty string, and a string is not equal to one it
    // merely begins, as "abc" and "ab" show.
    row const rows[] = {{nullptr, nullptr, true}, {nullptr, "", false},  {"", nullptr, false}, {"", "", true},
                        {"abc", "abc", true},     {"abc", "abd", false}, {"abc", "ab", false}};
    for (row const& r : rows) {
        // A std::string must not be built from a null pointer, so null is spelled out for the
        // trace.
        SCOPED_TRACE(std::string(r.left ? r.left : "null") + " vs " + (r.right ? r.right : "null"));
        predicate_result const pr = equal_impl(r.left, r.right);
        EXPECT_EQ(pr.p_predicate_value.get(), r.equal);
        // The comparison explains nothing itself, even when the strings differ; the operands'
        // values are left to the entry.
        EXPECT_TRUE(pr.has_empty_message());

        // Widens character by character, which is enough because the rows are plain ASCII. The
        // wide strings are named variables so that the pointers taken from them below stay valid.
        std::wstring const wl = r.left ? std::wstring(r.left, r.left + std::strlen(r.left)) : std::wstring();
        std::wstring const wr =
            r.right ? std::wstring(r.right, r.right + std::strlen(r.right)) : std::wstring();
        // Null has to be passed on as null: through the empty wide string that stands in for it
        // above, the rows of null against "" would compare equal.
        predicate_result const wpr =
            equal_impl(r.left ? wl.c_str() : nullptr, r.right ? wr.c_str() : nullptr);
        EXPECT_EQ(wpr.p_predicate_value.get(), r.equal);
    }
}

TEST(is_defined_impl_test, ComparesTheExpansionBehindItsLead)
{
    // The second text is an equals sign followed by what the name expands to. A name that is not a
    // macro expands to itself, so "= X" for X means undefined.
    EXPECT_FALSE(is_defined_impl("X", "= X"));
    EXPECT_TRUE(is_defined_impl("X", "= 1"));
    EXPECT_TRUE(is_defined_impl("X", "="));    // defined as nothing
    // The whole expansion has to match the name; sharing its beginning is not enough.
    EXPECT_TRUE(is_defined_impl("X", "= XY")); // expands to another name
}

// ---- print_log_value

enum class scoped { first = 1, second = 2 };
// Its value prints as the number 65, not as the character 'A', although the underlying type is
// char.
enum class scoped_char : char { a = 'A' };
enum unscoped { unscoped_third = 3 };

struct print_row {
    char const* name;
    // Wrapping the call in a function lets values of many types share one table.
    std::function<void(std::ostream&)> print;
    std::string expected;
};

TEST(print_log_value_test, EveryForm)
{
    // The byte 0xe9 prints as 0xffffffe9 because plain char is signed here and is widened to int
    // with its sign, whereas an unsigned char 0xff stays 0xff. Floating-point values take only the
    // digits they need: 0.1 + 0.2 needs 17, 1.1 needs two. They are written in decimals from 1e-5
    // to below 1e17 and in scientific form outside that range, so 1e16 is spelled out and 1e17 is
    // not.
    print_row const rows[] = {
        {"printable char", [](std::ostream& o) { print_log_value<char>()(o, 'A'); }, "'A'"},
        {"blank", [](std::ostream& o) { print_log_value<char>()(o, ' '); }, "' '"},
        {"tilde", [](std::ostream& o) { print_log_value<char>()(o, '~'); }, "'~'"},
        {"line feed", [](std::ostream& o) { print_log_value<char>()(o, '\n'); }, "0xa"},
        {"bell", [](std::ostream& o) { print_log_value<char>()(o, '\x07'); }, "0x7"},
        {"delete", [](std::ostream& o) { print_log_value<char>()(o, '\x7f'); }, "0x7f"},
        {"byte above 0x7f", [](std::ostream& o) { print_log_value<char>()(o, '\xe9'); }, "0xffffffe9"},
        {"signed char is a number", [](std::ostream& o) { print_log_value<signed char>()(o, 'A'); }, "65"},
        {"signed char below zero", [](std::ostream& o) { print_log_value<signed char>()(o, -5); }, "-5"},
        {"unsigned char", [](std::ostream& o) { print_log_value<unsigned char>()(o, 'A'); }, "0x41"},
        {"unsigned char 0xff", [](std::ostream& o) { print_log_value<unsigned char>()(o, 0xff); }, "0xff"},
        {"C string", [](std::ostream& o) { print_log_value<char const*>()(o, "abc"); }, "abc"},
        {"null C string", [](std::ostream& o) { print_log_value<char const*>()(o, nullptr); }, "null string"},
        {"wide ASCII", [](std::ostream& o) { print_log_value<wchar_t const*>()(o, L"abc"); }, "abc"},
        {"wide two-byte", [](std::ostream& o) { print_log_value<wchar_t const*>()(o, L"h\u00e9"); },
         "h\xc3\xa9"},
        {"wide three-byte", [](std::ostream& o) { print_log_value<wchar_t const*>()(o, L"\u20ac"); },
         "\xe2\x82\xac"},
        {"wide four-byte", [](std::ostream& o) { print_log_value<wchar_t const*>()(o, L"\U0001F600"); },
         "\xf0\x9f\x98\x80"},
        {"wide last scalar", [](std::ostream& o) { print_log_value<wchar_t const*>()(o, L"\U0010FFFF"); },
         "\xf4\x8f\xbf\xbf"},
        {"wide surrogate",
         [](std::ostream& o) {
             // Built element by element because a universal character name may not denote a
             // surrogate. It cannot be written as UTF-8 and comes out as an escape of four hex
             // digits, while the letters around it print as usual.
             wchar_t const s[] = {L'a', wchar_t(0xD800), L'b', 0};
             print_log_value<wchar_t const*>()(o, s);
         },
         "a\\ud800b"},
        {"wide last surrogate",
         [](std::ostream& o) {
             // The upper end of the surrogate range, which starts at 0xD800, so both of its bounds
             // are covered.
             wchar_t const s[] = {wchar_t(0xDFFF), 0};
             print_log_value<wchar_t const*>()(o, s);
         },
         "\\udfff"},
        {"wide beyond Unicode",
         [](std::ostream& o) {
             // One past the last code point, 0x10FFFF, which a row above still prints as four
             // UTF-8 bytes. The escape now has a capital U and eight digits. This row needs a
             // wchar_t of 32 bits.
             wchar_t const s[] = {wchar_t(0x110000), 0};
             print_log_value<wchar_t const*>()(o, s);
         },
         "\\U00110000"},
        {"wide negative",
         [](std::ostream& o) {
             // All bits set: the escape shows the value as unsigned, ffffffff, without a minus
             // sign.
             wchar_t const s[] = {wchar_t(-1), 0};
             print_log_value<wchar_t const*>()(o, s);
         },
         "\\Uffffffff"},
        {"null wide string", [](std::ostream& o) { print_log_value<wchar_t const*>()(o, nullptr); },
         "null string"},
        {"double 1.1", [](std::ostream& o) { print_log_value<double>()(o, 1.1); }, "1.1"},
        {"double 1", [](std::ostream& o) { print_log_value<double>()(o, 1.0); }, "1"},
        {"double in the 17th digit", [](std::ostream& o) { print_log_value<double>()(o, 0.1 + 0.2); },
         "0.30000000000000004"},
        {"double large", [](std::ostream& o) { print_log_value<double>()(o, 1e300); }, "1e+300"},
        {"double 1e-4 in decimals", [](std::ostream& o) { print_log_value<double>()(o, 0.0001); }, "0.0001"},
        {"double 1e-5 in decimals", [](std::ostream& o) { print_log_value<double>()(o, 1e-5); }, "0.00001"},
        {"double 1e-6 in scientific", [](std::ostream& o) { print_log_value<double>()(o, 1.5e-6); },
         "1.5e-06"},
        {"double 1e5 in decimals", [](std::ostream& o) { print_log_value<double>()(o, 1e5); }, "100000"},
        {"double all digits in decimals", [](std::ostream& o) { print_log_value<double>()(o, 123456789.0); },
         "123456789"},
        {"double below 1e17 in decimals", [](std::ostream& o) { print_log_value<double>()(o, 1e16); },
         "10000000000000000"},
        {"double 1e17 in scientific", [](std::ostream& o) { print_log_value<double>()(o, 1e17); }, "1e+17"},
        {"double negative", [](std::ostream& o) { print_log_value<double>()(o, -2.5e-3); }, "-0.0025"},
        {"double smallest denormal", [](std::ostream& o) { print_log_value<double>()(o, 5e-324); }, "5e-324"},
        {"double negative zero", [](std::ostream& o) { print_log_value<double>()(o, -0.0); }, "-0"},
        {"double infinity",
         [](std::ostream& o) { print_log_value<double>()(o, std::numeric_limits<double>::infinity()); },
         "inf"},
        {"double NaN",
         [](std::ostream& o) { print_log_value<double>()(o, std::numeric_limits<double>::quiet_NaN()); },
         "nan"},
        {"float 1.1", [](std::ostream& o) { print_log_value<float>()(o, 1.1f); }, "1.1"},
        {"long double 0.5", [](std::ostream& o) { print_log_value<long double>()(o, 0.5L); }, "0.5"},
        {"long double tenth", [](std::ostream& o) { print_log_value<long double>()(o, 0.1L); }, "0.1"},
        {"float in the 9th digit", [](std::ostream& o) { print_log_value<float>()(o, 0.1f + 0.2f); }, "0.3"},
        {"float 1e-7", [](std::ostream& o) { print_log_value<float>()(o, 1e-7f); }, "1e-07"},
        {"int through the stream", [](std::ostream& o) { print_log_value<int>()(o, -42); }, "-42"},
        {"string through the stream", [](std::ostream& o) { print_log_value<std::string>()(o, "s t"); },
         "s t"},
        {"char array as C string", [](std::ostream& o) { print_operand(o, "lit"); }, "\"lit\""},
        {"scoped enumeration", [](std::ostream& o) { print_log_value<scoped>()(o, scoped::second); }, "2"},
        {"scoped enumeration over char",
         [](std::ostream& o) { print_log_value<scoped_char>()(o, scoped_char::a); }, "65"},
        {"unscoped enumeration", [](std::ostream& o) { print_log_value<unscoped>()(o, unscoped_third); },
         "3"},
    };
    for (print_row const& r : rows) {
        SCOPED_TRACE(r.name);
        // A new stream for each row, since some forms change the stream's number format and would
        // spill into the rows after them.
        std::ostringstream out;
        r.print(out);
        EXPECT_EQ(out.str(), r.expected);
    }
}

TEST(print_log_value_test, HexadecimalFormsLeaveTheStreamInHexadecimal)
{
    std::ostringstream out;
    // A control character is written in hexadecimal with a base prefix, and neither setting is
    // undone, so the 255 that follows comes out as 0xff. Code that prints several values to one
    // stream has to reset the format itself.
    print_log_value<char>()(out, '\n');
    out << ' ' << 255;
    EXPECT_EQ(out.str(), "0xa 0xff");
}

TEST(print_log_value_test, FloatingPointIgnoresTheStreamPrecision)
{
    std::ostringstream out;
    // With this precision the stream itself would write 3.1.
    out.precision(2);
    print_log_value<double>()(out, 3.14159);
    EXPECT_EQ(out.str(), "3.14159");
}

TEST(print_log_value_test, OperandTextsStartEachValueFromTheDefaultFormat)
{
    operand_texts values;
    // The line feed comes first because it is printed in hexadecimal: if that format carried over,
    // the 10 would read 0xa.
    values << '\n' << 10 << std::string("s") << 2.5;
    EXPECT_STREQ(values[0], "0xa");
    EXPECT_STREQ(values[1], "10");
    EXPECT_STREQ(values[2], "\"s\""); // a string operand is quoted
    EXPECT_STREQ(values[3], "2.5");
    // An index past the last value gives an empty string, not null; EXPECT_STREQ would tell the
    // two apart.
    EXPECT_STREQ(values[4], ""); // beyond the values given
}

TEST(print_log_value_test, OperandTextsKeepEmptyValues)
{
    operand_texts values;
    // Empty strings at the start and at the end still take up a place each, so the indexes of the
    // other values do not shift. Their quotes keep them apart from a missing value.
    values << std::string() << std::string("b") << std::string();
    EXPECT_STREQ(values[0], "\"\"");
    EXPECT_STREQ(values[1], "\"b\"");
    EXPECT_STREQ(values[2], "\"\"");
}

// A value whose << fails its stream must not disturb the next value.
struct failing_value {};
std::ostream& operator<<(std::ostream& os, failing_value const&)
{
    // The text written before the failure is kept as the value's text, as the test below expects.
    os << "partial";
    os.setstate(std::ios_base::failbit);
    return os;
}

TEST(print_log_value_test, OperandTextsRecoverFromAFailedStream)
{
    operand_texts values;
    // A stream in a failed state ignores further output, so without clearing it the 7 would be
    // lost.
    values << failing_value() << 7;
    EXPECT_STREQ(values[0], "partial");
    EXPECT_STREQ(values[1], "7");
}

// A value whose << formats operand texts of its own, as a failing check inside it would.
struct nesting_value {};
std::ostream& operator<<(std::ostream& os, nesting_value const&)
{
    // Created while the outer object is in the middle of writing this value, so it must not write
    // into the stream the outer one is using. Its line feed also switches a stream to hexadecimal,
    // which must not reach the outer values.
    operand_texts inner;
    inner << 5 << '\n';
    // The inner texts are copied into the outer stream before the object that holds them is
    // destroyed on return.
    return os << "inner(" << inner[0] << ", " << inner[1] << ")";
}

TEST(print_log_value_test, OperandTextsNestInsideAValuesOutput)
{
    operand_texts outer;
    // The values on either side show that the nested use neither cut off the 1 before it nor put
    // its own text or number format into the 2 after it.
    outer << 1 << nesting_value() << 2;
    EXPECT_STREQ(outer[0], "1");
    EXPECT_STREQ(outer[1], "inner(5, 0xa)");
    EXPECT_STREQ(outer[2], "2");

    operand_texts next; // the shared stream is free again and starts empty
    next << 3;
    EXPECT_STREQ(next[0], "3");
}

// Groups digits in threes, as some national locales do.
struct grouping_punct : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // The string holds one byte of value 3, the size of a group, not the digit '3'. With it
    // 1234567 would be written 1,234,567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(print_log_value_test, OperandTextsIgnoreTheGlobalLocale)
{
    // The locale owns the facet made with new and deletes it. The call returns the locale that was
    // in force, kept so that it can be put back.
    std::locale const previous = std::locale::global(std::locale(std::locale::classic(), new grouping_punct));
    // Covers a stream that may have existed before the global locale changed; the second object
    // covers one made after it, since a new stream starts with the global locale.
    operand_texts values;
    values << 1234567;
    operand_texts nested; // a stream of its own, made while the global locale groups digits
    nested << 7654321;
    // Restored before the expectations, so that neither their messages nor later tests see grouped
    // digits.
    std::locale::global(previous);
    EXPECT_STREQ(values[0], "1234567");
    EXPECT_STREQ(nested[0], "7654321");
}

// ---- Closeness

TEST(closeness_test, RelativeDifferenceAgainstBothValues)
{
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const max = std::numeric_limits<double>::max();
    double const denorm = std::numeric_limits<double>::denorm_min();
    struct row {
        char const* name;
        // The tolerance is a percentage: 5 stands for a twentieth of the value.
        double left, right, tolerance_percent;
        bool close;
    };
    // The difference is held against each value in turn. For 1.1 and 1 it is 0.1, about 9% of one
    // and 10% of the other, both above 5. For 100 and 125 it is 25% and 20%, so a tolerance of 25
    // accepts them and 24 does not. Equal infinities need care because their difference is NaN,
    // and two zeros because dividing by them gives no ratio. The smallest denormal against its
    // double differs by 100% and 50%, which a tolerance of 100 just allows.
    row const rows[] = {
        {"worked example", 1.1, 1, 5, false},
        {"within tolerance", 100, 101, 1.5, true},
        {"exactly at the tolerance", 100, 125, 25, true}, // 25/100 and 25/125 are both within 25%
        {"against the smaller value", 100, 125, 24, false},
        {"both values must be close", 1, 2, 60, false}, // 1/2 is within, 1/1 is not
        {"both zero", 0, 0, 0, true},
        {"equal values with zero tolerance", 3.5, 3.5, 0, true},
        {"zero and a tiny value", 0, denorm, 100, false},
        {"denormals relative to each other", denorm, 2 * denorm, 100, true},
        {"huge difference of tiny values does not overflow", 1e-300, 1e300, 1e10, false},
        {"opposite extremes do not overflow", max, -max, 100, false},
        {"equal infinities", inf, inf, 0, true},
        {"infinity and a number", inf, 1, 100, false},
        {"NaN on the left", nan, 1, 100, false},
        {"NaN on the right", 1, nan, 100, false},
        {"NaN with itself", nan, nan, 100, false},
        {"negative values", -100, -101, 1.5, true},
        {"negative tolerance", 1, 1.0000001, -1, false},
        {"infinite tolerance", 1, 1e300, inf, true},
    };
    for (row const& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(check_is_close(r.left, r.right, r.tolerance_percent), r.close);
        // Swapping the operands also moves NaN, zero and infinity to the other side, so those rows
        // cover both positions.
        EXPECT_EQ(check_is_close(r.right, r.left, r.tolerance_percent), r.close); // symmetric
    }
}

TEST(closeness_test, OperandTypes)
{
    // The difference of 1 is exactly 1% of 100 and a little less of 101, so this pair sits on the
    // limit; with 102 it is 2% of the smaller value.
    EXPECT_TRUE(check_is_close(100, 101, 1)); // integers compare as double: 1% of each
    EXPECT_FALSE(check_is_close(100, 102, 1));
    EXPECT_TRUE(check_is_close(1.1f, 1.1f, 0));
    // The difference is about 0.00001%, far inside the tolerance of 0.001%.
    EXPECT_TRUE(check_is_close(1.0f, 1.0000001, 0.001)); // mixed: compared as double
    // The difference, 2e38, still fits a float; it is 200% of either value and so over the limit.
    EXPECT_FALSE(check_is_close(1e38f, -1e38f, 100));
}

TEST(closeness_test, Smallness)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        double value, tolerance;
        bool small;
    };
    // The limit itself counts as small and the sign of the value is ignored. NaN is never small,
    // and nothing is small against a tolerance of NaN.
    row const rows[] = {{0.001, 0.01, true}, {0.01, 0.01, true}, {-0.01, 0.01, true}, {-0.02, 0.01, false},
                        {0.02, 0.01, false}, {0, 0, true},       {nan, 1, false},     {1, nan, false}};
    for (row const& r : rows) {
        // Written with six decimals, enough to tell these rows apart in a failure message.
        SCOPED_TRACE(std::to_string(r.value) + " within " + std::to_string(r.tolerance));
        EXPECT_EQ(check_is_small(r.value, r.tolerance), r.small);
    }
    // Integers are accepted as well, here with a negative value exactly on the limit.
    EXPECT_TRUE(check_is_small(-3, 3));
}

} // namespace
