// Component tests of the execution monitor: the exception table, signals, time-outs, nesting,
// the message buffer, translators, and the process state it must leave as it found it.
#include <varno/test/execution_monitor.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <ios>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {

using varno::execution_aborted;
using varno::execution_exception;
using varno::execution_monitor;
using varno::unit_test::callback0;

// ---------------------------------------------------------------------------------------------
// The process state the monitor touches, captured so that a whole "before" and "after" can be
// compared as text (a difference then reads as a diff).

int const watched_signals[] = {SIGFPE, SIGTRAP, SIGSEGV, SIGBUS, SIGABRT, SIGALRM};
// SIGALRM is missing here because it is tied to the time-out and not to catch_system_errors, and
// the tests check the two groups separately.
int const fault_signals[] = {SIGFPE, SIGTRAP, SIGSEGV, SIGBUS, SIGABRT};

char const* signal_name(int sig)
{
    switch (sig) {
    case SIGFPE:
        return "SIGFPE";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGABRT:
        return "SIGABRT";
    case SIGALRM:
        return "SIGALRM";
    default:
        return "other";
    }
}

// This is the type that the language lets a signal handler write while the interrupted code reads
// it.
volatile sig_atomic_t s_foreign_signal = 0;

// The disposition the "foreign" environment gives every watched signal: a program's own handler.
// A real memory fault reaching it could only repeat, so it ends the test program loudly.
extern "C" void foreign_handler(int sig)
{
    s_foreign_signal = sig;
    if (sig == SIGSEGV || sig == SIGBUS) {
        // write and _exit may be called from a signal handler, whereas stream output and exit may
        // not. The length leaves out the terminating NUL.
        char const text[] = "memory fault reached the program's own handler\n";
        // The result is stored because some C libraries warn when the result of write is dropped.
        ssize_t ignored = write(2, text, sizeof text - 1);
        (void)ignored;
        _exit(97);
    }
}

// The C library adds the kernel's SA_RESTORER flag (not in the public headers) to whatever was
// asked for; it says nothing about the monitor.
int requested_flags(struct sigaction const& sa)
{
#if defined(__linux__)
    // Clearing the bit lets the flags be compared with those that were passed in. On x86 Linux
    // 0x0C000000 becomes 0x08000000, which is SA_ONSTACK alone.
    int const restorer_flag = 0x04000000;
    return sa.sa_flags & ~restorer_flag;
#else
    return sa.sa_flags;
#endif
}

std::string describe_mask(sigset_t const& mask)
{
    std::string text = "{";
    // Signal numbers start at 1. sigismember gives -1 for a number it rejects, so the comparison
    // with 1 leaves such numbers out. An empty set reads "{ }", and one that holds signal 10 reads
    // "{ 10 }".
    for (int sig = 1; sig < NSIG; ++sig)
        if (sigismember(&mask, sig) == 1)
            text += " " + std::to_string(sig);
    return text + " }";
}

std::string describe_handler(struct sigaction const& sa)
{
    if (sa.sa_handler == SIG_DFL)
        return "SIG_DFL";
    if (sa.sa_handler == SIG_IGN)
        return "SIG_IGN";
    if (sa.sa_handler == &foreign_handler)
        return "foreign";
    // The monitor's handler is not known by address here, so the tests recognise it as "other":
    // neither a default, nor ignored, nor the program's own.
    return "other";
}

struct process_state {
    // The entries run parallel to watched_signals, so the array size and the loops over 6 must
    // change together with that list.
    struct sigaction actions[6];
    stack_t alternate_stack;
    sigset_t blocked;
    itimerval timer;

    static process_state capture()
    {
        process_state state;
        // A null new action makes sigaction a pure query. The calls below do the same in their own
        // way, so a capture changes nothing and can be taken even inside a monitored function.
        for (int i = 0; i < 6; ++i)
            sigaction(watched_signals[i], nullptr, &state.actions[i]);
        sigaltstack(nullptr, &state.alternate_stack);
        // With a null set the first argument is ignored and the current mask is just read.
        sigprocmask(SIG_BLOCK, nullptr, &state.blocked);
        getitimer(ITIMER_REAL, &state.timer);
        return state;
    }

    // The signal must be one of watched_signals, because the search falls back to the first entry
    // for a number it does not find.
    struct sigaction const& action(int sig) const
    {
        for (int i = 0; i < 6; ++i)
            if (watched_signals[i] == sig)
                return actions[i];
        return actions[0];
    }

    // A zero it_value is how the system reports a timer that is not running.
    bool timer_pending() const { return timerisset(&timer.it_value); }
    long long timer_left_us() const { return timer.it_value.tv_sec * 1000000LL + timer.it_value.tv_usec; }

    // Everything except the time a pending timer has left, which runs on by itself.
    std::string describe() const
    {
        std::ostringstream out;
        // The hexadecimal mode stays on in the stream until it is changed, so std::dec follows the
        // flags at once and the numbers further down stay decimal.
        for (int i = 0; i < 6; ++i)
            out << signal_name(watched_signals[i]) << ": " << describe_handler(actions[i]) << " flags 0x"
                << std::hex << requested_flags(actions[i]) << std::dec << " mask "
                << describe_mask(actions[i].sa_mask) << "\n";
        // The address and size mean nothing for a disabled stack, so they are left out to keep two
        // disabled states equal.
        if (alternate_stack.ss_flags & SS_DISABLE)
            out << "alternate stack: disabled\n";
        else
            out << "alternate stack: " << alternate_stack.ss_sp << " size " << alternate_stack.ss_size
                << " flags " << alternate_stack.ss_flags << "\n";
        out << "blocked: " << describe_mask(blocked) << "\n";
        // Whether the timer runs and its interval are part of the text, so a lost alarm and a
        // changed interval both show up as a difference.
        out << "timer: " << (timer_pending() ? "pending" : "none") << ", interval "
            << timer.it_interval.tv_sec << "s " << timer.it_interval.tv_usec << "us\n";
        return out.str();
    }
};

// Checks that the state after a call is the one before it: the same text, and a pending timer
// still pending with no more time than it had.
void expect_same_state(process_state const& before, process_state const& after)
{
    EXPECT_EQ(before.describe(), after.describe());
    // If just one of the two timers is pending, the texts above already differ. The time left may
    // only shrink, since a restored timer must not be given back time that has passed.
    if (before.timer_pending() && after.timer_pending()) {
        EXPECT_LE(after.timer_left_us(), before.timer_left_us());
    }
}

// ---------------------------------------------------------------------------------------------
// What one call produced, copied out of the exception at once (its text views a shared buffer).

