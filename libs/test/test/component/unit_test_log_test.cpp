// Component tests of the log core: what reaches the formatter, in what order, at every threshold.
#include <recording_log_formatter.hpp>

#include <varno/test/detail/fast_pass.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/output/compiler_log_formatter.hpp>
#include <varno/test/test_context.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iomanip>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace varno::unit_test;
using varno::execution_exception;
using varno_test_support::log_call_record;
using varno_test_support::recording_log_formatter;
using calls = std::vector<std::string>;

namespace {

// The case made from this is only named in log events; its body is not run here.
void empty_body() {}

// Units for the observer events; the framework's registry owns them.
test_suite& suite_s()
{
    // Made on the first call and reused, so all tests that log this suite name the same unit.
    static test_suite* s = new test_suite("s");
    return *s;
}
test_case& case_t1()
{
    static test_case* t = new test_case("t1", callback0<>(&empty_body));
    return *t;
}

// Writes one entry the way the assertion tools do.
void write_entry(log_level lev, std::vector<const_string> const& values, const_string file = "t.cpp",
                 std::size_t line = 12)
{
    // File, line and level go in before the values, because the entry starts at the first
    // non-empty value that passes the filter and is announced with what is known by then. If no
    // value passes, the closing end makes no formatter call.
    unit_test_log << log::begin() << log::file(file) << log::line(line) << lev;
    for (const_string v : values)
        unit_test_log << v;
    unit_test_log << log::end();
}

// Takes the code as a plain number so that tables and loops can hold it; the cast does not check
// that it names an enumerator.
execution_exception error_of(int code, const_string what = "boom")
{
    return execution_exception(execution_exception::error_code(code), what);
}

// The log is one object shared by all tests, so each test sets it to a known state and hands it
// back with the compiler format on std::cout. Between the two, every formatter call lands in
// m_record, and tests compare what take() returns with the exact calls they expect.
class LogCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: the log ignores a new stream or threshold while an entry is in
        // progress, so an entry left open would defeat the calls below.
        unit_test_log << log::end();
        unit_test_log.set_threshold_level(log_all_errors);
        unit_test_log.set_stream(m_sink);
        unit_test_log.set_formatter(new recording_log_formatter(m_record));
        // No checkpoint carried over from an earlier test.
        unit_test_log.test_unit_finish(case_t1(), 0);
        // Empties the record, so a test sees only the calls it causes itself.
        m_record->take();
    }

    void TearDown() override
    {
        // Many tests stop with an entry still open; it has to end before the settings below can
        // take effect.
        unit_test_log << log::end();
        unit_test_log.set_threshold_level(log_all_errors);
        unit_test_log.set_formatter(new output::compiler_log_formatter);
        // m_sink dies with the fixture, so the log has to let go of it here.
        unit_test_log.set_stream(std::cout);
    }

    // Returns the calls made since the last take and leaves the record empty, its list of streams
    // included. A test can therefore check one step at a time.
    calls take() { return m_record->take(); }

    std::ostringstream m_sink;
    // Shared with the formatter, so the record can still be read after a test has replaced that
    // formatter.
    std::shared_ptr<log_call_record> m_record = std::make_shared<log_call_record>();
};

// ---------------------------------------------------------------------------------------------
// The entry state machine: each row starts idle at the given threshold, runs its steps and
// expects exactly these formatter calls.

struct machine_case {
    // Used for printing only; the generated test name carries the row number instead.
    char const* name;
    log_level threshold;
    // Runs after the threshold is set, and may leave the entry open: TearDown ends it after the
    // comparison.
    std::function<void()> steps;
    calls expected;
};

// Names the row in test listings and failure messages.
void PrintTo(machine_case const& c, std::ostream* os)
{
    *os << c.name;
}

// Leaves the entry open on purpose. It opens only where level 4 passes the filter, so rows with a
// stricter threshold have to start their entry by themselves.
void start_error_entry()
{
    unit_test_log << log::begin() << log::file("t.cpp") << log::line(12) << log_all_errors
                  << const_string("a");
}

