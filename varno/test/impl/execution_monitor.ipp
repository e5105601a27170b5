// The execution monitor's implementation: the exception table, the message buffer, and the scoped
// signal, alternate-stack and alarm handling around one monitored call.
#ifndef VARNO_TEST_IMPL_EXECUTION_MONITOR_IPP
#define VARNO_TEST_IMPL_EXECUTION_MONITOR_IPP

#include <varno/test/execution_monitor.hpp>

#include <varno/test/detail/report_lock.hpp>
#include <varno/test/detail/signal_watch.hpp>

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

constexpr std::size_t REPORT_ERROR_BUFFER_SIZE = 512;

// Every composed message lives here until the next error replaces it; execution_exception only
// views it, so that reporting an error never allocates.
char s_report_error_buffer[REPORT_ERROR_BUFFER_SIZE];

// Copies at most `room` characters of `src` to `dst`, stopping at a NUL; returns how many.
std::size_t copy_up_to_nul(char* dst, const_string src, std::size_t room)
{
    std::size_t n = 0;
    for (char const* p = src.begin(); p != src.end() && n < room && *p != '\0'; ++p)
        dst[n++] = *p;
    return n;
}

// The signal handler runs on this stack, so that a function that has exhausted its own stack
// (unbounded recursion) is still reported. Far larger than any signal frame plus the handler,
// which only jumps; static, so that installing it costs nothing per call and it can never be
// freed while a handler might still run on it.
// It is touched only when a signal arrives: GCC places it after every other zero-initialised
// object (the linker puts .lbss after .bss), so that it does not lie between the small objects
// that every run touches and spread them over more pages, each a page fault at start-up.
constexpr std::size_t ALTERNATE_STACK_SIZE = 64 * 1024;
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
__attribute__((section(".lbss")))
#endif
alignas(16) char s_alternate_stack[ALTERNATE_STACK_SIZE];

} // namespace

void report_error(execution_exception::error_code ec, const_string msg1, const_string msg2)
{
    // The room left for msg2 is computed from what was actually written, so no length of msg1
    // can make it wrap around.
    std::size_t const capacity = REPORT_ERROR_BUFFER_SIZE - 1;
    std::size_t length = copy_up_to_nul(s_report_error_buffer, msg1, capacity);
    length += copy_up_to_nul(s_report_error_buffer + length, msg2, capacity - length);
    s_report_error_buffer[length] = '\0';

    throw execution_exception(ec, const_string(s_report_error_buffer, length));
}

translate_exception_base::~translate_exception_base() = default;

// Carries a signal's verdict from the jump-back point to execute's translation; it never leaves
// the monitor. The message is composed of two parts, as report_error takes them.
class unix_signal_exception {
public:
    unix_signal_exception(execution_exception::error_code ec, const_string em,
                          const_string detail = const_string())
        : m_error_code(ec), m_error_message(em), m_detail(detail)
    {
    }

    execution_exception::error_code error_code() const { return m_error_code; }
    const_string error_message() const { return m_error_message; }
    const_string detail() const { return m_detail; }

private:
    execution_exception::error_code m_error_code;
    const_string m_error_message;
    const_string m_detail;
};

