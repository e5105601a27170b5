// Death checks: the statement in a forked child, its end collected by the parent within the time
// limit, and the check reported through the assertion engine with what happened.
#ifndef VARNO_TEST_IMPL_DEATH_CHECKS_IPP
#define VARNO_TEST_IMPL_DEATH_CHECKS_IPP

#include <varno/test/death_checks.hpp>

#include <varno/test/assertion_macros.hpp>
#include <varno/test/detail/run_guard.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// The time a child may take when its test case has no time limit of its own.
unsigned const DEFAULT_LIMIT_SECONDS = 60;
// What is kept of the child's standard error for the pattern and the report.
std::size_t const KEPT_STDERR = 64 * 1024;
// How much of it a failure shows: its first lines, up to a length.
int const SHOWN_STDERR_LINES = 5;
std::size_t const SHOWN_STDERR_BYTES = 500;

// The child of the check under way, for a body left by a jump while it waits.
struct running_child {
    pid_t pid = -1;
    int fds[3] = {-1, -1, -1};
};
running_child s_child;

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

char const* signal_name(int sig)
{
    struct named {
        int sig;
        char const* name;
    };
    static named const names[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGCHLD, "SIGCHLD"},
        {SIGCONT, "SIGCONT"}, {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"}, {SIGXCPU, "SIGXCPU"},
        {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
    };
    for (named const& n : names)
        if (n.sig == sig)
            return n.name;
    return nullptr;
}

void write_signal(std::ostream& out, int sig)
{
    if (char const* name = signal_name(sig))
        out << name;
    else
        out << "signal " << sig;
}

// The threads of this process, 1 when they cannot be counted.
int thread_count()
{
    DIR* const dir = ::opendir("/proc/self/task");
    if (dir == nullptr)
        return 1;
    int n = 0;
    while (dirent const* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++n;
    ::closedir(dir);
    return n > 0 ? n : 1;
}

// ---- The child

// std::terminate in the child says so on its standard error, then aborts as by default.
[[noreturn]] void terminate_in_child()
{
    std::ostringstream text;
    text << "std::terminate called";
    if (std::current_exception()) {
        text << " after an exception: ";
        describe_current_exception(text);
    }
    text << '\n';
    std::string const s = text.str();
    ssize_t const written = ::write(STDERR_FILENO, s.data(), s.size());
    (void)written;
    std::abort();
}

void flush_streams()
{
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
}

#if defined(__GLIBC__)
// Registered last, so run first by exit(): the program's own exit handlers and destructors, and
// the framework's, were made for the test program's process, not for this one.
void exit_at_once(int status, void*)
{
    flush_streams();
    ::_exit(status);
}
#endif

void write_all(int fd, std::string const& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t const n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void run_child(void (*statement)(void*), void* state, int out_fd, int err_fd, int outcome_fd)
{
#if defined(__linux__)
    // Ends with the process that waits for it, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    unit_test::ut_detail::leave_run_to_parent();
    // Checks made by the statement go nowhere: the run's log, report and results are the parent's.
    unit_test::framework::reset_observers();
    unit_test::unit_test_log.set_threshold_level(unit_test::log_nothing);

    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(err_fd, STDERR_FILENO);
    ::close(out_fd);
    ::close(err_fd);

    // The monitor's actions and alarm belong to the parent's test case: here a signal ends the
    // process as it would a program of its own.
    static int const defaulted[] = {SIGFPE, SIGTRAP, SIGSEGV, SIGBUS,  SIGABRT, SIGALRM, SIGILL,
                                    SIGSYS, SIGINT,  SIGTERM, SIGQUIT, SIGXCPU, SIGXFSZ};
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : defaulted)
        ::sigaction(sig, &dfl, nullptr);
    struct itimerval none {};
    ::setitimer(ITIMER_REAL, &none, nullptr);
    sigset_t empty;
    sigemptyset(&empty);
    ::sigprocmask(SIG_SETMASK, &empty, nullptr);
    std::set_terminate(&terminate_in_child);
#if defined(__GLIBC__)
    ::on_exit(&exit_at_once, nullptr);
#endif

    std::string outcome = "R";
    try {
        statement(state);
    } catch (...) {
        std::ostringstream text;
        text << 'T';
        describe_current_exception(text);
        outcome = text.str();
    }
    flush_streams();
    write_all(outcome_fd, outcome);
    ::_exit(0);
}

// ---- The parent

struct child_end {
    enum { returned, threw, exited, signalled, timed_out, not_started } how = not_started;
    int value = 0;      // the exit code or the signal
    std::string detail; // the exception, or why the child could not start
    std::string err;    // the start of its standard error
    bool err_cut = false;
};

using clock_type = std::chrono::steady_clock;

// Reads what is there without waiting; false at the end of the pipe.
bool drain(int fd, std::string* keep, std::size_t limit, bool* cut)
{
    char buffer[4096];
    for (;;) {
        ssize_t const n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (keep != nullptr) {
                std::size_t const room = keep->size() < limit ? limit - keep->size() : 0;
                std::size_t const taken =
                    static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
                keep->append(buffer, taken);
                if (taken < static_cast<std::size_t>(n))
                    *cut = true;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK); // more may come
    }
}

// Waits for the child within the limit, reading its outputs as they come so that a child that
// writes much never blocks on a full pipe.
child_end collect(unsigned limit_seconds)
{
    child_end end;
    std::string outcome;
    bool ignored_cut = false;
    // The standard output is read and dropped; the error and the outcome are kept.
    std::string* const kept[3] = {nullptr, &end.err, &outcome};
    std::size_t const limits[3] = {0, KEPT_STDERR, KEPT_STDERR};
    bool* const cuts[3] = {&ignored_cut, &end.err_cut, &ignored_cut};
    clock_type::time_point const deadline = clock_type::now() + std::chrono::seconds(limit_seconds);
    int status = 0;
    bool reaped = false;
    for (;;) {
        pollfd polled[3];
        nfds_t count = 0;
        for (int fd : s_child.fds)
            if (fd >= 0)
                polled[count++] = pollfd{fd, POLLIN, 0};
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        if (left.count() <= 0) {
            ::kill(s_child.pid, SIGKILL);
            while (::waitpid(s_child.pid, &status, 0) < 0 && errno == EINTR) {
            }
            end.how = child_end::timed_out;
            end.value = static_cast<int>(limit_seconds);
            reaped = true;
            break;
        }
        // With the pipes closed (or held open by a process the statement started) the end comes
        // through waitpid alone: looked for every few milliseconds.
        int const wait_ms = count == 0 ? 2 : static_cast<int>(left.count() < 100 ? left.count() : 100);
        int const ready = ::poll(polled, count, wait_ms);
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 3; ++i)
            if (s_child.fds[i] >= 0 && !drain(s_child.fds[i], kept[i], limits[i], cuts[i]))
                close_fd(s_child.fds[i]);
        pid_t const r = ::waitpid(s_child.pid, &status, WNOHANG);
        if (r == s_child.pid) {
            reaped = true;
            break;
        }
    }
    // What the child wrote before it ended.
    for (int i = 0; i < 3; ++i) {
        if (s_child.fds[i] >= 0)
            drain(s_child.fds[i], kept[i], limits[i], cuts[i]);
        close_fd(s_child.fds[i]);
    }
    if (!reaped) {
        ::kill(s_child.pid, SIGKILL);
        while (::waitpid(s_child.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    s_child.pid = -1;
    if (end.how == child_end::timed_out)
        return end;
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 0 && !outcome.empty()) {
            end.how = outcome[0] == 'T' ? child_end::threw : child_end::returned;
            end.detail = outcome.substr(1);
        } else {
            end.how = child_end::exited;
            end.value = WEXITSTATUS(status);
        }
    } else if (WIFSIGNALED(status)) {
        end.how = child_end::signalled;
        end.value = WTERMSIG(status);
    }
    return end;
}

child_end run_statement(void (*statement)(void*), void* state)
{
    child_end end;
    unit_test::test_case const* const tc = unit_test::ut_detail::running_test_case();
    // A case with a time limit of its own ends at that limit, and the child with it (the body is
    // left by the alarm's jump); the child's own bound, a second later, only backs that up.
    unsigned const limit =
        tc != nullptr && tc->p_timeout.get() > 0 ? tc->p_timeout.get() + 1 : DEFAULT_LIMIT_SECONDS;

    int out[2] = {-1, -1}, err[2] = {-1, -1}, outcome[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(outcome, O_CLOEXEC) != 0) {
        end.detail = std::string("no pipe: ") + std::strerror(errno);
        for (int* p : {out, err, outcome})
            for (int i = 0; i < 2; ++i)
                close_fd(p[i]);
        return end;
    }
    // What the standard streams hold goes out once, from here. The log and report files are
    // left alone: the child never writes out its copy of their buffers (it ends by _exit, and
    // exit() there is made to end the same way).
    flush_streams();
    pid_t const pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::close(err[0]);
        ::close(outcome[0]);
        run_child(statement, state, out[1], err[1], outcome[1]);
    }
    int const fork_error = errno;
    ::close(out[1]);
    ::close(err[1]);
    ::close(outcome[1]);
    if (pid < 0) {
        end.detail = std::string("fork failed: ") + std::strerror(fork_error);
        for (int fd : {out[0], err[0], outcome[0]})
            ::close(fd);
        return end;
    }
    s_child.pid = pid;
    s_child.fds[0] = out[0];
    s_child.fds[1] = err[0];
    s_child.fds[2] = outcome[0];
    for (int fd : s_child.fds)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return collect(limit);
}

void write_end(std::ostream& out, child_end const& end)
{
    switch (end.how) {
    case child_end::returned:
        out << "returned";
        break;
    case child_end::threw:
        out << "threw " << end.detail;
        break;
    case child_end::exited:
        out << "exited with " << end.value;
        break;
    case child_end::signalled:
        out << "was killed by ";
        write_signal(out, end.value);
        break;
    case child_end::timed_out:
        out << "was still running after its time limit of " << end.value
            << (end.value == 1 ? " second" : " seconds") << " and was killed";
        break;
    case child_end::not_started:
        out << "could not be started: " << end.detail;
        break;
    }
}

void write_prediction(std::ostream& out, death_prediction const& p)
{
    switch (p.kind) {
    case death_prediction::exits_with:
        out << "exit with " << p.value;
        break;
    case death_prediction::killed_by:
        out << "be killed by ";
        write_signal(out, p.value);
        break;
    case death_prediction::dies:
        out << "die";
        if (!p.stderr_pattern.is_empty()) {
            out << " with standard error matching ";
            print_quoted(out, p.stderr_pattern.begin(), p.stderr_pattern.size());
        }
        break;
    }
}

bool died(child_end const& end)
{
    return end.how == child_end::exited || end.how == child_end::signalled;
}

// Whether the standard error has a match of the pattern; an invalid pattern has none.
bool stderr_matches(std::string const& err, unit_test::const_string pattern, bool& valid)
{
    valid = true;
    if (pattern.is_empty())
        return true;
    try {
        std::regex const re(pattern.begin(), pattern.end(), std::regex::ECMAScript);
        // Searched through character pointers, as the matchers match: a program that compiles the
        // whole library into one file (the single-file mode) then instantiates one regular
        // expression engine, not a second one for std::string's iterators.
        return std::regex_search(err.data(), err.data() + err.size(), re);
    } catch (std::regex_error const&) {
        valid = false;
        return false;
    }
}

// The first lines of the child's standard error, quoted.
void write_stderr_start(std::ostream& out, child_end const& end)
{
    std::size_t cut_at = 0;
    int lines = 0;
    while (cut_at < end.err.size() && lines < SHOWN_STDERR_LINES) {
        std::size_t const nl = end.err.find('\n', cut_at);
        cut_at = nl == std::string::npos ? end.err.size() : nl + 1;
        ++lines;
    }
    if (cut_at > SHOWN_STDERR_BYTES)
        cut_at = SHOWN_STDERR_BYTES;
    out << "standard error: ";
    print_quoted(out, end.err.data(), cut_at);
    if (cut_at < end.err.size() || end.err_cut)
        out << " ...";
}

} // namespace

