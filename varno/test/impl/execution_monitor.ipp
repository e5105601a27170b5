// The execution monitor's implementation: the exception table, the message buffer, and the scoped
// signal, alternate-stack and alarm handling around one monitored call.
#ifndef VARNO_TEST_IMPL_EXECUTION_MONITOR_IPP
#define VARNO_TEST_IMPL_EXECUTION_MONITOR_IPP

#include <varno/test/execution_monitor.hpp>

#include <cassert>
#include <cstddef>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <setjmp.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>

namespace varno {
namespace detail {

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
constexpr std::size_t ALTERNATE_STACK_SIZE = 64 * 1024;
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
// the monitor.
class unix_signal_exception {
public:
    unix_signal_exception(execution_exception::error_code ec, const_string em)
        : m_error_code(ec), m_error_message(em)
    {
    }

    execution_exception::error_code error_code() const { return m_error_code; }
    const_string error_message() const { return m_error_message; }

private:
    execution_exception::error_code m_error_code;
    const_string m_error_message;
};

// Installs the monitor's signal actions, alternate signal stack and time-out for one call and
// puts back what was there before on destruction. Handlers nest strictly (they are locals of
// catch_signals); the innermost one is where a caught signal jumps back to.
class signal_handler {
public:
    signal_handler(bool catch_system_errors, int timeout);
    ~signal_handler();

    signal_handler(signal_handler const&) = delete;
    signal_handler& operator=(signal_handler const&) = delete;

    static sigjmp_buf& jump_buffer()
    {
        assert(!!s_active_handler);
        return s_active_handler->m_sigjmp_buf;
    }

private:
    void install_alternate_stack();
    void arm_timeout(int timeout);
    void rearm_previous_timer();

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

    // What the call replaced and must put back: the alternate stack, and a timer that was
    // pending (with the moment it was replaced, to give it back only the time it had left).
    stack_t m_old_alternate_stack;
    bool m_alternate_stack_installed = false;
    itimerval m_old_timer;
    timespec m_timer_replaced_at;

    static signal_handler* s_active_handler;
};

signal_handler* signal_handler::s_active_handler = nullptr;

} // namespace detail
} // namespace varno

extern "C" {
// The action of every watched signal: abandon the interrupted code and resume at the innermost
// monitor's jump-back point, with the signal number as the verdict.
static void execution_monitor_signal_handler(int sig)
{
    siglongjmp(varno::detail::signal_handler::jump_buffer(), sig);
}
}