namespace {

int const s_fault_signals[] = {SIGFPE, SIGTRAP, SIGSEGV, SIGBUS, SIGABRT};
constexpr int FAULT_SIGNAL_COUNT = sizeof s_fault_signals / sizeof s_fault_signals[0];

// Puts back, for the monitor's own signals (the fault signals and SIGALRM) and the signal a jump
// left blocked (`jumped_with`, 0 for none), whether the calling thread blocks them, as `as_found`
// says. Every other signal's blocking is the program's and stays as the call left it: a server
// that blocks SIGHUP for its sigwait thread in one case still blocks it in the next.
void put_back_blocking(sigset_t const& as_found, int jumped_with)
{
    sigset_t to_block;
    sigset_t to_unblock;
    sigemptyset(&to_block);
    sigemptyset(&to_unblock);
    bool any_to_block = false;
    auto sort_out = [&](int sig) {
        bool const blocked = sigismember(&as_found, sig) == 1;
        any_to_block = any_to_block || blocked;
        sigaddset(blocked ? &to_block : &to_unblock, sig);
    };
    for (int sig : s_fault_signals)
        sort_out(sig);
    sort_out(SIGALRM);
    if (jumped_with > 0)
        sort_out(jumped_with);
    real_pthread_sigmask(SIG_UNBLOCK, &to_unblock, nullptr);
    if (any_to_block)
        real_pthread_sigmask(SIG_BLOCK, &to_block, nullptr);
}

// How long the allocator may take to answer after a fault before the process is taken for one
// that cannot go on (documented in the README).
constexpr int ALLOCATOR_ANSWER_SECONDS = 2;

// A test run's signal handling, kept between its calls (see run_signal_scope).
struct run_signal_state {
    int depth = 0;
    pthread_t thread{};
    bool faults_installed = false;
    struct sigaction original_fault_actions[FAULT_SIGNAL_COUNT];
    bool stack_installed = false;
    stack_t original_stack{};
    bool mask_known = false;
    sigset_t mask;
    // What the run's mask blocks of what a call relies on, worked out when the mask is read.
    bool mask_blocks_a_fault_signal = false;
    bool mask_blocks_alarm = false;
};

run_signal_state s_run;

// A watched signal arrived while no call was monitored and was passed on to the action the run
// found, which the next call must replace again.
volatile sig_atomic_t s_actions_passed_on = 0;

// What std::terminate was given, composed by the monitor's terminate handler before it aborts.
constexpr std::size_t TERMINATE_TEXT_SIZE = 256;
char s_terminate_text[TERMINATE_TEXT_SIZE];
std::atomic<bool> s_terminate_called{false};

// The first signal that arrived on a thread other than the monitored call's; the call's own
// thread is sent the same signal and reports it.
std::atomic<int> s_signal_on_other_thread{0};

// A memory allocation made to see whether the process can still go on after a fault.
volatile sig_atomic_t s_probing = 0;

char const* s_monitored_call_name = nullptr;

void write_all(char const* text, std::size_t length)
{
    while (length > 0) {
        ssize_t const written = write(2, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void write_text(char const* text)
{
    write_all(text, std::strlen(text));
}

// Ends a process that a fault caught in it has left unable to go on. Only what is safe in a
// signal handler is done; the standard output's buffer is written out under a one-second alarm of
// the default action, so that a flush that cannot finish ends the process too.
[[noreturn]] void end_the_process_that_cannot_go_on(char const* reason)
{
    write_text("Test is aborted: the process cannot go on after the fault caught in ");
    if (s_monitored_call_name != nullptr) {
        write_text("test case \"");
        write_text(s_monitored_call_name);
        write_text("\"");
    } else {
        write_text("a monitored function");
    }
    write_text(" (");
    write_text(reason);
    write_text(")\n");

    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    real_sigaction(SIGALRM, &default_action, nullptr);
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    real_pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
    alarm(1);
    std::fflush(stdout);
    _exit(200);
}

extern "C" void allocator_did_not_answer(int)
{
    end_the_process_that_cannot_go_on("the memory allocator did not answer within two seconds");
}

// A thread that met a fatal signal while a call was monitored on another thread can go no
// further: it waits, with every signal blocked, until the process ends.
[[noreturn]] void park_this_thread()
{
    // A report it was making would keep the case's own thread from reporting the fault.
    unit_test::ut_detail::report_lock::forfeit();
    sigset_t all;
    sigfillset(&all);
    real_pthread_sigmask(SIG_SETMASK, &all, nullptr);
    for (;;)
        pause();
}

void append(char* buffer, std::size_t size, std::size_t& length, const_string text)
{
    length += copy_up_to_nul(buffer + length, text, size - 1 - length);
    buffer[length] = '\0';
}

} // namespace

// What an exception in flight is, as the monitor reports it. Called inside a handler.
enum class exception_in_flight { abandoned, passes_through, failure };

exception_in_flight describe_exception_in_flight(const_string& prefix, const_string& detail)
{
    try {
        throw;
    } catch (execution_aborted const&) {
        return exception_in_flight::abandoned;
    } catch (char const* ex) {
        prefix = "C string: ";
        detail = ex;
    } catch (std::string const& ex) {
        prefix = "std::string: ";
        detail = ex.c_str();
    } catch (std::bad_alloc const& ex) {
        prefix = "std::bad_alloc: ";
        detail = ex.what();
    } catch (std::bad_cast const& ex) {
        prefix = "std::bad_cast: ";
        detail = ex.what();
    } catch (std::bad_typeid const& ex) {
        prefix = "std::bad_typeid: ";
        detail = ex.what();
    } catch (std::bad_exception const& ex) {
        prefix = "std::bad_exception: ";
        detail = ex.what();
    } catch (std::domain_error const& ex) {
        prefix = "std::domain_error: ";
        detail = ex.what();
    } catch (std::invalid_argument const& ex) {
        prefix = "std::invalid_argument: ";
        detail = ex.what();
    } catch (std::length_error const& ex) {
        prefix = "std::length_error: ";
        detail = ex.what();
    } catch (std::out_of_range const& ex) {
        prefix = "std::out_of_range: ";
        detail = ex.what();
    } catch (std::range_error const& ex) {
        prefix = "std::range_error: ";
        detail = ex.what();
    } catch (std::overflow_error const& ex) {
        prefix = "std::overflow_error: ";
        detail = ex.what();
    } catch (std::underflow_error const& ex) {
        prefix = "std::underflow_error: ";
        detail = ex.what();
    } catch (std::logic_error const& ex) {
        prefix = "std::logic_error: ";
        detail = ex.what();
    } catch (std::runtime_error const& ex) {
        prefix = "std::runtime_error: ";
        detail = ex.what();
    } catch (std::exception const& ex) {
        prefix = "std::exception: ";
        detail = ex.what();
    } catch (execution_exception const&) {
        return exception_in_flight::passes_through;
    } catch (...) {
        prefix = "unknown type";
        detail = const_string();
    }
    return exception_in_flight::failure;
}

namespace {

// The monitor's terminate handler while a call catches system errors: it notes what terminate
// was given and aborts, so that the SIGABRT that follows is reported as a terminate.
[[noreturn]] void terminate_in_monitored_call()
{
    std::size_t length = 0;
    s_terminate_text[0] = '\0';
    std::exception_ptr const in_flight = std::current_exception();
    if (in_flight) {
        append(s_terminate_text, TERMINATE_TEXT_SIZE, length, "std::terminate called, exception: ");
        try {
            std::rethrow_exception(in_flight);
        } catch (...) {
            const_string prefix, detail;
            if (describe_exception_in_flight(prefix, detail) == exception_in_flight::failure) {
                append(s_terminate_text, TERMINATE_TEXT_SIZE, length, prefix);
                append(s_terminate_text, TERMINATE_TEXT_SIZE, length, detail);
            } else {
                append(s_terminate_text, TERMINATE_TEXT_SIZE, length, "a monitor's own exception");
            }
        }
    } else {
        append(s_terminate_text, TERMINATE_TEXT_SIZE, length, "std::terminate called without an exception");
    }
    s_terminate_called.store(true);
    std::abort();
}

} // namespace

// Installs the monitor's signal actions, alternate signal stack, time-out and terminate handler
// for one call and puts back what was there before on destruction. Handlers nest strictly (they
// are locals of catch_signals); the innermost one is where a caught signal jumps back to.
class signal_handler {
public:
    signal_handler(bool catch_system_errors, int timeout, bool in_run);
    ~signal_handler();

    signal_handler(signal_handler const&) = delete;
    signal_handler& operator=(signal_handler const&) = delete;

    static sigjmp_buf& jump_buffer()
    {
        signal_handler* const active = s_active_handler.load();
        assert(!!active);
        return active->m_sigjmp_buf;
    }

    // Right after the jump-back point is set: the signals the call relies on are unblocked only
    // now, so that one pending from before finds somewhere to jump to.
    void unblock_watched_signals();

    // After a jump: the verdict on the signal, once the process has shown it can go on.
    [[noreturn]] void throw_verdict(int sig);

    static void on_signal(int sig);

    // The framework's interrupt: abandons the innermost monitored call as if it had raised `sig`.
    static void abandon(int sig);

private:
    void install_alternate_stack();
    void install_fault_actions_for_run();
    void put_back_after_call_in_run();
    void arm_timeout(int timeout);
    void rearm_previous_timer();
    void check_the_allocator_answers();
    sigset_t watched_signals() const;

    struct sigaction m_same_action_for_all_signals;
    struct sigaction m_old_SIGFPE_action;
    struct sigaction m_old_SIGTRAP_action;
    struct sigaction m_old_SIGSEGV_action;
    struct sigaction m_old_SIGBUS_action;
    struct sigaction m_old_SIGABRT_action;
    struct sigaction m_old_SIGALRM_action;
    sigjmp_buf m_sigjmp_buf;
    signal_handler* m_prev_handler;
    bool m_catch_system_errors;
    bool m_set_timeout;

    // The call is one of a test run's, whose signal handling stays installed between calls.
    bool m_in_run;
    pthread_t m_thread;
    sigset_t m_old_mask;
    bool m_mask_saved = false;
    bool m_unblocked = false;
    bool m_jumped = false;
    int m_jumped_with = 0;
    std::terminate_handler m_old_terminate = nullptr;

    // What the call replaced and must put back: the alternate stack, and a timer that was
    // pending (with the moment it was replaced, to give it back only the time it had left).
    stack_t m_old_alternate_stack;
    bool m_alternate_stack_installed = false;
    itimerval m_old_timer;
    timespec m_timer_replaced_at;

    static std::atomic<signal_handler*> s_active_handler;
};

std::atomic<signal_handler*> signal_handler::s_active_handler{nullptr};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

extern "C" {
// The action of every watched signal: abandon the interrupted code and resume at the innermost
// monitor's jump-back point, with the signal number as the verdict.
static void execution_monitor_signal_handler(int sig)
{
    varno::detail::signal_handler::on_signal(sig);
}
}

namespace varno {
namespace unit_test {
namespace ut_detail {

void signal_handler::on_signal(int sig)
{
    if (s_probing)
        end_the_process_that_cannot_go_on("the memory allocator faulted");

    signal_handler* const active = s_active_handler.load();
    if (active == nullptr) {
        // Between a run's calls: as if the monitor were not there. The action the run found takes
        // the signal, raised anew (a fault repeats by itself in any case).
        for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i)
            if (s_fault_signals[i] == sig && s_run.faults_installed)
                real_sigaction(sig, &s_run.original_fault_actions[i], nullptr);
        s_actions_passed_on = 1;
        raise(sig);
        return;
    }

    if (!pthread_equal(pthread_self(), active->m_thread)) {
        // Never a jump across threads: the monitored thread is told, and reports it itself.
        if (sig == SIGALRM) {
            pthread_kill(active->m_thread, SIGALRM);
            return;
        }
        int expected = 0;
        if (s_signal_on_other_thread.compare_exchange_strong(expected, sig))
            pthread_kill(active->m_thread, sig);
        park_this_thread();
    }

    siglongjmp(active->m_sigjmp_buf, sig);
}

signal_handler::signal_handler(bool catch_system_errors, int timeout, bool in_run)
    : m_prev_handler(s_active_handler.load()), m_catch_system_errors(catch_system_errors),
      m_set_timeout(timeout > 0), m_thread(pthread_self())
{
    m_in_run =
        in_run && s_run.depth > 0 && m_prev_handler == nullptr && pthread_equal(m_thread, s_run.thread);
    s_active_handler.store(this);

    if (!m_catch_system_errors && !m_set_timeout)
        return;

    // No SA_SIGINFO, no SA_RESTART, no reset: the handler stays in place for the whole call.
    // SA_ONSTACK lets it run even when the fault is the exhaustion of the function's stack.
    m_same_action_for_all_signals.sa_flags = SA_ONSTACK;
    m_same_action_for_all_signals.sa_handler = &execution_monitor_signal_handler;
    sigemptyset(&m_same_action_for_all_signals.sa_mask);

    if (m_catch_system_errors)
        m_old_terminate = std::set_terminate(&terminate_in_monitored_call);

    if (m_in_run) {
        install_fault_actions_for_run();
    } else {
        install_alternate_stack();
        if (m_catch_system_errors) {
            real_sigaction(SIGFPE, &m_same_action_for_all_signals, &m_old_SIGFPE_action);
            real_sigaction(SIGTRAP, &m_same_action_for_all_signals, &m_old_SIGTRAP_action);
            real_sigaction(SIGSEGV, &m_same_action_for_all_signals, &m_old_SIGSEGV_action);
            real_sigaction(SIGBUS, &m_same_action_for_all_signals, &m_old_SIGBUS_action);
            real_sigaction(SIGABRT, &m_same_action_for_all_signals, &m_old_SIGABRT_action);
        }
    }

    if (m_set_timeout) {
        real_sigaction(SIGALRM, &m_same_action_for_all_signals, &m_old_SIGALRM_action);
        arm_timeout(timeout);
    }
}

sigset_t signal_handler::watched_signals() const
{
    sigset_t watched;
    sigemptyset(&watched);
    if (m_catch_system_errors)
        for (int sig : s_fault_signals)
            sigaddset(&watched, sig);
    if (m_set_timeout)
        sigaddset(&watched, SIGALRM);
    return watched;
}

void signal_handler::unblock_watched_signals()
{
    if (!m_catch_system_errors && !m_set_timeout)
        return;
    if (!m_in_run) {
        sigset_t const watched = watched_signals();
        m_mask_saved = real_pthread_sigmask(SIG_UNBLOCK, &watched, &m_old_mask) == 0;
        return;
    }
    // A run reads its mask once; only a mask that blocks what the call relies on costs a call.
    if ((m_catch_system_errors && s_run.mask_blocks_a_fault_signal) ||
        (m_set_timeout && s_run.mask_blocks_alarm)) {
        sigset_t const watched = watched_signals();
        real_pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
        m_unblocked = true;
    }
}

void signal_handler::install_fault_actions_for_run()
{
    if (!s_run.mask_known) {
        real_pthread_sigmask(SIG_BLOCK, nullptr, &s_run.mask);
        s_run.mask_known = true;
        s_run.mask_blocks_a_fault_signal = false;
        for (int sig : s_fault_signals)
            s_run.mask_blocks_a_fault_signal =
                s_run.mask_blocks_a_fault_signal || sigismember(&s_run.mask, sig) == 1;
        s_run.mask_blocks_alarm = sigismember(&s_run.mask, SIGALRM) == 1;
        take_signal_mask_change();
    }
    bool const changed = take_signal_action_change() || s_actions_passed_on;
    s_actions_passed_on = 0;
    if (m_catch_system_errors) {
        for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i) {
            if (!s_run.faults_installed)
                real_sigaction(s_fault_signals[i], &m_same_action_for_all_signals,
                               &s_run.original_fault_actions[i]);
            else if (changed)
                real_sigaction(s_fault_signals[i], &m_same_action_for_all_signals, nullptr);
        }
        s_run.faults_installed = true;
    } else if (s_run.faults_installed) {
        for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i)
            real_sigaction(s_fault_signals[i], &s_run.original_fault_actions[i], nullptr);
        s_run.faults_installed = false;
    }

    stack_t ours{};
    ours.ss_sp = s_alternate_stack;
    ours.ss_size = ALTERNATE_STACK_SIZE;
    if (!s_run.stack_installed)
        s_run.stack_installed = real_sigaltstack(&ours, &s_run.original_stack) == 0;
    else if (take_alternate_stack_change())
        real_sigaltstack(&ours, nullptr);
}

void signal_handler::put_back_after_call_in_run()
{
    // The blocking of the monitor's signals as the run found it, when the call may have changed
    // it: the function through sigprocmask or pthread_sigmask, a signal's handler left by a jump
    // (ours, or the function's own, which it installed through sigaction), or the unblocking for
    // the call. The rest of the mask is the program's.
    bool const actions_changed = take_signal_action_change();
    bool const mask_changed = take_signal_mask_change() || actions_changed || m_jumped || m_unblocked;
    if (mask_changed && (m_catch_system_errors || m_set_timeout))
        put_back_blocking(s_run.mask, m_jumped_with);
    if (actions_changed && s_run.faults_installed)
        for (int sig : s_fault_signals)
            real_sigaction(sig, &m_same_action_for_all_signals, nullptr);
    if (s_run.stack_installed && take_alternate_stack_change()) {
        stack_t ours{};
        ours.ss_sp = s_alternate_stack;
        ours.ss_size = ALTERNATE_STACK_SIZE;
        real_sigaltstack(&ours, nullptr);
    }
}

signal_handler::~signal_handler()
{
    assert(s_active_handler.load() == this);

    if (m_set_timeout) {
        alarm(0);
        real_sigaction(SIGALRM, &m_old_SIGALRM_action, nullptr);
    }

    if (m_in_run) {
        put_back_after_call_in_run();
    } else {
        if (m_catch_system_errors) {
            real_sigaction(SIGFPE, &m_old_SIGFPE_action, nullptr);
            real_sigaction(SIGTRAP, &m_old_SIGTRAP_action, nullptr);
            real_sigaction(SIGSEGV, &m_old_SIGSEGV_action, nullptr);
            real_sigaction(SIGBUS, &m_old_SIGBUS_action, nullptr);
            real_sigaction(SIGABRT, &m_old_SIGABRT_action, nullptr);
        }
        if (m_alternate_stack_installed)
            real_sigaltstack(&m_old_alternate_stack, nullptr);
        if (m_mask_saved)
            put_back_blocking(m_old_mask, m_jumped_with);
    }

    if (m_catch_system_errors)
        std::set_terminate(m_old_terminate);

    s_active_handler.store(m_prev_handler);

    // Last, so that the previous timer's signal, if it comes at once, finds its owner's actions.
    if (m_set_timeout)
        rearm_previous_timer();
}

void signal_handler::install_alternate_stack()
{
    stack_t ours{};
    ours.ss_sp = s_alternate_stack;
    ours.ss_size = ALTERNATE_STACK_SIZE;
    ours.ss_flags = 0;
    // Fails only while running on the current alternate stack, which is then left alone.
    m_alternate_stack_installed = real_sigaltstack(&ours, &m_old_alternate_stack) == 0;
}

void signal_handler::arm_timeout(int timeout)
{
    // The same timer as alarm(timeout), set so that the timer it replaces, with its interval,
    // is known exactly and can be given back.
    itimerval armed{};
    armed.it_value.tv_sec = timeout;
    setitimer(ITIMER_REAL, &armed, &m_old_timer);
    if (timerisset(&m_old_timer.it_value))
        clock_gettime(CLOCK_MONOTONIC, &m_timer_replaced_at);
}

void signal_handler::rearm_previous_timer()
{
    if (!timerisset(&m_old_timer.it_value))
        return;

    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long const elapsed_us = (now.tv_sec - m_timer_replaced_at.tv_sec) * 1000000LL +
                                 (now.tv_nsec - m_timer_replaced_at.tv_nsec) / 1000;
    long long left_us = m_old_timer.it_value.tv_sec * 1000000LL + m_old_timer.it_value.tv_usec - elapsed_us;
    // A timer that ran out during the call still fires, a second later (the alarm's own
    // resolution), so that it interrupts its owner's code and not this call's unwinding.
    if (left_us <= 0)
        left_us = 1000000;

    itimerval restored = m_old_timer;
    restored.it_value.tv_sec = static_cast<time_t>(left_us / 1000000);
    restored.it_value.tv_usec = static_cast<suseconds_t>(left_us % 1000000);
    setitimer(ITIMER_REAL, &restored, nullptr);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

// The sanitizers' allocators keep a lock for each size class of block and one for large blocks;
// this function of their interface takes every size class's lock in turn. Null without them.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

namespace varno {
namespace unit_test {
namespace ut_detail {

// A fault may have been met inside the memory allocator, which a jump then left holding a lock
// (glibc aborts inside free on a double free; a time-out may land while an allocation holds one),
// or with its structures half updated: the next allocation would then wait for ever. Before
// anything is reported, which allocates, the allocator's locks must answer within a bounded time,
// or the program ends here, naming the call: glibc's arena lock (a block larger than the
// per-thread caches serve), the lock of large blocks (a block too large for any size class), and,
// under a sanitizer, which has a lock for each size class, every one of those.
void signal_handler::check_the_allocator_answers()
{
    struct sigaction watchdog {};
    watchdog.sa_handler = &allocator_did_not_answer;
    sigemptyset(&watchdog.sa_mask);
    struct sigaction previous_action {};
    real_sigaction(SIGALRM, &watchdog, &previous_action);
    itimerval armed{};
    armed.it_value.tv_sec = ALLOCATOR_ANSWER_SECONDS;
    itimerval previous_timer{};
    setitimer(ITIMER_REAL, &armed, &previous_timer);

    // The jump left the caught signal blocked; the mask is put back when the call ends.
    sigset_t needed;
    sigemptyset(&needed);
    sigaddset(&needed, SIGALRM);
    for (int sig : s_fault_signals)
        sigaddset(&needed, sig);
    real_pthread_sigmask(SIG_UNBLOCK, &needed, nullptr);

    // Larger than the allocator's per-thread caches serve without its lock, smaller than what glibc
    // maps on its own; then larger than any size class of the sanitizers' allocators.
    constexpr std::size_t probe_size = 64 * 1024;
    constexpr std::size_t large_probe_size = 1024 * 1024;
    s_probing = 1;
    void* volatile probe = std::malloc(probe_size);
    std::free(probe);
    void* volatile large_probe = std::malloc(large_probe_size);
    std::free(large_probe);
    if (&__sanitizer_purge_allocator != nullptr)
        __sanitizer_purge_allocator();
    s_probing = 0;

    setitimer(ITIMER_REAL, &previous_timer, nullptr);
    real_sigaction(SIGALRM, &previous_action, nullptr);
}

void signal_handler::throw_verdict(int sig)
{
    m_jumped = true;
    m_jumped_with = sig;
    check_the_allocator_answers();

    bool const terminated = sig == SIGABRT && s_terminate_called.exchange(false);
    int const on_other_thread = s_signal_on_other_thread.exchange(0);
    if (on_other_thread != 0)
        sig = on_other_thread;
    const_string const elsewhere = on_other_thread != 0 ? " (on a thread other than the test's)" : "";

    if (terminated)
        throw unix_signal_exception(execution_exception::system_fatal_error, s_terminate_text, elsewhere);

    execution_exception::error_code ec = execution_exception::system_error;
    const_string em = "signal: unrecognized signal";
    switch (sig) {
    case SIGALRM:
        ec = execution_exception::timeout_error;
        em = "signal: SIGALRM (timeout while executing function)";
        break;
    case SIGTRAP:
        em = "signal: SIGTRAP (perhaps integer divide by zero)";
        break;
    case SIGFPE:
        em = "signal: SIGFPE (arithmetic exception)";
        break;
    case SIGABRT:
        em = "signal: SIGABRT (application abort requested)";
        break;
    case SIGSEGV:
    case SIGBUS:
        ec = execution_exception::system_fatal_error;
        em = "signal: memory access violation";
        break;
    // Only the framework's interrupt action jumps with these: the run is to end.
    case SIGTERM:
        ec = execution_exception::system_fatal_error;
        em = "signal: SIGTERM (the run was interrupted)";
        break;
    case SIGINT:
        ec = execution_exception::system_fatal_error;
        em = "signal: SIGINT (the run was interrupted)";
        break;
    default:
        break;
    }
    // A thread stopped by a fatal signal cannot be given back: the run cannot go on safely.
    if (on_other_thread != 0)
        ec = execution_exception::system_fatal_error;
    throw unix_signal_exception(ec, em, elsewhere);
}

} // namespace ut_detail
} // namespace unit_test

namespace unit_test {
namespace ut_detail {

run_signal_scope::run_signal_scope()
{
    if (s_run.depth++ == 0) {
        check_signal_watch();
        s_run.thread = pthread_self();
        s_run.mask_known = false;
    }
}

run_signal_scope::~run_signal_scope()
{
    if (--s_run.depth != 0)
        return;
    if (s_run.faults_installed)
        for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i)
            real_sigaction(s_fault_signals[i], &s_run.original_fault_actions[i], nullptr);
    if (s_run.stack_installed)
        real_sigaltstack(&s_run.original_stack, nullptr);
    s_run.faults_installed = false;
    s_run.stack_installed = false;
    s_run.mask_known = false;
}

void set_monitored_call_name(char const* name)
{
    s_monitored_call_name = name;
}

void signal_handler::abandon(int sig)
{
    signal_handler* const active = s_active_handler.load();
    if (active == nullptr)
        return;
    // Never a jump across threads: the monitored thread gets the signal and jumps itself.
    if (!pthread_equal(pthread_self(), active->m_thread)) {
        pthread_kill(active->m_thread, sig);
        return;
    }
    siglongjmp(active->m_sigjmp_buf, sig);
}

void abandon_monitored_call(int sig)
{
    signal_handler::abandon(sig);
}

} // namespace ut_detail
} // namespace unit_test

execution_monitor::execution_monitor() = default;

execution_monitor::~execution_monitor() = default;

void execution_monitor::add_translator(std::unique_ptr<detail::translate_exception_base> link)
{
    // Appended at the innermost end, nearest the function, so the newest link is tried first.
    std::unique_ptr<detail::translate_exception_base>* end = &m_custom_translators;
    while (*end)
        end = &(*end)->m_next;
    *end = std::move(link);
}

int execution_monitor::catch_signals(unit_test::callback0<int> const& F, bool catch_system_errors,
                                     int timeout, bool in_run)
{
    detail::signal_handler local_signal_handler(catch_system_errors, timeout, in_run);

    // The mask is not saved here (that would cost a system call on every call): the handler puts
    // back the mask the call found when it is destroyed, after a jump as after a return.
    volatile int sigtype = sigsetjmp(detail::signal_handler::jump_buffer(), 0);
    if (sigtype == 0) {
        local_signal_handler.unblock_watched_signals();
        return m_custom_translators ? (*m_custom_translators)(F) : F();
    }

    local_signal_handler.throw_verdict(sigtype);
}

int execution_monitor::execute(unit_test::callback0<int> const& F, bool catch_system_errors, int timeout)
{
    return execute_impl(F, catch_system_errors, timeout, false);
}

int execution_monitor::execute_in_run(unit_test::callback0<int> const& F, bool catch_system_errors,
                                      int timeout)
{
    return execute_impl(F, catch_system_errors, timeout, true);
}

int execution_monitor::execute_impl(unit_test::callback0<int> const& F, bool catch_system_errors, int timeout,
                                    bool in_run)
{
    using detail::report_error;

    try {
        return catch_signals(F, catch_system_errors, timeout, in_run);
    } catch (execution_aborted const&) {
        return 0;
    } catch (detail::unix_signal_exception const& ex) {
        report_error(ex.error_code(), ex.error_message(), ex.detail());
    } catch (execution_exception const&) {
        throw;
    } catch (...) {
        const_string prefix, detail;
        if (detail::describe_exception_in_flight(prefix, detail) == detail::exception_in_flight::abandoned)
            return 0;
        report_error(execution_exception::cpp_exception_error, prefix, detail);
    }
}

void detect_memory_leak(long /*mem_leak_alloc_num*/) {}

} // namespace varno

#endif