// An expected entry_start reads file:line, the number of the level, then the entry type:
// log_all_errors is 4 and shows as ERROR. The steps are lambdas, so building the table does not
// touch the log.
std::vector<machine_case> const machine_cases = {
    {"idle, value passing the filter: start then value",
     log_all_errors,
     [] { start_error_entry(); },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)"}},
    {"in progress, further values: values only",
     log_all_errors,
     [] { start_error_entry(), unit_test_log << const_string("b") << const_string("c"); },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "value(b)", "value(c)"}},
    {"in progress, end: finish once; a second end does nothing",
     log_all_errors,
     [] { start_error_entry(), unit_test_log << log::end() << log::end(); },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "entry_finish"}},
    {"in progress, begin: finish",
     log_all_errors,
     [] { start_error_entry(), unit_test_log << log::begin(); },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "entry_finish"}},
    {"idle, begin and end: nothing", log_all_errors, [] { unit_test_log << log::begin() << log::end(); }, {}},
    {"in progress, unit start logged: finish first",
     log_test_suites,
     [] { start_error_entry(), unit_test_log.test_unit_start(case_t1()); },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "entry_finish", "unit_start(case t1)"}},
    {"in progress, unit finish logged: finish first",
     log_test_suites,
     [] { start_error_entry(), unit_test_log.test_unit_finish(case_t1(), 7); },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "entry_finish", "unit_finish(case t1, 7)"}},
    {"in progress, unit skipped logged: finish first",
     log_test_suites,
     [] { start_error_entry(), unit_test_log.test_unit_skipped(suite_s()); },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "entry_finish", "unit_skipped(suite s)"}},
    {"in progress, unit events not logged: the entry stays open",
     log_all_errors,
     [] {
         // At log_all_errors unit events are not written, so neither of the two closes the entry,
         // and b still belongs to it.
         start_error_entry();
         unit_test_log.test_unit_start(case_t1());
         unit_test_log.test_unit_finish(case_t1(), 7);
         unit_test_log << const_string("b") << log::end();
     },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "value(b)", "entry_finish"}},
    {"in progress, exception logged: finish first",
     log_all_errors,
     [] { start_error_entry(), unit_test_log.exception_caught(error_of(205)); },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "entry_finish", "exception(boom)"}},
    {"in progress, exception not logged: the entry stays open",
     log_system_errors,
     [] {
         // Code 205 is hidden at log_system_errors, but so is an entry at log_all_errors. A fatal
         // entry is the one that can be open here while the exception is filtered out.
         unit_test_log << log::begin() << log::file("t.cpp") << log::line(12) << log_fatal_errors
                       << const_string("a");
         unit_test_log.exception_caught(error_of(205));
         unit_test_log << const_string("b");
     },
     {"entry_start(t.cpp:12, 7, FATAL_ERROR)", "value(a)", "value(b)"}},
    {"in progress, test start: idle without a finish",
     log_all_errors,
     [] { start_error_entry(), unit_test_log.test_start(2), unit_test_log << log::end(); },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "log_start(2)"}},
    {"filtered values: nothing, and the entry's end does nothing",
     log_all_errors,
     [] {
         // Level 3 against a threshold of 4: no value passes, so there is no entry for the end to
         // finish.
         write_entry(log_warnings, {"a", "b"});
     },
     {}},
    {"empty values: nothing",
     log_successful_tests,
     [] {
         // The lowest threshold filters out no entry level, so only the emptiness of the values
         // can explain the missing calls.
         write_entry(log_all_errors, {"", ""});
     },
     {}},
    {"empty first value: the entry starts with the second",
     log_all_errors,
     [] {
         write_entry(log_all_errors, {"", "b", "c"});
     },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(b)", "value(c)", "entry_finish"}},
    {"a filtered value inside a logged entry is dropped alone",
     log_all_errors,
     [] {
         // A level set inside an entry applies to the values after it: hidden comes at 3 and is
         // dropped, b at 7 is written. The entry keeps the level it started with, and no second
         // entry_start is made.
         start_error_entry();
         unit_test_log << log_warnings << const_string("hidden") << log_fatal_errors << const_string("b")
                       << log::end();
     },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "value(b)", "entry_finish"}},
    // Levels without an entry type are ignored entirely, even where the filter lets them pass.
    {"value at log_test_suites: ignored",
     log_successful_tests,
     [] { write_entry(log_test_suites, {"a"}); },
     {}},
    {"value at log_nothing: ignored", log_nothing, [] { write_entry(log_nothing, {"a"}); }, {}},
    {"value after begin without a level: ignored",
     log_successful_tests,
     [] { unit_test_log << log::begin() << const_string("a") << log::end(); },
     {}},
    {"value at log_nothing inside an entry: dropped, the entry goes on",
     log_all_errors,
     [] {
         // The level must be set again before b, since log_nothing would otherwise hold for it
         // too.
         start_error_entry();
         unit_test_log << log_nothing << const_string("x") << log_all_errors << const_string("b")
                       << log::end();
     },
     {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "value(b)", "entry_finish"}},
};

// Deriving from LogCore gives each row its own SetUp and TearDown, so an entry left open by one
// row cannot reach the next.
class LogStateMachine : public LogCore, public ::testing::WithParamInterface<machine_case> {};