namespace varno {
namespace detail {

signal_handler::signal_handler(bool catch_system_errors, int timeout)
    : m_prev_handler(s_active_handler), m_catch_system_errors(catch_system_errors), m_set_timeout(timeout > 0)
{
    s_active_handler = this;

    if (!m_catch_system_errors && !m_set_timeout)
        return;

    // No SA_SIGINFO, no SA_RESTART, no reset: the handler stays in place for the whole call.
    // SA_ONSTACK lets it run even when the fault is the exhaustion of the function's stack.
    m_same_action_for_all_signals.sa_flags = SA_ONSTACK;
    m_same_action_for_all_signals.sa_handler = &execution_monitor_signal_handler;
    sigemptyset(&m_same_action_for_all_signals.sa_mask);
    install_alternate_stack();

    if (m_catch_system_errors) {
        sigaction(SIGFPE, &m_same_action_for_all_signals, &m_old_SIGFPE_action);
        sigaction(SIGTRAP, &m_same_action_for_all_signals, &m_old_SIGTRAP_action);
        sigaction(SIGSEGV, &m_same_action_for_all_signals, &m_old_SIGSEGV_action);
        sigaction(SIGBUS, &m_same_action_for_all_signals, &m_old_SIGBUS_action);
        sigaction(SIGABRT, &m_same_action_for_all_signals, &m_old_SIGABRT_action);
    }

    if (m_set_timeout) {
        sigaction(SIGALRM, &m_same_action_for_all_signals, &m_old_SIGALRM_action);
        arm_timeout(timeout);
    }
}

signal_handler::~signal_handler()
{
    assert(s_active_handler == this);

    if (m_set_timeout) {
        alarm(0);
        sigaction(SIGALRM, &m_old_SIGALRM_action, nullptr);
    }

    if (m_catch_system_errors) {
        sigaction(SIGFPE, &m_old_SIGFPE_action, nullptr);
        sigaction(SIGTRAP, &m_old_SIGTRAP_action, nullptr);
        sigaction(SIGSEGV, &m_old_SIGSEGV_action, nullptr);
        sigaction(SIGBUS, &m_old_SIGBUS_action, nullptr);
        sigaction(SIGABRT, &m_old_SIGABRT_action, nullptr);
    }

    if (m_alternate_stack_installed)
        sigaltstack(&m_old_alternate_stack, nullptr);

    s_active_handler = m_prev_handler;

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
    m_alternate_stack_installed = sigaltstack(&ours, &m_old_alternate_stack) == 0;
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

namespace {

[[noreturn]] void throw_signal_verdict(int sig)
{
    switch (sig) {
    case SIGALRM:
        throw unix_signal_exception(execution_exception::timeout_error,
                                    "signal: SIGALRM (timeout while executing function)");
    case SIGTRAP:
        throw unix_signal_exception(execution_exception::system_error,
                                    "signal: SIGTRAP (perhaps integer divide by zero)");
    case SIGFPE:
        throw unix_signal_exception(execution_exception::system_error,
                                    "signal: SIGFPE (arithmetic exception)");
    case SIGABRT:
        throw unix_signal_exception(execution_exception::system_error,
                                    "signal: SIGABRT (application abort requested)");
    case SIGSEGV:
    case SIGBUS:
        throw unix_signal_exception(execution_exception::system_fatal_error,
                                    "signal: memory access violation");
    default:
        throw unix_signal_exception(execution_exception::system_error, "signal: unrecognized signal");
    }
}

} // namespace

} // namespace detail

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
                                     int timeout)
{
    detail::signal_handler local_signal_handler(catch_system_errors, timeout);

    // The saved mask is restored by the jump, so the caught signal is no longer blocked.
    volatile int sigtype = sigsetjmp(detail::signal_handler::jump_buffer(), 1);
    if (sigtype == 0)
        return m_custom_translators ? (*m_custom_translators)(F) : F();

    detail::throw_signal_verdict(sigtype);
}

int execution_monitor::execute(unit_test::callback0<int> const& F, bool catch_system_errors, int timeout)
{
    using detail::report_error;
    execution_exception::error_code const cpp_error = execution_exception::cpp_exception_error;

    // A derived class is always listed before its bases.
    try {
        return catch_signals(F, catch_system_errors, timeout);
    } catch (execution_aborted const&) {
        return 0;
    } catch (char const* ex) {
        report_error(cpp_error, "C string: ", ex);
    } catch (std::string const& ex) {
        report_error(cpp_error, "std::string: ", ex.c_str());
    } catch (std::bad_alloc const& ex) {
        report_error(cpp_error, "std::bad_alloc: ", ex.what());
    } catch (std::bad_cast const& ex) {
        report_error(cpp_error, "std::bad_cast: ", ex.what());
    } catch (std::bad_typeid const& ex) {
        report_error(cpp_error, "std::bad_typeid: ", ex.what());
    } catch (std::bad_exception const& ex) {
        report_error(cpp_error, "std::bad_exception: ", ex.what());
    } catch (std::domain_error const& ex) {
        report_error(cpp_error, "std::domain_error: ", ex.what());
    } catch (std::invalid_argument const& ex) {
        report_error(cpp_error, "std::invalid_argument: ", ex.what());
    } catch (std::length_error const& ex) {
        report_error(cpp_error, "std::length_error: ", ex.what());
    } catch (std::out_of_range const& ex) {
        report_error(cpp_error, "std::out_of_range: ", ex.what());
    } catch (std::range_error const& ex) {
        report_error(cpp_error, "std::range_error: ", ex.what());
    } catch (std::overflow_error const& ex) {
        report_error(cpp_error, "std::overflow_error: ", ex.what());
    } catch (std::underflow_error const& ex) {
        report_error(cpp_error, "std::underflow_error: ", ex.what());
    } catch (std::logic_error const& ex) {
        report_error(cpp_error, "std::logic_error: ", ex.what());
    } catch (std::runtime_error const& ex) {
        report_error(cpp_error, "std::runtime_error: ", ex.what());
    } catch (std::exception const& ex) {
        report_error(cpp_error, "std::exception: ", ex.what());
    } catch (detail::unix_signal_exception const& ex) {
        report_error(ex.error_code(), ex.error_message(), const_string());
    } catch (execution_exception const&) {
        throw;
    } catch (...) {
        report_error(cpp_error, "unknown type", const_string());
    }
}

void detect_memory_leak(long /*mem_leak_alloc_num*/) {}

} // namespace varno

#endif
