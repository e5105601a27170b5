// The run guard: interrupt actions, premature-exit handlers and Bazel's premature-exit file for
// the length of a top-level run.
#ifndef VARNO_TEST_IMPL_RUN_GUARD_IPP
#define VARNO_TEST_IMPL_RUN_GUARD_IPP

#include <varno/test/detail/run_guard.hpp>

#include <varno/test/execution_monitor.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

volatile std::sig_atomic_t s_interrupt_signal = 0;

// Set while a run is guarded; read by the premature-exit handlers, which stay registered for the
// rest of the process once armed (the C library has no way to take them back).
premature_end_handler s_on_premature_end = nullptr;
bool s_exit_handlers_armed = false;
// The process that started the run. A child that a test body forks inherits the armed handlers;
// its exit is its own business, not the end of the run.
pid_t s_run_process = 0;

bool exit_ends_the_run()
{
    return s_on_premature_end != nullptr && ::getpid() == s_run_process;
}

std::string s_premature_exit_file;

struct saved_action {
    int sig;
    struct sigaction old;
    bool installed;
};
saved_action s_saved_actions[] = {{SIGTERM, {}, false}, {SIGINT, {}, false}};

[[noreturn]] void end_prematurely(char const* what)
{
    premature_end_handler const handler = s_on_premature_end;
    s_on_premature_end = nullptr; // a second exit from the handler's own work ends at once
    if (handler != nullptr)
        handler(what);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // The run did not finish: whatever code the program asked for, it failed.
    ::_exit(200);
}

extern "C" void varno_test_exit_handler()
{
    if (exit_ends_the_run())
        end_prematurely("called exit() before the run finished");
}

extern "C" void varno_test_quick_exit_handler()
{
    if (exit_ends_the_run())
        end_prematurely("called quick_exit() before the run finished");
}

} // namespace

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

extern "C" {
// Remembers the interrupt for the run loop, then abandons the monitored test body, if one is
// running, as if it had raised the signal itself: the body is stopped and reported like a fatal
// signal, and the run ends through its usual end.
static void varno_test_interrupt_handler(int sig)
{
    varno::unit_test::ut_detail::s_interrupt_signal = sig;
    varno::detail::abandon_monitored_call(sig);
}
}

namespace varno {
namespace unit_test {
namespace ut_detail {

int interrupt_signal()
{
    return s_interrupt_signal;
}

char const* interrupt_message(int sig)
{
    return sig == SIGINT ? "signal: SIGINT (the run was interrupted)"
                         : "signal: SIGTERM (the run was interrupted)";
}

void leave_run_to_parent()
{
    s_on_premature_end = nullptr;
    s_premature_exit_file.clear();
}

run_guard::run_guard(premature_end_handler on_premature_end)
{
    s_interrupt_signal = 0;
    for (saved_action& a : s_saved_actions) {
        a.installed = false;
        if (sigaction(a.sig, nullptr, &a.old) != 0)
            continue;
        // A program (or a shell, for a job in the background) that handles or ignores the
        // signal itself keeps its choice.
        if (!(a.old.sa_flags & SA_SIGINFO) && a.old.sa_handler != SIG_DFL)
            continue;
        if ((a.old.sa_flags & SA_SIGINFO) && a.old.sa_sigaction != nullptr)
            continue;
        struct sigaction ours {};
        ours.sa_handler = &varno_test_interrupt_handler;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = 0;
        a.installed = sigaction(a.sig, &ours, nullptr) == 0;
    }

    m_on_premature_end = on_premature_end;

    // Bazel counts the file's presence after the program ended as a premature exit.
    s_premature_exit_file.clear();
    if (char const* file = std::getenv("TEST_PREMATURE_EXIT_FILE")) {
        int const fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            s_premature_exit_file = file;
        }
    }
}

void run_guard::arm_exit_handlers()
{
    s_on_premature_end = m_on_premature_end;
    s_run_process = ::getpid();
    if (!s_exit_handlers_armed) {
        std::atexit(&varno_test_exit_handler);
        std::at_quick_exit(&varno_test_quick_exit_handler);
        s_exit_handlers_armed = true;
    }
}

run_guard::~run_guard()
{
    if (!s_premature_exit_file.empty())
        ::unlink(s_premature_exit_file.c_str());
    s_on_premature_end = nullptr;
    for (saved_action& a : s_saved_actions) {
        if (a.installed)
            sigaction(a.sig, &a.old, nullptr);
        a.installed = false;
    }
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