TEST_P(LogStateMachine, MakesExactlyTheseFormatterCalls)
{
    machine_case const& c = GetParam();
    // Set while the log is idle; once the steps have opened an entry, it would be ignored.
    unit_test_log.set_threshold_level(c.threshold);
    c.steps();
    // Whole lists are compared, so a call that is missing, extra or out of order fails the row.
    EXPECT_EQ(take(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, LogStateMachine, ::testing::ValuesIn(machine_cases),
                         [](::testing::TestParamInfo<machine_case> const& info) {
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter name, which rules out the row descriptions. A row
                             // inserted in the middle renumbers the ones after it.
                             return "row" + std::to_string(info.index);
                         });

// ---------------------------------------------------------------------------------------------
// Filtering: at every threshold, which entry levels, unit events and caught errors are written.

struct threshold_case {
    // One row of what a threshold lets through, read by the LogFilter tests. A new kind of output
    // needs a column here and a test that reads it.
    log_level threshold;
    char const* entry_levels_shown; // per level 0..8: 1 shown, 0 filtered, . no entry type (never)
    bool unit_events_shown;
    // One character per code, in the order given: "001111" hides 200 and 205 and shows the codes
    // from 210 on.
    char const* codes_shown; // 200 205 210 215 220 225
    // The message is written at level 2, so it shows for thresholds 0 to 2 only.
    bool abort_message_shown;
};

void PrintTo(threshold_case const& c, std::ostream* os)
{
    *os << "threshold " << int(c.threshold);
}

// Take log_warnings, level 3: "0.011111." hides level 2, shows 3 to 7, and has dots at 1 and 8.
// Unit events stop after log_test_suites, while all six error codes remain shown up to
// log_cpp_exception_errors. The codes thus follow a scale of their own and cannot be worked out
// from the entry column.
std::vector<threshold_case> const threshold_cases = {
    {log_successful_tests, "1.111111.", true, "111111", true},
    {log_test_suites, "0.111111.", true, "111111", true},
    {log_messages, "0.111111.", false, "111111", true},
    {log_warnings, "0.011111.", false, "111111", false},
    {log_all_errors, "0.001111.", false, "111111", false},
    {log_cpp_exception_errors, "0.000111.", false, "111111", false},
    {log_system_errors, "0.000011.", false, "001111", false},
    {log_fatal_errors, "0.000001.", false, "000011", false},
    {log_nothing, "0.000000.", false, "000000", false},
};

// Each test of this fixture runs once per threshold and reads its own column of the row.
class LogFilter : public LogCore, public ::testing::WithParamInterface<threshold_case> {};

TEST_P(LogFilter, EntriesAtEachLevel)
{
    threshold_case const& c = GetParam();
    unit_test_log.set_threshold_level(c.threshold);
    // Indexed by level. Levels 4, 5 and 6 share the type ERROR; the empty strings at 1 and 8 are
    // not read, because those levels are not shown at any threshold.
    char const* const types[] = {"INFO",  "",      "MESSAGE",     "WARNING", "ERROR",
                                 "ERROR", "ERROR", "FATAL_ERROR", ""};
    for (int lev = 0; lev <= 8; ++lev) {
        SCOPED_TRACE("entry level " + std::to_string(lev));
        write_entry(log_level(lev), {"v"});
        // A dot counts as not shown, just like a 0; the difference is only for the reader of the
        // table.
        bool const shown = c.entry_levels_shown[lev] == '1';
        calls const expected =
            shown ? calls{"entry_start(t.cpp:12, " + std::to_string(lev) + ", " + types[lev] + ")",
                          "value(v)", "entry_finish"}
                  : calls{};
        EXPECT_EQ(take(), expected);
        // will_log must agree with what was really written. That includes level 8 at threshold
        // log_nothing, where the level equals the threshold and the answer is still no.
        EXPECT_EQ(unit_test_log.will_log(log_level(lev)), shown);
    }
    EXPECT_FALSE(unit_test_log.will_log(invalid_log_level));
}

TEST_P(LogFilter, UnitEvents)
{
    threshold_case const& c = GetParam();
    unit_test_log.set_threshold_level(c.threshold);
    // Suites and cases are mixed, so the filter is seen to work on both kinds of unit.
    unit_test_log.test_unit_start(suite_s());
    unit_test_log.test_unit_skipped(case_t1());
    unit_test_log.test_unit_finish(suite_s(), 0);
    calls const expected =
        c.unit_events_shown ? calls{"unit_start(suite s)", "unit_skipped(case t1)", "unit_finish(suite s, 0)"}
                            : calls{};
    EXPECT_EQ(take(), expected);
}

TEST_P(LogFilter, CaughtErrorsByCode)
{
    threshold_case const& c = GetParam();
    unit_test_log.set_threshold_level(c.threshold);
    int const codes[] = {200, 205, 210, 215, 220, 225};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("code " + std::to_string(codes[i]));
        unit_test_log.exception_caught(error_of(codes[i], "what"));
        // Taking after each code empties the record, so a call for one code cannot be counted for
        // the next.
        EXPECT_EQ(take(), c.codes_shown[i] == '1' ? calls{"exception(what)"} : calls{});
    }
}

TEST_P(LogFilter, AbortMessage)
{
    threshold_case const& c = GetParam();
    unit_test_log.set_threshold_level(c.threshold);
    unit_test_log.test_aborted();
    calls recorded = take();
    // The log's own entry names its source file; only the line number is normalised.
    for (std::string& call : recorded)
        call = std::regex_replace(call, std::regex(":[0-9]+,"), ":N,");
    // The abort message goes through the ordinary entry path: it has a start, one value and a
    // finish, and is filtered as a message.
    calls const expected = c.abort_message_shown
                               ? calls{"entry_start(varno/test/impl/unit_test_log.ipp:N, 2, MESSAGE)",
                                       "value(Test is aborted)", "entry_finish"}
                               : calls{};
    EXPECT_EQ(recorded, expected);
}

TEST_P(LogFilter, PassesBlockTheFastPathExactlyWhenShown)
{
    threshold_case const& c = GetParam();
    unit_test_log.set_threshold_level(c.threshold);
    // Looks at one bit only, since other reasons to block the fast path share the same word.
    bool const blocked =
        (ut_detail::g_fast_pass.blockers & ut_detail::fast_pass_state::log_shows_passes) != 0;
    // A passing assertion is written at log_successful_tests alone. At any higher threshold,
    // blocking for it would give up the fast path for nothing.
    EXPECT_EQ(blocked, c.threshold == log_successful_tests);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, LogFilter, ::testing::ValuesIn(threshold_cases),
                         [](::testing::TestParamInfo<threshold_case> const& info) {
                             // The number of the threshold is unique in the table, so these names
                             // stay the same when rows are moved.
                             return "threshold" + std::to_string(int(info.param.threshold));
                         });

// ---------------------------------------------------------------------------------------------

TEST_F(LogCore, OpenEntryBlocksTheFastPathUntilItEnds)
{
    // Reads the bit that tells the assertions' fast path that a log entry is open.
    auto open = [] {
        return (ut_detail::g_fast_pass.blockers & ut_detail::fast_pass_state::log_entry_open) != 0;
    };
    EXPECT_FALSE(open());
    write_entry(log_warnings, {"filtered"});
    // Left without an end on purpose: the bit must stay clear because the value was filtered, not
    // because an end cleared it.
    unit_test_log << log::begin() << log::file("t.cpp") << log::line(1) << log_warnings << const_string("x");
    EXPECT_FALSE(open()) << "a filtered entry never opens";
    start_error_entry();
    EXPECT_TRUE(open());
    unit_test_log << log::end();
    EXPECT_FALSE(open());
    start_error_entry();
    // Drops the open entry without an end, so the bit has to be cleared on this way out as well.
    unit_test_log.test_start(1);
    EXPECT_FALSE(open()) << "test_start leaves the entry state idle";
}

TEST_F(LogCore, FileNameBackslashesBecomeSlashes)
{
    // The literal holds single backslashes; each becomes one slash, and the drive's colon stays.
    write_entry(log_all_errors, {"v"}, "C:\\src\\dir\\t.cpp", 3);
    EXPECT_EQ(take(), (calls{"entry_start(C:/src/dir/t.cpp:3, 4, ERROR)", "value(v)", "entry_finish"}));
}

TEST_F(LogCore, BeginClearsThePreviousEntryData)
{
    write_entry(log_all_errors, {"v"}, "t.cpp", 3);
    take();
    // No file, line or level given: the level is log_nothing, so the value is ignored.
    unit_test_log << log::begin() << const_string("v") << log::end();
    unit_test_log << log::begin() << log_all_errors << const_string("w") << log::end();
    EXPECT_EQ(take(), (calls{"entry_start(:0, 4, ERROR)", "value(w)", "entry_finish"}));
}

TEST_F(LogCore, CollectorChainEndsTheEntryOnceAtTheEndOfTheExpression)
{
    // Sets only file and line; the level comes with the call on the next line, which keeps both.
    unit_test_log << log::begin() << log::file("t.cpp") << log::line(5);
    // The call returns a collector, and its destruction at the end of the full expression ends the
    // entry. That is why no log::end is written.
    unit_test_log(log_all_errors) << const_string("a") << const_string("b") << const_string("c");
    unit_test_log << log::begin() << log::file("t.cpp") << log::line(6);
    // The collector of a filtered chain ends an entry that never started, which must make no
    // formatter call.
    unit_test_log(log_warnings) << const_string("hidden");
    EXPECT_EQ(take(),
              (calls{"entry_start(t.cpp:5, 4, ERROR)", "value(a)", "value(b)", "value(c)", "entry_finish"}));
}

TEST_F(LogCore, CheckpointIsReportedWithTheNextCaughtError)
{
    // The checkpoint takes the file and line given just before it, and needs no entry around it.
    unit_test_log << log::file("t.cpp") << log::line(30) << log::checkpoint("before the call");
    unit_test_log.exception_caught(error_of(205, "std::runtime_error: boom"));
    EXPECT_EQ(take(), (calls{"exception(std::runtime_error: boom | checkpoint t.cpp:30 before the call)"}));

    unit_test_log << log::begin() << log::file("u.cpp") << log::line(40);
    // The checkpoint comes before the value but is written after it, as context at the end of the
    // entry. It takes the entry's own file and line, replaces the earlier checkpoint, and is still
    // there for the error caught afterwards.
    unit_test_log(log_all_errors) << log::checkpoint("second") << const_string("v");
    unit_test_log.exception_caught(error_of(210, "x"));
    EXPECT_EQ(take(),
              (calls{"entry_start(u.cpp:40, 4, ERROR)", "value(v)", "context(CHECKPOINT u.cpp:40 second)",
                     "entry_finish", "exception(x | checkpoint u.cpp:40 second)"}));
}

// ---------------------------------------------------------------------------------------------
// The context of a failure: the open scopes of the thread, outermost first, then the checkpoint,
// handed to the formatter between the entry's last value and its end.

// A scope whose text counts how often it was made, so a test can see that it is made lazily.
struct counted_scope {
    char const* text;
    int made = 0;

    // Static because a context_frame takes a plain function and an untyped pointer to its state.
    static void write(std::ostream& out, void const* state)
    {
        // Removing const to count is allowed only because the scopes in these tests are not const
        // objects.
        auto* self = static_cast<counted_scope*>(const_cast<void*>(state));
        ++self->made;
        out << self->text;
    }
};

TEST_F(LogCore, FailureEntryCarriesOpenScopesOutermostFirstThenTheCheckpoint)
{
    counted_scope outer{"row 3"}, inner{"input x"};
    // Set before the scopes open, yet reported after them: the position depends on the kind of
    // context, not on time.
    unit_test_log << log::file("c.cpp") << log::line(7) << log::checkpoint("cp");
    {
        // A frame is open from its construction to the end of the block, so f1 is the outer one.
        // Its backslash checks that scope file names are normalised like those of entries.
        context_frame f1(&counted_scope::write, &outer, "a\\b.cpp", 3);
        context_frame f2(&counted_scope::write, &inner, "a.cpp", 4);
        write_entry(log_all_errors, {"failed"});
    }
    // Both frames are closed by now, but the checkpoint was not used up by the first entry and
    // appears again.
    write_entry(log_all_errors, {"later"});
    EXPECT_EQ(take(),
              (calls{"entry_start(t.cpp:12, 4, ERROR)", "value(failed)", "context(SCOPE a/b.cpp:3 row 3)",
                     "context(SCOPE a.cpp:4 input x)", "context(CHECKPOINT c.cpp:7 cp)", "entry_finish",
                     "entry_start(t.cpp:12, 4, ERROR)", "value(later)", "context(CHECKPOINT c.cpp:7 cp)",
                     "entry_finish"}));
    // Two entries were written, but only the first lay inside the scope, so the text was made
    // once.
    EXPECT_EQ(outer.made, 1);
}

// Only failures carry the context, and its text is made only when their entry is written.
struct context_level_case {
    log_level entry_level;
    log_level threshold;
    bool shown;
};

class LogCoreContextLevels : public LogCore, public ::testing::WithParamInterface<context_level_case> {};

TEST_P(LogCoreContextLevels, ContextOnlyWithLoggedFailures)
{
    context_level_case const& c = GetParam();
    unit_test_log.set_threshold_level(c.threshold);
    counted_scope scope{"s"};
    // Opened before the entry is written and still open when it ends, which is when the context is
    // collected.
    context_frame frame(&counted_scope::write, &scope, "a.cpp", 1);
    write_entry(c.entry_level, {"v"});
    calls const recorded = take();
    bool const has_context =
        std::find(recorded.begin(), recorded.end(), "context(SCOPE a.cpp:1 s)") != recorded.end();
    EXPECT_EQ(has_context, c.shown);
    // A count of 0 shows that a filtered failure does not pay for building its context text.
    EXPECT_EQ(scope.made, c.shown ? 1 : 0);
}

// Levels 0 and 2 are written at the lowest threshold and still get no context, since they are not
// failures; a warning counts as one. In the last two rows the level is a failure but the filter
// drops it.
INSTANTIATE_TEST_SUITE_P(Levels, LogCoreContextLevels,
                         ::testing::Values(context_level_case{log_successful_tests, log_successful_tests,
                                                              false},
                                           context_level_case{log_messages, log_successful_tests, false},
                                           context_level_case{log_warnings, log_successful_tests, true},
                                           context_level_case{log_all_errors, log_all_errors, true},
                                           context_level_case{log_fatal_errors, log_all_errors, true},
                                           context_level_case{log_warnings, log_all_errors, false},
                                           context_level_case{log_all_errors, log_fatal_errors, false}));

// Writes something before it throws, so the test also shows that half-made text is discarded: the
// expected context holds only the replacement.
void throwing_scope(std::ostream& out, void const*)
{
    out << "partial";
    throw std::runtime_error("no text");
}

// The entry is ended from a destructor: a scope whose text throws must neither escape nor leave
// the entry open.
TEST_F(LogCore, ScopeTextThatThrowsIsReplacedAndTheEntryEnds)
{
    context_frame frame(&throwing_scope, nullptr, "a.cpp", 2);
    EXPECT_NO_THROW(write_entry(log_all_errors, {"v"}));
    EXPECT_EQ(take(),
              (calls{"entry_start(t.cpp:12, 4, ERROR)", "value(v)",
                     "context(SCOPE a.cpp:2 (the context message threw an exception))", "entry_finish"}));
    // A bit still set here would mean that the exception had cut the end of the entry short.
    EXPECT_EQ(ut_detail::g_fast_pass.blockers & ut_detail::fast_pass_state::log_entry_open, 0u);
}

// An error in a later unit must never be reported with an earlier unit's checkpoint, whether or
// not unit events are logged.
TEST_F(LogCore, CheckpointIsClearedAtEveryUnitEndWhateverTheThreshold)
{
    // The first two thresholds write the unit's finish and the last two do not, so both ways
    // through test_unit_finish have to clear the checkpoint.
    for (log_level threshold : {log_successful_tests, log_test_suites, log_all_errors, log_fatal_errors}) {
        SCOPED_TRACE("threshold " + std::to_string(int(threshold)));
        unit_test_log.set_threshold_level(threshold);
        unit_test_log << log::file("t.cpp") << log::line(30) << log::checkpoint("before");
        unit_test_log.test_unit_finish(case_t1(), 10);
        // Drops the unit_finish call that the first two thresholds record, so that one expectation
        // fits all four.
        take();
        // Code 225 is shown at each of these thresholds; a lower code such as 205 would vanish at
        // log_fatal_errors.
        unit_test_log.exception_caught(error_of(225, "late"));
        EXPECT_EQ(take(), calls{"exception(late)"});
    }
}

TEST_F(LogCore, SettingsAreIgnoredWhileAnEntryIsInProgress)
{
    std::ostringstream other;
    start_error_entry();
    unit_test_log.set_stream(other);
    // If this took effect, b would be filtered out; if the XML format below did, the recorder
    // would miss both b and the finish.
    unit_test_log.set_threshold_level(log_nothing);
    unit_test_log.set_format(XML);
    unit_test_log << const_string("b") << log::end();
    EXPECT_EQ(take(), (calls{"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "value(b)", "entry_finish"}));
    // The recorder notes the stream passed with each call, so a switch in the middle of the entry
    // would show here.
    for (std::ostream const* s : m_record->streams)
        EXPECT_EQ(s, &m_sink);

    // Idle again: the same settings now take effect.
    unit_test_log.set_stream(other);
    unit_test_log.set_threshold_level(log_warnings);
    write_entry(log_warnings, {"w"});
    EXPECT_EQ(take(), (calls{"entry_start(t.cpp:12, 3, WARNING)", "value(w)", "entry_finish"}));
    // The take above emptied the streams as well, so a second entry is written to fill them again:
    // start, value and finish make three.
    ASSERT_EQ(m_record->streams.size(), 0u);
    write_entry(log_warnings, {"w"});
    ASSERT_EQ(m_record->streams.size(), 3u);
    EXPECT_EQ(m_record->streams[0], &other);
    // other is destroyed when this function returns, before TearDown runs, and the log still works
    // on the stream it leaves. It must therefore be back on m_sink by then.
    unit_test_log.set_stream(m_sink);
}

TEST_F(LogCore, NullFormatterIsIgnored)
{
    // The recorder from SetUp stays installed, as the full set of calls below shows.
    unit_test_log.set_formatter(nullptr);
    write_entry(log_all_errors, {"v"});
    EXPECT_EQ(take(), (calls{"entry_start(t.cpp:12, 4, ERROR)", "value(v)", "entry_finish"}));
}

TEST_F(LogCore, InvalidThresholdIsIgnored)
{
    unit_test_log.set_threshold_level(log_warnings);
    // The earlier threshold of 3 stays in force, so a warning is still written.
    unit_test_log.set_threshold_level(invalid_log_level);
    write_entry(log_warnings, {"w"});
    EXPECT_EQ(take(), (calls{"entry_start(t.cpp:12, 3, WARNING)", "value(w)", "entry_finish"}));
}

TEST_F(LogCore, SetFormatInstallsTheNamedFormatter)
{
    // Only the formatter changes; the output still goes to m_sink, where the text can be read.
    unit_test_log.set_format(XML);
    unit_test_log.test_start(1);
    unit_test_log.test_finish();
    EXPECT_EQ(m_sink.str(), "<TestLog></TestLog>");

    // Clears the XML text so that the next comparison sees only what the second format writes.
    m_sink.str("");
    unit_test_log.set_format(CLF);
    unit_test_log.test_start(1);
    unit_test_log.test_finish();
    EXPECT_EQ(m_sink.str(), "Running 1 test case...\n");
    EXPECT_TRUE(take().empty()) << "the recording formatter was replaced";
}

TEST_F(LogCore, BeginRestoresTheStreamStateOfWhenTheStreamWasSet)
{
    std::ios_base::fmtflags const flags = m_sink.flags();
    std::streamsize const precision = m_sink.precision();
    // The width lasts only until the next formatted output, so nothing may be written to m_sink
    // before the check.
    m_sink << std::hex << std::setprecision(3) << std::setw(9);
    // The begin alone restores the state, without a value or an open entry. What it restores was
    // saved in SetUp, when the stream was set.
    unit_test_log << log::begin();
    EXPECT_EQ(m_sink.flags(), flags);
    EXPECT_EQ(m_sink.precision(), precision);
    EXPECT_EQ(m_sink.width(), 0);
}

// Test-unit events and caught errors are protected in the same way, so a test that leaves the
// stream in hexadecimal cannot garble a testing time or a line number.
TEST_F(LogCore, LoggedEventsRestoreTheStreamStateToo)
{
    std::ios_base::fmtflags const flags = m_sink.flags();
    // Unit events are written at this threshold, and so is code 205, so each of the four events
    // really is a logged one.
    unit_test_log.set_threshold_level(log_test_suites);
    for (auto event :
         std::vector<std::function<void()>>{[] { unit_test_log.test_unit_start(case_t1()); },
                                            [] { unit_test_log.test_unit_finish(case_t1(), 1); },
                                            [] { unit_test_log.test_unit_skipped(case_t1()); },
                                            [] { unit_test_log.exception_caught(error_of(205)); }}) {
        // Set again for each event, because the event before has already put the flags back.
        m_sink << std::hex << std::showbase;
        event();
        EXPECT_EQ(m_sink.flags(), flags);
    }
}

TEST_F(LogCore, SetStreamRestoresTheStreamItLeaves)
{
    std::ostringstream other;
    std::ios_base::fmtflags const flags = m_sink.flags();
    m_sink << std::hex;
    unit_test_log.set_stream(other);
    EXPECT_EQ(m_sink.flags(), flags);
    // Leaves other before it goes out of scope at the end of the test.
    unit_test_log.set_stream(m_sink);
}

TEST_F(LogCore, RunStartAndFinishIgnoreTheThreshold)
{
    // The strictest setting hides every entry, unit event and error code in the table above, so
    // these two calls clearly bypass the filter.
    unit_test_log.set_threshold_level(log_nothing);
    unit_test_log.test_start(3);
    unit_test_log.test_finish();
    EXPECT_EQ(take(), (calls{"log_start(3)", "log_finish"}));
}

TEST_F(LogCore, RunStartWritesBuildInformationWhenAskedFor)
{
    // Kept in arrays because argv holds pointers to writable characters, which string literals are
    // not.
    char prog[] = "prog", build_info_yes[] = "--build_info=yes", build_info_no[] = "--build_info=no";
    char* argv_yes[] = {prog, build_info_yes, nullptr};
    int argc = 2;
    runtime_config::init(&argc, argv_yes);
    unit_test_log.test_start(3);
    EXPECT_EQ(take(), (calls{"log_start(3)", "log_build_info"}));

    // Checks the negative form and also turns the option off again: the configuration is global,
    // and later tests would otherwise get an extra log_build_info call.
    char* argv_no[] = {prog, build_info_no, nullptr};
    // init receives the count by pointer and may change it, so it is set again before the second
    // parse.
    argc = 2;
    runtime_config::init(&argc, argv_no);
    unit_test_log.test_start(3);
    EXPECT_EQ(take(), (calls{"log_start(3)"}));
}

TEST_F(LogCore, ObserverNotificationsWithoutLogOutput)
{
    // With the lowest threshold nothing is held back by the filter, so an empty record means that
    // these notifications have no output at all.
    unit_test_log.set_threshold_level(log_successful_tests);
    unit_test_log.assertion_result(true);
    unit_test_log.assertion_result(false);
    unit_test_log.test_unit_aborted(case_t1());
    EXPECT_TRUE(take().empty());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Threads

// An entry that one thread has started keeps every other thread's entry out until it ends: the
// second thread's entry, written whole while the first one is open, reaches the formatter after.
TEST_F(LogCore, AnEntryOfOneThreadIsNeverSplitByAnotherThreadsEntry)
{
    unit_test_log << log::begin() << log::file("first.cpp") << log::line(1) << log_all_errors
                  << const_string("first, part one");
    // Started while the first entry is open. The expected order holds however late the thread gets
    // to run, so the test does not depend on timing.
    std::thread second([] { write_entry(log_all_errors, {"second, whole"}, "second.cpp", 2); });
    unit_test_log << const_string("first, part two") << log::end();
    // Joined only after the first entry has ended: the second thread may be waiting for that end,
    // and joining earlier could hang.
    second.join();
    EXPECT_EQ(take(), (calls{"entry_start(first.cpp:1, 4, ERROR)", "value(first, part one)",
                             "value(first, part two)", "entry_finish", "entry_start(second.cpp:2, 4, ERROR)",
                             "value(second, whole)", "entry_finish"}));
}

// Entries of many threads at once: each one's calls stay together.
TEST_F(LogCore, EntriesOfManyThreadsAtOnceStayWhole)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            // Every thread writes the same entry, so the check need not know which thread comes
            // first, only that the five calls of an entry stay together.
            for (int i = 0; i < 200; ++i)
                write_entry(log_all_errors, {"a", "b", "c"});
        });
    for (std::thread& t : threads)
        t.join();
    calls const recorded = take();
    // Eight threads with 200 entries of five calls each make 8000 calls; a lost entry would show
    // here.
    ASSERT_EQ(recorded.size(), 8u * 200u * 5u);
    calls const one_entry = {"entry_start(t.cpp:12, 4, ERROR)", "value(a)", "value(b)", "value(c)",
                             "entry_finish"};
    // Call 7 has to be value(b), since 7 % 5 is 2. Two entries mixed together would break this
    // pattern at the first call out of place.
    for (std::size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(recorded[i], one_entry[i % one_entry.size()]) << "call " << i;
}

// A thread that ends in the middle of an entry it wrote by hand does not keep the log: the next
// entry of another thread ends the one left open first (without this thread's context), then is
// written whole, whether it starts with a begin or with its level.
TEST_F(LogCore, AThreadThatEndsInsideAnEntryDoesNotKeepTheLog)
{
    // The join is part of the helper: when it returns, the thread has ended and only its open
    // entry is left.
    auto leave_an_entry_open = [] {
        std::thread([] {
            unit_test_log << log::begin() << log::file("left.cpp") << log::line(1) << log_all_errors
                          << const_string("left open");
        }).join();
    };
    // The thread wrote no end. The entry_finish comes from the next entry, which closes this one
    // before it starts.
    calls const left = {"entry_start(left.cpp:1, 4, ERROR)", "value(left open)", "entry_finish"};

    leave_an_entry_open();
    write_entry(log_all_errors, {"after"});
    calls expected = left;
    expected.insert(expected.end(), {"entry_start(t.cpp:12, 4, ERROR)", "value(after)", "entry_finish"});
    EXPECT_EQ(take(), expected);

    leave_an_entry_open();
    unit_test_log(log_all_errors) << const_string("after");
    expected = left;
    expected.insert(expected.end(), {"entry_start(:0, 4, ERROR)", "value(after)", "entry_finish"});
    EXPECT_EQ(take(), expected);
}