struct outcome {
    // The defaults describe a call that returned 0. The result counts only when threw is false,
    // and the code and message only when it is true.
    bool threw = false;
    int result = 0;
    int code = 0;
    std::string message;
};

// The test framework prints outcomes through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, outcome const& o)
{
    if (!o.threw)
        return out << "returned " << o.result;
    return out << "threw " << o.code << " \"" << o.message << "\"";
}

bool operator==(outcome const& x, outcome const& y)
{
    // Just the half that applies is compared, so a stale result in a failed outcome cannot make
    // two equal failures differ.
    return x.threw == y.threw &&
           (x.threw ? x.code == y.code && x.message == y.message : x.result == y.result);
}

outcome returned(int result)
{
    outcome o;
    o.result = result;
    return o;
}

outcome failed(int code, std::string message)
{
    outcome o;
    o.threw = true;
    o.code = code;
    o.message = std::move(message);
    return o;
}

outcome run(execution_monitor& monitor, callback0<int> const& F, bool catch_system_errors = true,
            int timeout = 0)
{
    // Only the monitor's own exception type is turned into an outcome. Anything else that escapes
    // execute goes on to the test framework and fails the test.
    try {
        return returned(monitor.execute(F, catch_system_errors, timeout));
    } catch (execution_exception const& ex) {
        return failed(ex.code(), std::string(ex.what().begin(), ex.what().size()));
    }
}

// ---------------------------------------------------------------------------------------------
// Monitored functions. None of them owns heap memory while a signal abandons it, so a leak
// checker sees nothing.

#if defined(__clang__) || defined(__GNUC__)
#define NO_UNDEFINED_BEHAVIOUR_CHECK __attribute__((no_sanitize("undefined")))
#else
#define NO_UNDEFINED_BEHAVIOUR_CHECK
#endif

// The pointer itself is volatile, so the compiler has to load it at run time and cannot act on
// knowing that it is null.
int* volatile s_null_pointer = nullptr;
// Volatile operands keep the division from being worked out, or removed, at compile time.
volatile int s_numerator = 1;
volatile int s_zero = 0;
volatile int s_spin = 0;
// It is never set. Because it is volatile, the compiler must assume that the recursion could end
// and has to keep the calls.
volatile bool s_stop_recursing = false;

// The fault itself is what is tested, so the undefined-behaviour checker must not intercept it.
NO_UNDEFINED_BEHAVIOUR_CHECK int write_through_null()
{
    *s_null_pointer = 1;
    return 0;
}

NO_UNDEFINED_BEHAVIOUR_CHECK int divide_by_zero()
{
    return s_numerator / s_zero;
}

int call_abort()
{
    std::abort();
}

template <int Sig> int raise_signal()
{
    // The return below is reached only when a handler returns or the signal is ignored. The tests
    // use this to tell a signal that was passed on from one that was caught.
    raise(Sig);
    return 0;
}

long long monotonic_us()
{
    // The monotonic clock does not jump when the system time is set, so the give-up limit of the
    // spinning function holds.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

// Spins until interrupted; gives up after a generous while so that a missing time-out fails the
// test instead of hanging it.
int spin_until_interrupted()
{
    // The limit is 20 seconds, far beyond the one second that the tests allow this function. The
    // -1 it then returns matches none of the expected outcomes.
    long long const give_up_at = monotonic_us() + 20 * 1000000LL;
    while (monotonic_us() < give_up_at)
        s_spin = s_spin + 1;
    return -1;
}

int recurse_without_end(int depth)
{
    // Each level takes at least 512 bytes of stack, and volatile keeps the array from being
    // optimised away.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (s_stop_recursing)
        return frame[0];
    // The addition after the call means that the call is not the last action, so it cannot be
    // turned into a loop that never uses up the stack.
    return recurse_without_end(depth + 1) + frame[0];
}

int overflow_the_stack()
{
    return recurse_without_end(0);
}

int return_17()
{
    return 17;
}

// ---------------------------------------------------------------------------------------------
// Fixtures. Each test runs in an environment whose previous signal state it then restores.

class execution_monitor_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The capture has to come before a derived fixture installs its environment, or TearDown
        // would restore that environment and not the original one.
        m_original = process_state::capture();
        s_foreign_signal = 0;
    }

    void TearDown() override
    {
        // The timer is stopped first. An alarm still running could otherwise go off after SIGALRM
        // has its original action back, which by default ends the program.
        itimerval none{};
        setitimer(ITIMER_REAL, &none, nullptr);
        for (int i = 0; i < 6; ++i)
            sigaction(watched_signals[i], &m_original.actions[i], nullptr);
        sigaltstack(&m_original.alternate_stack, nullptr);
        // SIG_SETMASK replaces the whole mask, so signals that a test blocked are unblocked here.
        sigprocmask(SIG_SETMASK, &m_original.blocked, nullptr);
    }

    // A program that has its own handlers (with flags and a mask of their own) and its own
    // alternate stack, so that "restored" cannot be mistaken for "reset to the default".
    void install_foreign_environment()
    {
        // The flags and the mask differ from what the monitor installs, which is SA_ONSTACK and an
        // empty mask. A restore that put back the handler alone would be noticed.
        struct sigaction foreign {};
        foreign.sa_handler = &foreign_handler;
        foreign.sa_flags = SA_RESTART | SA_NODEFER;
        sigemptyset(&foreign.sa_mask);
        sigaddset(&foreign.sa_mask, SIGUSR1);
        for (int sig : watched_signals)
            sigaction(sig, &foreign, nullptr);

        // The stack lives in the fixture object, so it must be out of use before that object goes.
        // TearDown sees to this by putting the original stack back.
        stack_t stack{};
        stack.ss_sp = m_foreign_stack;
        stack.ss_size = sizeof m_foreign_stack;
        sigaltstack(&stack, nullptr);
    }

    void install_default_environment()
    {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        for (int sig : watched_signals)
            sigaction(sig, &dfl, nullptr);

        stack_t disabled{};
        // SS_DISABLE turns the alternate stack off, and the other fields are then ignored.
        disabled.ss_flags = SS_DISABLE;
        sigaltstack(&disabled, nullptr);
    }

    // A pending timer with an interval, as a program's own alarm would be.
    static void arm_foreign_timer()
    {
        // 100 seconds is far longer than these tests need, so the alarm stays pending without
        // firing. The interval of 50 seconds is there to be compared, as it would be lost if just
        // the remaining time were restored.
        itimerval timer{};
        timer.it_value.tv_sec = 100;
        timer.it_interval.tv_sec = 50;
        setitimer(ITIMER_REAL, &timer, nullptr);
    }

    execution_monitor m_monitor;

private:
    process_state m_original;
    alignas(16) char m_foreign_stack[64 * 1024];
};

