// Death checks as a user writes them: each kind passing and failing with every other end of the
// statement (a return, an exit, a signal, abort, std::terminate, an exception), all three levels,
// a child that writes much, output the parent had not yet written, and checks inside the statement.
#define VARNO_AUTO_TEST_MAIN "death checks"
#include <varno/test/death_checks.hpp>
#include <varno/test/unit_test.hpp>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

void crash()
{
    std::fputs("crashing now\n", stderr);
    std::raise(SIGSEGV);
}

[[noreturn]] void fail_with(int code)
{
    std::cerr << "error: giving up with " << code << "\n";
    std::exit(code);
}

int returns()
{
    return 1;
}

[[noreturn]] void terminate_with_exception()
{
    try {
        throw std::logic_error("no way out");
    } catch (...) {
        std::terminate();
    }
}

} // namespace

VARNO_AUTO_TEST_SUITE(passing)

VARNO_AUTO_TEST_CASE(exits)
{
    VARNO_CHECK_EXIT(fail_with(3), 3);
    VARNO_CHECK_EXIT(std::exit(0), 0);
    VARNO_CHECK_EXIT(_exit(7), 7);
    VARNO_CHECK_EXIT(std::quick_exit(9), 9);
}

VARNO_AUTO_TEST_CASE(signals)
{
    VARNO_CHECK_SIGNAL(crash(), SIGSEGV);
    VARNO_CHECK_SIGNAL(std::abort(), SIGABRT);
    VARNO_CHECK_SIGNAL(terminate_with_exception(), SIGABRT);
    VARNO_CHECK_SIGNAL(std::raise(SIGKILL), SIGKILL);
}

VARNO_AUTO_TEST_CASE(deaths)
{
    VARNO_CHECK_DEATH(crash(), "crashing");
    VARNO_CHECK_DEATH(fail_with(2), "giving up with [0-9]+");
    VARNO_CHECK_DEATH(std::exit(0), "");
    VARNO_CHECK_DEATH(terminate_with_exception(), "std::logic_error \"no way out\"");
    VARNO_CHECK_DEATH(std::abort(), std::string(""));
}

VARNO_AUTO_TEST_CASE(levels)
{
    VARNO_WARN_EXIT(std::exit(1), 1);
    VARNO_REQUIRE_SIGNAL(std::abort(), SIGABRT);
    VARNO_REQUIRE_DEATH(std::exit(5), "");
}

VARNO_AUTO_TEST_CASE(checks_inside_the_statement_count_nowhere)
{
    VARNO_CHECK_EXIT(
        {
            VARNO_CHECK(returns() == 2);
            VARNO_ERROR("inside the child");
            std::exit(returns());
        },
        1);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(failing)

VARNO_AUTO_TEST_CASE(exits)
{
    VARNO_CHECK_EXIT(returns(), 3);
    VARNO_CHECK_EXIT(fail_with(4), 3);
    VARNO_CHECK_EXIT(crash(), 3);
    VARNO_CHECK_EXIT(throw std::runtime_error("thrown"), 3);
}

VARNO_AUTO_TEST_CASE(signals)
{
    VARNO_CHECK_SIGNAL(returns(), SIGSEGV);
    VARNO_CHECK_SIGNAL(std::abort(), SIGSEGV);
    VARNO_CHECK_SIGNAL(fail_with(1), SIGSEGV);
    VARNO_CHECK_SIGNAL(std::raise(SIGUSR1), SIGSEGV);
}

VARNO_AUTO_TEST_CASE(deaths)
{
    VARNO_CHECK_DEATH(returns(), "");
    VARNO_CHECK_DEATH(crash(), "a different text");
    VARNO_CHECK_DEATH(crash(), "(unclosed");
    VARNO_CHECK_DEATH(throw 42, "");
}

VARNO_AUTO_TEST_CASE(stderr_shows_its_first_lines)
{
    VARNO_CHECK_EXIT(
        {
            for (int i = 1; i <= 8; ++i)
                std::cerr << "line " << i << "\n";
        },
        0);
}

VARNO_AUTO_TEST_CASE(much_output_is_read_as_it_comes)
{
    VARNO_CHECK_EXIT(
        {
            std::string const block(1 << 16, 'x');
            for (int i = 0; i < 64; ++i) {
                std::cout << block;
                std::cerr << block;
            }
            std::exit(1);
        },
        2);
}

VARNO_AUTO_TEST_CASE(warning_and_requirement)
{
    std::cout << "written by the case before its death checks" << std::flush;
    std::cout << "; not flushed yet\n";
    VARNO_WARN_EXIT(returns(), 0);
    VARNO_REQUIRE_SIGNAL(returns(), SIGABRT);
    VARNO_ERROR("not reached");
}

VARNO_AUTO_TEST_SUITE_END()

// Forking while another thread runs is unsafe: the check warns, and still works here, since the
// other thread holds no lock the child needs.
VARNO_AUTO_TEST_CASE(threaded)
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread waiting([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return done; });
    });
    VARNO_CHECK_EXIT(std::exit(4), 4);
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    waiting.join();
}

// A child still running when its case's time limit ends the case is killed and reaped with it:
// the next case finds no such process, not even a zombie.
namespace {
int g_child_pid_pipe[2] = {-1, -1};
}

VARNO_AUTO_TEST_CASE_TIMEOUT(hangs, 1)
VARNO_AUTO_TEST_CASE(hangs)
{
    VARNO_REQUIRE(pipe(g_child_pid_pipe) == 0);
    VARNO_CHECK_DEATH(
        {
            pid_t const self = getpid();
            if (write(g_child_pid_pipe[1], &self, sizeof self) != sizeof self)
                std::_Exit(1);
            sigset_t all;
            sigfillset(&all);
            sigprocmask(SIG_BLOCK, &all, nullptr);
            for (;;)
                pause();
        },
        "");
}

VARNO_AUTO_TEST_CASE(the_hung_child_is_gone)
{
    pid_t child = 0;
    VARNO_REQUIRE(read(g_child_pid_pipe[0], &child, sizeof child) == sizeof child);
    VARNO_CHECK(child > 0);
    VARNO_CHECK_MESSAGE(kill(child, 0) == -1 && errno == ESRCH, "the child of the timed-out case is gone");
}