void check_death(tool_level tl, death_prediction const& prediction, void (*statement)(void*), void* state,
                 char const* statement_text, char const* file, std::size_t line)
{
    if (thread_count() > 1) {
        std::cout.flush();
        std::cerr << "Varno.Test warning: " << file << "(" << line << "): the death check of "
                  << statement_text << " forks a process with " << thread_count()
                  << " threads; forking a threaded process is unsafe" << std::endl;
    }
    child_end const end = run_statement(statement, state);

    bool pattern_valid = true;
    bool passed = false;
    switch (prediction.kind) {
    case death_prediction::exits_with:
        passed = end.how == child_end::exited && end.value == prediction.value;
        break;
    case death_prediction::killed_by:
        passed = end.how == child_end::signalled && end.value == prediction.value;
        break;
    case death_prediction::dies:
        passed = died(end) && stderr_matches(end.err, prediction.stderr_pattern, pattern_valid);
        break;
    }

    predicate_result pr(passed);
    if (fast_pass(passed) || report_unless_logged(pr, file, line, tl, CHECK_MSG))
        return;
    wrap_stringstream descr;
    descr << statement_text;
    if (passed) {
        descr << ' ';
        write_end(descr.stream(), end);
    } else {
        descr << " is expected to ";
        write_prediction(descr.stream(), prediction);
        descr << ", but it ";
        write_end(descr.stream(), end);
        if (died(end) && prediction.kind == death_prediction::dies)
            descr << (pattern_valid ? " and its standard error does not match"
                                    : " and the pattern is not a valid regular expression");
        if (!end.err.empty())
            write_stderr_start(pr.message().stream(), end);
    }
    check_impl(pr, descr, file, line, tl, CHECK_MSG, 0);
}

} // namespace ut_detail
} // namespace unit_test

namespace unit_test {
namespace ut_detail {

void end_abandoned_death_check()
{
    using test_tools::tt_detail::s_child;
    if (s_child.pid > 0) {
        ::kill(s_child.pid, SIGKILL);
        int status = 0;
        while (::waitpid(s_child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        s_child.pid = -1;
    }
    for (int& fd : s_child.fds)
        test_tools::tt_detail::close_fd(fd);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