class execution_monitor_foreign_test : public execution_monitor_test {
protected:
    void SetUp() override
    {
        // The base class saves the original state first, and the foreign handlers go on top of it.
        execution_monitor_test::SetUp();
        install_foreign_environment();
    }
};

// ---------------------------------------------------------------------------------------------
// Results and the exception table.

TEST_F(execution_monitor_foreign_test, ReturnsTheFunctionsResultLeavingNothingChanged)
{
    // Both switches are tried alone and together. The time-out of -1 has to act like no time-out.
    struct {
        bool catch_system_errors;
        int timeout;
    } const settings[] = {{true, 0}, {false, 0}, {true, 3}, {false, 3}, {true, -1}};

    for (auto const& s : settings) {
        SCOPED_TRACE(testing::Message()
                     << "catch_system_errors " << s.catch_system_errors << " timeout " << s.timeout);
        // The state is captured again for each setting, so a change is blamed on the call that
        // made it.
        process_state const before = process_state::capture();
        EXPECT_EQ(returned(17), run(m_monitor, &return_17, s.catch_system_errors, s.timeout));
        expect_same_state(before, process_state::capture());
    }
}

struct user_logic_error : std::logic_error {
    user_logic_error() : std::logic_error("user logic") {}
};
// This type derives straight from std::exception, so no more specific entry of the table can match
// it.
struct user_exception : std::exception {
    char const* what() const noexcept override { return "user exception"; }
};
struct not_a_std_exception {};

// "prefix" + what() of a default-constructed E: the library's own texts are its business.
template <typename E> std::string with_what(char const* prefix)
{
    // The text is taken from a real object at run time, because standard libraries word their
    // default messages differently.
    return std::string(prefix) + E().what();
}

TEST_F(execution_monitor_foreign_test, TranslatesEveryKindOfEscapingException)
{
    struct row {
        char const* name;
        int (*function)();
        outcome expected;
    };
    // The rows share this code except for two. execution_aborted is no failure and yields the
    // result 0, and an execution_exception keeps the code and text it was thrown with, without a
    // prefix.
    int const cpp = execution_exception::cpp_exception_error;
    // A type without an entry of its own is reported under its nearest listed base:
    // bad_array_new_length appears as std::bad_alloc, and the user class derived from logic_error
    // as std::logic_error. Text is cut at an embedded NUL, so the five characters "te\0xt" give
    // "te". A null C string gives just the prefix.
    row const table[] = {
        {"execution_aborted", []() -> int { throw execution_aborted(); }, returned(0)},
        {"C string", []() -> int { throw "oops"; }, failed(cpp, "C string: oops")},
        {"null C string", []() -> int { throw static_cast<char const*>(nullptr); },
         failed(cpp, "C string: ")},
        {"std::string", []() -> int { throw std::string("text"); }, failed(cpp, "std::string: text")},
        {"std::string with a NUL", []() -> int { throw std::string("te\0xt", 5); },
         failed(cpp, "std::string: te")},
        {"bad_alloc", []() -> int { throw std::bad_alloc(); },
         failed(cpp, with_what<std::bad_alloc>("std::bad_alloc: "))},
        {"bad_array_new_length", []() -> int { throw std::bad_array_new_length(); },
         failed(cpp, with_what<std::bad_array_new_length>("std::bad_alloc: "))},
        {"bad_cast", []() -> int { throw std::bad_cast(); },
         failed(cpp, with_what<std::bad_cast>("std::bad_cast: "))},
        {"bad_typeid", []() -> int { throw std::bad_typeid(); },
         failed(cpp, with_what<std::bad_typeid>("std::bad_typeid: "))},
        {"bad_exception", []() -> int { throw std::bad_exception(); },
         failed(cpp, with_what<std::bad_exception>("std::bad_exception: "))},
        {"domain_error", []() -> int { throw std::domain_error("dom"); },
         failed(cpp, "std::domain_error: dom")},
        {"invalid_argument", []() -> int { throw std::invalid_argument("arg"); },
         failed(cpp, "std::invalid_argument: arg")},
        {"length_error", []() -> int { throw std::length_error("len"); },
         failed(cpp, "std::length_error: len")},
        {"out_of_range", []() -> int { throw std::out_of_range("index 7"); },
         failed(cpp, "std::out_of_range: index 7")},
        {"range_error", []() -> int { throw std::range_error("rng"); }, failed(cpp, "std::range_error: rng")},
        {"overflow_error", []() -> int { throw std::overflow_error("over"); },
         failed(cpp, "std::overflow_error: over")},
        {"underflow_error", []() -> int { throw std::underflow_error("under"); },
         failed(cpp, "std::underflow_error: under")},
        {"logic_error", []() -> int { throw std::logic_error("logic"); },
         failed(cpp, "std::logic_error: logic")},
        {"runtime_error", []() -> int { throw std::runtime_error("boom"); },
         failed(cpp, "std::runtime_error: boom")},
        {"exception", []() -> int { throw std::exception(); },
         failed(cpp, with_what<std::exception>("std::exception: "))},
        {"user class derived from logic_error", []() -> int { throw user_logic_error(); },
         failed(cpp, "std::logic_error: user logic")},
        {"user class derived from exception", []() -> int { throw user_exception(); },
         failed(cpp, "std::exception: user exception")},
        {"int", []() -> int { throw 42; }, failed(cpp, "unknown type")},
        {"class of no standard base", []() -> int { throw not_a_std_exception(); },
         failed(cpp, "unknown type")},
        {"execution_exception",
         []() -> int { throw execution_exception(execution_exception::user_fatal_error, "own"); },
         failed(execution_exception::user_fatal_error, "own")},
    };

    for (row const& r : table) {
        SCOPED_TRACE(r.name);
        process_state const before = process_state::capture();
        // The same monitor runs all the rows, so a failed call must leave it ready for the next
        // one.
        EXPECT_EQ(r.expected, run(m_monitor, r.function));
        expect_same_state(before, process_state::capture());
    }
}

TEST_F(execution_monitor_test, StreamFailureIsReportedUnderItsNearestListedBase)
{
    // std::ios_base::failure derives from std::system_error and through it from
    // std::runtime_error. The table has no entry for the first two, so the third gives the prefix.
    std::ios_base::failure const failure("stream");
    EXPECT_EQ(failed(execution_exception::cpp_exception_error,
                     std::string("std::runtime_error: ") + failure.what()),
              run(m_monitor, [&]() -> int { throw failure; }));
}

