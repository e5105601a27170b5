// Linked into every reliability program: records the process-wide state that the library must
// leave as it found it (signal actions, signal mask, alternate signal stack, the real-time timer,
// the formats of the standard streams) before main, and compares it when the program exits. Any
// difference is written to standard error after the marker "process state changed:", which the
// runner treats as a failure whatever the golden file says.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <iostream>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

int const s_watched_signals[] = {SIGFPE, SIGTRAP, SIGSEGV, SIGBUS, SIGABRT, SIGALRM, SIGCHLD};
char const* const s_watched_names[] = {"SIGFPE", "SIGTRAP", "SIGSEGV", "SIGBUS", "SIGABRT", "SIGALRM", "SIGCHLD"};
constexpr int s_watched_count = sizeof s_watched_signals / sizeof s_watched_signals[0];

struct stream_format {
    std::ios_base::fmtflags flags;
    std::streamsize precision;
    std::streamsize width;
    char fill;

    explicit stream_format(std::ostream& s)
        : flags(s.flags()), precision(s.precision()), width(s.width()), fill(s.fill())
    {
    }
    bool operator==(stream_format const& o) const
    {
        return flags == o.flags && precision == o.precision && width == o.width && fill == o.fill;
    }
};

struct process_state {
    struct sigaction actions[s_watched_count];
    sigset_t mask;
    stack_t alternate_stack;
    stream_format out;
    stream_format err;

    process_state() : out(std::cout), err(std::cerr)
    {
        for (int i = 0; i < s_watched_count; ++i)
            sigaction(s_watched_signals[i], nullptr, &actions[i]);
        sigprocmask(SIG_BLOCK, nullptr, &mask);
        sigaltstack(nullptr, &alternate_stack);
    }
};

bool same_action(struct sigaction const& a, struct sigaction const& b)
{
    // The handler, the flags and the mask are what a signal's delivery depends on. The C library
    // adds a flag of its own (the restorer) to every action it installs, so only the flags a
    // program can set are compared.
    int const user_flags =
        SA_NOCLDSTOP | SA_NOCLDWAIT | SA_SIGINFO | SA_ONSTACK | SA_RESTART | SA_NODEFER | SA_RESETHAND;
    if ((a.sa_flags & user_flags) != (b.sa_flags & user_flags))
        return false;
    if ((a.sa_flags & SA_SIGINFO) ? a.sa_sigaction != b.sa_sigaction : a.sa_handler != b.sa_handler)
        return false;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&a.sa_mask, s) != sigismember(&b.sa_mask, s))
            return false;
    return true;
}

process_state* s_at_start;
// A test case run in a process of its own (an isolated run) that calls exit() inside its body
// leaves that process as the body had it; only the program's own process is compared (0 in a
// worker executed anew).
pid_t s_program_pid;

void report(char const* what)
{
    std::fprintf(stderr, "process state changed: %s\n", what);
}

void compare_at_exit()
{
    if (getpid() != s_program_pid)
        return;
    process_state const now;
    process_state const& before = *s_at_start;

    for (int i = 0; i < s_watched_count; ++i)
        if (!same_action(before.actions[i], now.actions[i]))
            report(s_watched_names[i]);
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&before.mask, s) != sigismember(&now.mask, s)) {
            report("signal mask");
            break;
        }
    if (before.alternate_stack.ss_sp != now.alternate_stack.ss_sp ||
        before.alternate_stack.ss_size != now.alternate_stack.ss_size ||
        before.alternate_stack.ss_flags != now.alternate_stack.ss_flags)
        report("alternate signal stack");

    itimerval timer{};
    getitimer(ITIMER_REAL, &timer);
    if (timerisset(&timer.it_value))
        report("a timer is pending");

    if (!(before.out == now.out))
        report("std::cout format");
    if (!(before.err == now.err))
        report("std::cerr format");
    std::fflush(stderr);
}

// Constructed before main, so before the library has done anything; the comparison runs after
// main has returned and the library's own state has been destroyed.
struct guard {
    guard()
    {
        static process_state at_start;
        s_at_start = &at_start;
        // A worker that an isolated run executed anew (the program has threads) is the run's
        // worker, not the program: it is told by the channel the run gives it.
        s_program_pid = std::getenv("VARNO_TEST_WORKER_CHANNEL") == nullptr ? getpid() : 0;
        std::atexit(&compare_at_exit);
    }
} s_guard;

} // namespace