TEST_F(execution_monitor_test, ExecutionExceptionThrownByTheFunctionKeepsItsOwnText)
{
    // The array is static because the exception refers to the text without owning it, and the text
    // is still read after the throwing function has gone.
    static char const own_text[] = "kept as given";
    try {
        m_monitor.execute(
            []() -> int { throw execution_exception(execution_exception::user_error, own_text); });
        FAIL() << "nothing thrown";
    } catch (execution_exception const& ex) {
        EXPECT_EQ(execution_exception::user_error, ex.code());
        // This compares addresses and not characters: the exception must arrive with its original
        // text and not with a copy from the message buffer.
        EXPECT_EQ(own_text, ex.what().begin());
    }
}

// ---------------------------------------------------------------------------------------------
// The message buffer.

TEST_F(execution_monitor_test, LongDetailIsCutSoThatTheMessageHolds511Characters)
{
    std::string const prefix = "std::runtime_error: ";
    std::string const detail(600, 'x');
    outcome const o = run(m_monitor, [&]() -> int { throw std::runtime_error(detail); });
    // The prefix is 20 characters long, so 491 of the 600 x's fit: 20 + 491 = 511.
    EXPECT_EQ(
        failed(execution_exception::cpp_exception_error, prefix + detail.substr(0, 511 - prefix.size())), o);
    EXPECT_EQ(511u, o.message.size());
}

TEST(report_error, ComposesAtMost511CharactersWhateverTheLengths)
{
    struct row {
        std::string msg1;
        std::string msg2;
        std::string expected;
    };
    std::string const a511(511, 'a');
    // The first text has priority. After 510 characters one more fits, so "bc" gives just "b", and
    // after 511 there is no room at all. A NUL ends only the text it is in: "ab\0cd" followed by
    // "ef" gives "abef".
    row const table[] = {
        {"", "", ""},
        {"prefix: ", "detail", "prefix: detail"},
        {std::string(510, 'a'), "bc", std::string(510, 'a') + "b"},
        {a511, "bc", a511},
        {std::string(700, 'a'), "bc", a511},
        {"p", std::string(700, 'b'), "p" + std::string(510, 'b')},
        {std::string("ab\0cd", 5), "ef", "abef"},
        {"ab", std::string("cd\0ef", 5), "abcd"},
    };

    for (row const& r : table) {
        SCOPED_TRACE(testing::Message() << r.msg1.size() << " + " << r.msg2.size() << " characters");
        try {
            // The std::string arguments carry their length with them, so the rows with an embedded
            // NUL do reach the function with all five characters.
            varno::detail::report_error(execution_exception::system_error, r.msg1, r.msg2);
        } catch (execution_exception const& ex) {
            EXPECT_EQ(execution_exception::system_error, ex.code());
            EXPECT_EQ(r.expected, std::string(ex.what().begin(), ex.what().size()));
            // The character just past the text must be a NUL, so what() can also be read as a C
            // string. For the longest message this makes 512 bytes in all.
            EXPECT_EQ('\0', *ex.what().end());
        }
    }
}

TEST_F(execution_monitor_test, TwoErrorsInARowShareOneBuffer)
{
    // Same lengths, so that the first record's view shows exactly the second text.
    execution_exception first(execution_exception::no_error, "");
    try {
        m_monitor.execute([]() -> int { throw std::runtime_error("first"); });
    } catch (execution_exception const& ex) {
        // The assignment copies the view and not the characters, which is why this record shows
        // the second error's text further down.
        first = ex;
    }
    EXPECT_EQ("std::runtime_error: first", first.what());

    try {
        m_monitor.execute([]() -> int { throw std::runtime_error("other"); });
    } catch (execution_exception const& second) {
        // Equal start addresses show that both records view the same buffer. Whoever needs a
        // message for longer has to copy it before the next error.
        EXPECT_EQ(first.what().begin(), second.what().begin());
        EXPECT_EQ("std::runtime_error: other", first.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Signals and time-outs.

struct signal_row {
    char const* name;
    int (*function)();
    outcome expected;
};

// The two memory signals share one text and the fatal code, while the others name their signal and
// use the plain system error. Real faults stand beside raised signals, since the two reach a
// handler in different ways.
signal_row const signal_table[] = {
    {"null pointer write", &write_through_null,
     failed(execution_exception::system_fatal_error, "signal: memory access violation")},
    {"abort()", &call_abort,
     failed(execution_exception::system_error, "signal: SIGABRT (application abort requested)")},
    {"raise(SIGFPE)", &raise_signal<SIGFPE>,
     failed(execution_exception::system_error, "signal: SIGFPE (arithmetic exception)")},
    {"integer division by zero", &divide_by_zero,
     failed(execution_exception::system_error, "signal: SIGFPE (arithmetic exception)")},
    {"raise(SIGTRAP)", &raise_signal<SIGTRAP>,
     failed(execution_exception::system_error, "signal: SIGTRAP (perhaps integer divide by zero)")},
    {"raise(SIGBUS)", &raise_signal<SIGBUS>,
     failed(execution_exception::system_fatal_error, "signal: memory access violation")},
    {"raise(SIGSEGV)", &raise_signal<SIGSEGV>,
     failed(execution_exception::system_fatal_error, "signal: memory access violation")},
};

TEST_F(execution_monitor_foreign_test, TurnsEachFaultSignalIntoItsError)
{
    for (signal_row const& r : signal_table) {
        SCOPED_TRACE(r.name);
        // Twice: the first signal must leave nothing blocked or half-done for the second.
        for (int round = 0; round < 2; ++round) {
            // The comparison includes the signal mask. A handler that is left by a jump leaves its
            // own signal blocked unless the mask is put back, and the second round would then
            // fail.
            process_state const before = process_state::capture();
            EXPECT_EQ(r.expected, run(m_monitor, r.function));
            expect_same_state(before, process_state::capture());
        }
    }
    EXPECT_EQ(0, s_foreign_signal) << "a signal reached the program's own handler";
}

TEST_F(execution_monitor_foreign_test, FaultSignalsKeepTheProgramsDispositionsWhenNotCaught)
{
    // SIGSEGV and SIGBUS are left out because foreign_handler ends the program on them. SIGABRT is
    // raised and not caused by abort(), since abort() ends the program even when a handler
    // returns.
    for (int (*raise_it)() : {&raise_signal<SIGFPE>, &raise_signal<SIGTRAP>, &raise_signal<SIGABRT>}) {
        s_foreign_signal = 0;
        // The result 0 shows that the program's handler ran and returned, and that the function
        // then went on to its end.
        EXPECT_EQ(returned(0), run(m_monitor, raise_it, false, 0));
        EXPECT_NE(0, s_foreign_signal);
    }
}

TEST_F(execution_monitor_foreign_test, TimesOutAnEndlessFunction)
{
    // The time-out has to work with catch_system_errors switched off too, as the alarm is handled
    // apart from the faults.
    for (bool catch_system_errors : {true, false}) {
        SCOPED_TRACE(testing::Message() << "catch_system_errors " << catch_system_errors);
        process_state const before = process_state::capture();
        EXPECT_EQ(
            failed(execution_exception::timeout_error, "signal: SIGALRM (timeout while executing function)"),
            run(m_monitor, &spin_until_interrupted, catch_system_errors, 1));
        expect_same_state(before, process_state::capture());
        // alarm(0) cancels a pending alarm and returns the seconds it had left, so 0 means that
        // the call left none behind.
        EXPECT_EQ(0u, alarm(0));
    }
    EXPECT_EQ(0, s_foreign_signal);
}

// What is in force while the function runs: exactly what the call asked for, nothing more.
TEST_F(execution_monitor_foreign_test, InstallsOnlyWhatTheCallAsksFor)
{
    // The time-outs of -1 and -7 must neither arm the alarm nor replace the SIGALRM handler.
    struct row {
        bool catch_system_errors;
        int timeout;
    } const table[] = {{true, 0}, {false, 0}, {true, 3}, {false, 3}, {false, -1}, {true, -7}};

    // The smallest usable signal stack depends on the machine, so the size is asked for at run
    // time and is not a constant.
    long const minimum_stack = sysconf(_SC_MINSIGSTKSZ);
    for (row const& r : table) {
        SCOPED_TRACE(testing::Message()
                     << "catch_system_errors " << r.catch_system_errors << " timeout " << r.timeout);
        process_state const before = process_state::capture();
        process_state inside;
        run(
            m_monitor,
            [&]() -> int {
                // The capture is taken from within the monitored function, when the monitor's
                // settings are in force. Its checks wait until the call is over.
                inside = process_state::capture();
                return 0;
            },
            r.catch_system_errors, r.timeout);

        auto expect_monitor_action = [&](int sig) {
            struct sigaction const& sa = inside.action(sig);
            EXPECT_EQ("other", describe_handler(sa)) << signal_name(sig);
            // SA_ONSTACK makes the handler run on the alternate stack. Without it a stack overflow
            // would leave the handler no room to run in.
            EXPECT_EQ(SA_ONSTACK, requested_flags(sa)) << signal_name(sig);
            EXPECT_EQ("{ }", describe_mask(sa.sa_mask)) << signal_name(sig);
        };
        for (int sig : fault_signals) {
            if (r.catch_system_errors) {
                expect_monitor_action(sig);
            } else {
                EXPECT_EQ("foreign", describe_handler(inside.action(sig))) << signal_name(sig);
            }
        }
        if (r.timeout > 0) {
            expect_monitor_action(SIGALRM);
            EXPECT_TRUE(inside.timer_pending());
            // The timer has been running for a moment when it is read, so at most the full
            // time-out is left: 3000000 microseconds for a time-out of 3.
            EXPECT_LE(inside.timer_left_us(), r.timeout * 1000000LL);
            // A zero interval makes the alarm fire once and not repeat.
            EXPECT_FALSE(timerisset(&inside.timer.it_interval));
        } else {
            EXPECT_EQ("foreign", describe_handler(inside.action(SIGALRM)));
            EXPECT_FALSE(inside.timer_pending()) << "a time-out of " << r.timeout << " armed the alarm";
        }
        // The monitor brings its own stack only when it installs a handler. The rows with neither
        // faults nor a time-out must still see the program's stack.
        if (r.catch_system_errors || r.timeout > 0) {
            EXPECT_EQ(0, inside.alternate_stack.ss_flags);
            EXPECT_NE(before.alternate_stack.ss_sp, inside.alternate_stack.ss_sp);
            EXPECT_GE(static_cast<long>(inside.alternate_stack.ss_size), 4 * minimum_stack);
        } else {
            EXPECT_EQ(before.alternate_stack.ss_sp, inside.alternate_stack.ss_sp);
        }
        expect_same_state(before, process_state::capture());
    }
}

TEST_F(execution_monitor_foreign_test, RunsAfterAStackOverflowIsReported)
{
    // The second overflow needs the alternate stack again after the first handler was left by a
    // jump, so it shows that the stack is not still counted as in use.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        process_state const before = process_state::capture();
        EXPECT_EQ(failed(execution_exception::system_fatal_error, "signal: memory access violation"),
                  run(m_monitor, &overflow_the_stack));
        expect_same_state(before, process_state::capture());
        // An ordinary call after the overflow shows that the normal stack is usable again too.
        EXPECT_EQ(returned(17), run(m_monitor, &return_17));
    }
}

// ---------------------------------------------------------------------------------------------
// After every outcome, in a program with default dispositions and in one with its own, with and
// without a pending alarm of its own: everything as before the call.

struct environment {
    bool foreign;
    bool pending_timer;
};

class execution_monitor_environment_test : public execution_monitor_test,
                                           public ::testing::WithParamInterface<environment> {
protected:
    void SetUp() override
    {
        // The original state is saved before one of the two environments is installed over it.
        execution_monitor_test::SetUp();
        if (GetParam().foreign)
            install_foreign_environment();
        else
            install_default_environment();
        if (GetParam().pending_timer) {
            // A default SIGALRM would end the program if the timer were given back too early.
            arm_foreign_timer();
        }
    }
};

int nested_fault()
{
    execution_monitor inner;
    try {
        // The inner call has a time-out of its own, so running this under an outer time-out also
        // makes the inner monitor set the outer alarm aside and give it back.
        inner.execute(&raise_signal<SIGFPE>, true, 2);
    } catch (execution_exception const&) {
        // The fault is used up here, so the outer monitor sees an ordinary return, and the table
        // row expects no exception.
        return 1;
    }
    return 0;
}

TEST_P(execution_monitor_environment_test, LeavesTheProcessStateAsItFoundIt)
{
    struct row {
        char const* name;
        int (*function)();
        bool catch_system_errors;
        int timeout;
        // This records only whether the call throws, since the texts are checked elsewhere.
        // execution_aborted counts as not throwing.
        bool throws;
    } const table[] = {
        {"return", &return_17, true, 0, false},
        {"return, nothing caught", &return_17, false, 0, false},
        {"return with a time-out", &return_17, true, 3, false},
        {"exception", []() -> int { throw std::runtime_error("x"); }, true, 3, true},
        {"execution_aborted", []() -> int { throw execution_aborted(); }, true, 3, false},
        {"raise(SIGFPE)", &raise_signal<SIGFPE>, true, 0, true},
        {"raise(SIGFPE) with a time-out", &raise_signal<SIGFPE>, true, 3, true},
        {"null pointer write", &write_through_null, true, 3, true},
        {"abort()", &call_abort, true, 0, true},
        {"time-out", &spin_until_interrupted, true, 1, true},
        {"a nested monitor's caught fault", &nested_fault, true, 3, false},
    };

    for (auto const& r : table) {
        SCOPED_TRACE(r.name);
        // The state is captured anew for each row, because a pending alarm has less time left with
        // every row that runs.
        process_state const before = process_state::capture();
        outcome const o = run(m_monitor, r.function, r.catch_system_errors, r.timeout);
        EXPECT_EQ(r.throws, o.threw) << o;
        process_state const after = process_state::capture();
        expect_same_state(before, after);
        // This ties the timer to the environment that was asked for and not just to the capture
        // before this row.
        EXPECT_EQ(GetParam().pending_timer, after.timer_pending());
    }
    EXPECT_EQ(0, s_foreign_signal);
}

INSTANTIATE_TEST_SUITE_P(environments, execution_monitor_environment_test,
                         ::testing::Values(environment{false, false}, environment{false, true},
                                           environment{true, false}, environment{true, true}),
                         [](::testing::TestParamInfo<environment> const& info) {
                             return std::string(info.param.foreign ? "own_handlers" : "default_handlers") +
                                    (info.param.pending_timer ? "_pending_alarm" : "_no_alarm");
                         });

// ---------------------------------------------------------------------------------------------
// Nested monitors.

TEST_F(execution_monitor_foreign_test, InnerMonitorCatchesItsOwnFaultAndOuterOneGoesOn)
{
    process_state const before = process_state::capture();
    // These two captures surround the inner call while the outer monitor's handlers are active, so
    // they compare the outer monitor's settings and not the program's.
    process_state outer_before_inner;
    process_state outer_after_inner;
    outcome inner_outcome;

    outcome const outer_outcome = run(m_monitor, [&]() -> int {
        outer_before_inner = process_state::capture();
        execution_monitor inner;
        // The inner outcome is stored and not returned, because the outer function goes on after
        // the inner fault and ends with a fault of its own.
        inner_outcome = run(inner, &write_through_null, true, 2);
        outer_after_inner = process_state::capture();
        // The outer monitor is the jump target again.
        raise(SIGABRT);
        return 0;
    });

    EXPECT_EQ(failed(execution_exception::system_fatal_error, "signal: memory access violation"),
              inner_outcome);
    EXPECT_EQ(failed(execution_exception::system_error, "signal: SIGABRT (application abort requested)"),
              outer_outcome);
    // The inner monitor must put back the outer one's handlers, stack and mask. Putting back the
    // program's own would fail here.
    expect_same_state(outer_before_inner, outer_after_inner);
    expect_same_state(before, process_state::capture());
}

TEST_F(execution_monitor_foreign_test, InnerMonitorsErrorPassesThroughTheOuterUnchanged)
{
    outcome const o = run(m_monitor, [&]() -> int {
        execution_monitor inner;
        // execute is called directly and not through run(), so the inner monitor's exception
        // leaves the function and reaches the outer monitor.
        return inner.execute(&raise_signal<SIGTRAP>);
    });
    EXPECT_EQ(failed(execution_exception::system_error, "signal: SIGTRAP (perhaps integer divide by zero)"),
              o);
}

TEST_F(execution_monitor_foreign_test, OuterTimeOutStillFiresAfterAnInnerCallWithATimeOut)
{
    outcome inner_outcome;
    outcome const o = run(
        m_monitor,
        [&]() -> int {
            execution_monitor inner;
            // The inner time-out of 5 seconds replaces the outer one of 1 second for a moment. If
            // the outer alarm were not armed again afterwards, the spinning function would give up
            // after 20 seconds and return -1.
            inner_outcome = run(inner, &return_17, true, 5);
            return spin_until_interrupted();
        },
        true, 1);

    EXPECT_EQ(returned(17), inner_outcome);
    EXPECT_EQ(
        failed(execution_exception::timeout_error, "signal: SIGALRM (timeout while executing function)"), o);
    EXPECT_EQ(0u, alarm(0));
}

TEST_F(execution_monitor_foreign_test, InnerTimeOutFiresInsideAnOuterCallWithALongerOne)
{
    outcome inner_outcome;
    process_state inside_after_inner;
    outcome const o = run(
        m_monitor,
        [&]() -> int {
            execution_monitor inner;
            // The inner alarm fires after 1 second of the outer 30. It has to end the inner call
            // alone, and the outer function goes on to return 3.
            inner_outcome = run(inner, &spin_until_interrupted, false, 1);
            inside_after_inner = process_state::capture();
            return 3;
        },
        true, 30);

    EXPECT_EQ(
        failed(execution_exception::timeout_error, "signal: SIGALRM (timeout while executing function)"),
        inner_outcome);
    EXPECT_EQ(returned(3), o);
    // Part of the outer time-out must still be running here, although the inner call used the
    // process's one real-time timer.
    EXPECT_TRUE(inside_after_inner.timer_pending()) << "the outer time-out was lost";
    EXPECT_EQ(0u, alarm(0));
}

// ---------------------------------------------------------------------------------------------
// Translators.

struct my_error : std::runtime_error {
    // The type derives from std::runtime_error, so a translator for either type matches it.
    // Without translators it would be reported under std::runtime_error.
    explicit my_error(int v) : std::runtime_error("my error"), value(v) {}
    int value;
};

class execution_monitor_translator_test : public execution_monitor_foreign_test {
protected:
    // A translator that writes down what it saw and returns.
    template <typename Exception> void register_recording(char const* name)
    {
        // The translator keeps the name as a pointer, so the caller passes a literal. It can take
        // part in later calls too, since it stays registered with the monitor.
        m_monitor.register_exception_translator<Exception>(
            [this, name](Exception const& e) { m_seen.push_back(std::string(name) + ": " + e.what()); });
    }

    std::vector<std::string> m_seen;
};

// A translator that returns normally reports no success: the call still fails with this one fixed
// text, whatever the exception said.
outcome const translated = failed(execution_exception::cpp_exception_error, "translated exception");

TEST_F(execution_monitor_translator_test, TranslatorThatReturnsLeavesTheCallFailed)
{
    int seen_value = 0;
    // The translator receives the real object and not just its text, so a member such as value can
    // be read.
    m_monitor.register_exception_translator<my_error>([&](my_error const& e) { seen_value = e.value; });

    EXPECT_EQ(translated, run(m_monitor, []() -> int { throw my_error(7); }));
    EXPECT_EQ(7, seen_value);

    // The link stays registered for the next call.
    seen_value = 0;
    EXPECT_EQ(translated, run(m_monitor, []() -> int { throw my_error(8); }));
    EXPECT_EQ(8, seen_value);
}

TEST_F(execution_monitor_translator_test, WhatNoTranslatorHandlesPassesToTheTable)
{
    register_recording<my_error>("my_error");
    process_state const before = process_state::capture();

    // Four ways of ending follow that the my_error translator must stay out of: a plain return, an
    // unrelated exception, an abandoned call and a signal.
    EXPECT_EQ(returned(17), run(m_monitor, &return_17));
    EXPECT_EQ(failed(execution_exception::cpp_exception_error, "std::out_of_range: index 7"),
              run(m_monitor, []() -> int { throw std::out_of_range("index 7"); }));
    EXPECT_EQ(returned(0), run(m_monitor, []() -> int { throw execution_aborted(); }));
    EXPECT_EQ(failed(execution_exception::system_error, "signal: SIGFPE (arithmetic exception)"),
              run(m_monitor, &raise_signal<SIGFPE>));
    EXPECT_TRUE(m_seen.empty());
    expect_same_state(before, process_state::capture());
}

TEST_F(execution_monitor_translator_test, NewestTranslatorIsTriedFirst)
{
    // Both runtime_error translators match a my_error as well. The newest one takes it, so the
    // more specific one registered in between is never asked, and each exception is recorded once.
    register_recording<std::runtime_error>("first runtime_error");
    register_recording<my_error>("my_error");
    register_recording<std::runtime_error>("second runtime_error");

    EXPECT_EQ(translated, run(m_monitor, []() -> int { throw my_error(1); }));
    EXPECT_EQ(translated, run(m_monitor, []() -> int { throw std::runtime_error("plain"); }));
    EXPECT_EQ((std::vector<std::string>{"second runtime_error: my error", "second runtime_error: plain"}),
              m_seen);
}

TEST_F(execution_monitor_translator_test, WhatATranslatorThrowsReachesOnlyEarlierLinksThenTheTable)
{
    // The order of registration decides the outcome. The logic_error thrown by the my_error
    // translator meets this earlier recorder. The overflow_error thrown by the domain_error
    // translator does not meet the recorder registered after it and falls through to the table.
    register_recording<std::logic_error>("logic_error");
    m_monitor.register_exception_translator<my_error>(
        [](my_error const&) { throw std::logic_error("converted"); });
    m_monitor.register_exception_translator<std::domain_error>(
        [](std::domain_error const&) { throw std::overflow_error("converted"); });
    register_recording<std::overflow_error>("overflow_error, registered last");

    EXPECT_EQ(translated, run(m_monitor, []() -> int { throw my_error(1); }));
    EXPECT_EQ(failed(execution_exception::cpp_exception_error, "std::overflow_error: converted"),
              run(m_monitor, []() -> int { throw std::domain_error("d"); }));
    // The single record shows that the overflow_error recorder was skipped. It also shows that the
    // domain_error, which is itself a logic_error, was taken by its own newer translator first.
    EXPECT_EQ((std::vector<std::string>{"logic_error: converted"}), m_seen);
}

TEST_F(execution_monitor_translator_test, TranslatorThatThrowsExecutionAbortedAbandonsTheCall)
{
    bool reported = false;
    m_monitor.register_exception_translator<my_error>([&](my_error const&) {
        reported = true;
        // A translator can report the problem itself and then throw this to end the call as if it
        // had returned 0.
        throw execution_aborted();
    });
    EXPECT_EQ(returned(0), run(m_monitor, []() -> int { throw my_error(1); }));
    EXPECT_TRUE(reported);
}

TEST_F(execution_monitor_translator_test, ExecutionExceptionFromATranslatorPassesUnlessItClaimsNoError)
{
    m_monitor.register_exception_translator<my_error>([](my_error const& e) {
        // An error that claims to be no error must not turn a failed call into a good one, so the
        // call is reported with the fixed translated text.
        if (e.value == 0)
            throw execution_exception(execution_exception::no_error, "all is well");
        throw execution_exception(execution_exception::user_fatal_error, "fatal from translator");
    });

    EXPECT_EQ(failed(execution_exception::user_fatal_error, "fatal from translator"),
              run(m_monitor, []() -> int { throw my_error(1); }));
    EXPECT_EQ(translated, run(m_monitor, []() -> int { throw my_error(0); }));
}

TEST_F(execution_monitor_translator_test, TranslatorsRunUnderTheSignalAndAlarmHandling)
{
    register_recording<my_error>("my_error");
    process_state const before = process_state::capture();

    // A registered translator changes nothing for signals: the time-out and the memory fault keep
    // their own errors, and the translator still works in the call after them.
    EXPECT_EQ(
        failed(execution_exception::timeout_error, "signal: SIGALRM (timeout while executing function)"),
        run(m_monitor, &spin_until_interrupted, true, 1));
    EXPECT_EQ(failed(execution_exception::system_fatal_error, "signal: memory access violation"),
              run(m_monitor, &write_through_null));
    EXPECT_EQ(translated, run(m_monitor, []() -> int { throw my_error(1); }));
    expect_same_state(before, process_state::capture());
}

// ---------------------------------------------------------------------------------------------
// std::terminate inside a call: a fatal error that says what terminate was given. A plain
// abort() stays the non-fatal SIGABRT.

void throw_logic_error() noexcept(false)
{
    throw std::logic_error("no way out");
}

void throw_through_noexcept() noexcept
{
    // The exception cannot leave a noexcept function, so the runtime calls std::terminate while
    // the exception is still the current one. That is how its type and text can be reported.
    throw_logic_error();
}

TEST_F(execution_monitor_foreign_test, TerminateIsAFatalErrorThatSaysWhatItWasGiven)
{
    int const fatal = execution_exception::system_fatal_error;
    struct row {
        char const* name;
        int (*function)();
        outcome expected;
    } const table[] = {
        {"without an exception", []() -> int { std::terminate(); },
         failed(fatal, "std::terminate called without an exception")},
        {"out of a noexcept function",
         []() -> int {
             throw_through_noexcept();
             return 0;
         },
         failed(fatal, "std::terminate called, exception: std::logic_error: no way out")},
        {"a plain abort after them", &call_abort,
         failed(execution_exception::system_error, "signal: SIGABRT (application abort requested)")},
    };

    // The terminate handler is not part of process_state, so it is compared on its own after each
    // row.
    std::terminate_handler const programs_own = std::get_terminate();
    for (row const& r : table) {
        SCOPED_TRACE(r.name);
        process_state const before = process_state::capture();
        EXPECT_EQ(r.expected, run(m_monitor, r.function));
        expect_same_state(before, process_state::capture());
        EXPECT_EQ(programs_own, std::get_terminate());
    }
}

// ---------------------------------------------------------------------------------------------
// Signals the caller has blocked: unblocked for the call, blocked again after it.

TEST_F(execution_monitor_foreign_test, SignalsTheCallerBlockedAreUnblockedForTheCallOnly)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    // A real memory fault while SIGSEGV is blocked ends the program without running a handler, and
    // a blocked alarm would never interrupt the loop. The monitor therefore has to unblock them
    // for the call.
    for (int sig : {SIGALRM, SIGFPE, SIGSEGV})
        sigaddset(&blocked, sig);
    ASSERT_EQ(0, sigprocmask(SIG_BLOCK, &blocked, nullptr));

    struct row {
        char const* name;
        int (*function)();
        int timeout;
        outcome expected;
    } const table[] = {
        {"time-out", &spin_until_interrupted, 1,
         failed(execution_exception::timeout_error, "signal: SIGALRM (timeout while executing function)")},
        {"raised SIGFPE", &raise_signal<SIGFPE>, 0,
         failed(execution_exception::system_error, "signal: SIGFPE (arithmetic exception)")},
        {"null pointer write", &write_through_null, 0,
         failed(execution_exception::system_fatal_error, "signal: memory access violation")},
    };
    for (row const& r : table) {
        SCOPED_TRACE(r.name);
        process_state const before = process_state::capture();
        EXPECT_EQ(r.expected, run(m_monitor, r.function, true, r.timeout));
        // The blocked set is part of the compared text, so this also checks that the three signals
        // are blocked again.
        expect_same_state(before, process_state::capture());
    }
    EXPECT_EQ(0, s_foreign_signal);
}

// ---------------------------------------------------------------------------------------------
// A test run's calls: the signal handling stays installed between them, a function's changes
// to it are undone after its call, every call still catches every fault, and the end of the run
// puts back what the run found.

class run_monitor : public execution_monitor {
public:
    outcome call(callback0<int> const& F, bool catch_system_errors = true, int timeout = 0)
    {
        try {
            // This does the work of run() but goes through execute_in_run, which the tests below
            // use while a run_signal_scope is alive.
            return returned(execute_in_run(F, catch_system_errors, timeout));
        } catch (execution_exception const& ex) {
            return failed(ex.code(), std::string(ex.what().begin(), ex.what().size()));
        }
    }
};

int install_foreign_segv_action()
{
    struct sigaction foreign {};
    foreign.sa_handler = &foreign_handler;
    sigemptyset(&foreign.sa_mask);
    // This replaces the monitor's SIGSEGV action from inside a call. If it stayed, the next memory
    // fault would reach foreign_handler and end the program.
    sigaction(SIGSEGV, &foreign, nullptr);
    return 0;
}

int ignore_sigfpe()
{
    // If the signal stayed ignored, the next raise would simply return and the call would give 0
    // where an error is expected.
    signal(SIGFPE, SIG_IGN);
    return 0;
}

int disable_alternate_stack()
{
    stack_t disabled{};
    // If the stack stayed off, the handler could not run after a stack overflow and the system
    // would end the program.
    disabled.ss_flags = SS_DISABLE;
    sigaltstack(&disabled, nullptr);
    return 0;
}

int block_alarm()
{
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    // If the alarm stayed blocked, the next time-out would not arrive and the spinning function
    // would run until it gives up.
    sigprocmask(SIG_BLOCK, &alarm_only, nullptr);
    return 0;
}

TEST_F(execution_monitor_foreign_test, ARunUndoesEachFunctionsChangesAndCatchesEveryFault)
{
    // Each row pairs a change with the fault that would get past the monitor if that change
    // outlived its call.
    struct row {
        char const* name;
        int (*change)();
        int (*fault)();
        int timeout;
        outcome expected;
    } const table[] = {
        {"its own SIGSEGV action", &install_foreign_segv_action, &write_through_null, 0,
         failed(execution_exception::system_fatal_error, "signal: memory access violation")},
        {"SIGFPE ignored", &ignore_sigfpe, &raise_signal<SIGFPE>, 0,
         failed(execution_exception::system_error, "signal: SIGFPE (arithmetic exception)")},
        {"no alternate stack", &disable_alternate_stack, &overflow_the_stack, 0,
         failed(execution_exception::system_fatal_error, "signal: memory access violation")},
        {"SIGALRM blocked", &block_alarm, &spin_until_interrupted, 1,
         failed(execution_exception::timeout_error, "signal: SIGALRM (timeout while executing function)")},
        {"an abort, whose signal the jump leaves blocked", &call_abort, &call_abort, 0,
         failed(execution_exception::system_error, "signal: SIGABRT (application abort requested)")},
    };

    process_state const before = process_state::capture();
    run_monitor monitor;
    {
        // The scope spans all the rows and ends at the closing brace, before the final comparison.
        // That comparison would otherwise still see the monitor's handlers.
        varno::detail::run_signal_scope const scope;
        for (row const& r : table) {
            SCOPED_TRACE(r.name);
            // The outcome is ignored because only the effect on the process matters. In the last
            // row this call ends in an abort of its own.
            monitor.call(r.change);
            EXPECT_EQ(r.expected, monitor.call(r.fault, true, r.timeout));
            // Between calls the monitor's actions stay in place, and the mask is the run's.
            process_state const between = process_state::capture();
            // After the first row "foreign" here would mean that the function's own action had
            // outlived its call.
            EXPECT_EQ("other", describe_handler(between.action(SIGSEGV)));
            // The mask matters most for the last row, where leaving the SIGABRT handler by a jump
            // must not keep that signal blocked for the next call.
            EXPECT_EQ(describe_mask(before.blocked), describe_mask(between.blocked));
        }
    }
    expect_same_state(before, process_state::capture());
    EXPECT_EQ(0, s_foreign_signal);
}

TEST_F(execution_monitor_foreign_test, ASignalBetweenARunsCallsReachesTheProgramsOwnAction)
{
    process_state const before = process_state::capture();
    run_monitor monitor;
    {
        varno::detail::run_signal_scope const scope;
        // One finished call comes first, so the signal below arrives when handling is installed
        // but no function is being monitored.
        EXPECT_EQ(returned(17), monitor.call(&return_17));
        raise(SIGFPE);
        // With no call to abandon, the signal has to be handed on to the action the program had
        // before the run, here foreign_handler.
        EXPECT_EQ(SIGFPE, s_foreign_signal);
        // Handing on a signal must not give up the monitor's own handling, so the same signal
        // inside the next call is an error again.
        EXPECT_EQ(failed(execution_exception::system_error, "signal: SIGFPE (arithmetic exception)"),
                  monitor.call(&raise_signal<SIGFPE>));
    }
    expect_same_state(before, process_state::capture());
}

} // namespace
