// Test bodies that never end by themselves (a busy loop, a read that blocks, a sleep), each
// stopped by its case's time limit; a monitored call with its own limit inside a limited case;
// a test program's own SIGALRM action, which the time limits must leave in place; and a test
// body that blocks the signals the limits and the fault handling rely on.
#define VARNO_AUTO_TEST_MAIN "timeouts"
#include <varno/test/unit_test.hpp>

#include <varno/test/execution_monitor.hpp>

#include <csignal>
#include <ostream>
#include <string>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

unsigned long volatile s_spins = 0;

int spin_forever()
{
    for (;;)
        s_spins = s_spins + 1;
}

// The blocked read's pipe: the test body is abandoned by the time-out, so a later case closes it.
int s_pipe[2] = {-1, -1};

int volatile s_own_alarms = 0;

void own_alarm_action(int)
{
    s_own_alarms = s_own_alarms + 1;
}

bool own_action_installed()
{
    struct sigaction current {};
    sigaction(SIGALRM, nullptr, &current);
    return current.sa_handler == &own_alarm_action;
}

// A value whose output operator never returns: the time-out stops it while a failed check is
// being composed, and the log must not be left inside an entry.
struct endless {
    bool operator==(endless const&) const { return false; }
};

std::ostream& operator<<(std::ostream& os, endless const&)
{
    os << "partial text";
    spin_forever();
    return os;
}

} // namespace

VARNO_AUTO_TEST_SUITE(stopped)

VARNO_AUTO_TEST_CASE_TIMEOUT(busy_loop, 1)
VARNO_AUTO_TEST_CASE(busy_loop)
{
    spin_forever();
}

VARNO_AUTO_TEST_CASE_TIMEOUT(blocked_read, 1)
VARNO_AUTO_TEST_CASE(blocked_read)
{
    VARNO_REQUIRE(pipe(s_pipe) == 0);
    char byte = 0;
    // Nobody writes, and the write end stays open: the read waits until the time-out.
    VARNO_CHECK(read(s_pipe[0], &byte, 1) == 1);
}

VARNO_AUTO_TEST_CASE_TIMEOUT(sleeping, 1)
VARNO_AUTO_TEST_CASE(sleeping)
{
    sleep(60);
    VARNO_ERROR("the sleep ended by itself");
}

VARNO_AUTO_TEST_CASE(run_goes_on)
{
    VARNO_CHECK(close(s_pipe[0]) == 0);
    VARNO_CHECK(close(s_pipe[1]) == 0);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(while_logging)

VARNO_AUTO_TEST_CASE_TIMEOUT(endless_operand, 1)
VARNO_AUTO_TEST_CASE(endless_operand)
{
    VARNO_CHECK_EQUAL(endless{}, endless{});
}

VARNO_AUTO_TEST_CASE(log_goes_on)
{
    VARNO_ERROR("an entry after the stopped one");
}

VARNO_AUTO_TEST_SUITE_END()

// The inner monitor stops its own call after one second; the case's own limit of two seconds
// still holds after that, and stops the busy loop that follows.
VARNO_AUTO_TEST_SUITE(nested)

VARNO_AUTO_TEST_CASE_TIMEOUT(inner_limit_then_outer_limit, 2)
VARNO_AUTO_TEST_CASE(inner_limit_then_outer_limit)
{
    varno::execution_monitor inner;
    try {
        inner.execute(varno::unit_test::callback0<int>(&spin_forever), true, 1);
        VARNO_ERROR("the inner call was not stopped");
    } catch (varno::execution_exception const& ex) {
        VARNO_CHECK_EQUAL(ex.code(), varno::execution_exception::timeout_error);
        VARNO_CHECK_EQUAL(std::string(ex.what().begin(), ex.what().size()),
                          "signal: SIGALRM (timeout while executing function)");
    }
    spin_forever();
}

VARNO_AUTO_TEST_CASE(run_goes_on)
{
    itimerval timer{};
    getitimer(ITIMER_REAL, &timer);
    VARNO_CHECK(!timerisset(&timer.it_value));
}

VARNO_AUTO_TEST_SUITE_END()

// The program installs its own action; a time-limited case in between must give it back.
VARNO_AUTO_TEST_SUITE(own_action)

VARNO_AUTO_TEST_CASE(install)
{
    struct sigaction action {};
    action.sa_handler = &own_alarm_action;
    sigemptyset(&action.sa_mask);
    VARNO_REQUIRE(sigaction(SIGALRM, &action, nullptr) == 0);
}

VARNO_AUTO_TEST_CASE_TIMEOUT(limited_and_passing, 5)
VARNO_AUTO_TEST_CASE(limited_and_passing)
{
    VARNO_CHECK(!own_action_installed());
}

VARNO_AUTO_TEST_CASE_TIMEOUT(limited_and_timed_out, 1)
VARNO_AUTO_TEST_CASE(limited_and_timed_out)
{
    spin_forever();
}

VARNO_AUTO_TEST_CASE(found_again)
{
    VARNO_CHECK(own_action_installed());
    VARNO_CHECK_EQUAL(s_own_alarms, 0);
    // It still works: the program's own alarm reaches its own action.
    std::raise(SIGALRM);
    VARNO_CHECK_EQUAL(s_own_alarms, 1);

    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    VARNO_CHECK(sigaction(SIGALRM, &fallback, nullptr) == 0);
}

VARNO_AUTO_TEST_SUITE_END()

// A test body that blocks the time-out's signal and a fault signal in its mask, and leaves them
// blocked: the later cases' time limit and fault handling still work, and after each case the
// mask is as the run found it.
VARNO_AUTO_TEST_SUITE(blocked_signals)

VARNO_AUTO_TEST_CASE(blocks_them)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGALRM);
    sigaddset(&blocked, SIGFPE);
    VARNO_REQUIRE(sigprocmask(SIG_BLOCK, &blocked, nullptr) == 0);
}

VARNO_AUTO_TEST_CASE_TIMEOUT(limited_endless, 1)
VARNO_AUTO_TEST_CASE(limited_endless)
{
    spin_forever();
}

VARNO_AUTO_TEST_CASE(raised_sigfpe)
{
    std::raise(SIGFPE);
    VARNO_ERROR("SIGFPE was not delivered");
}

VARNO_AUTO_TEST_CASE(mask_as_found)
{
    sigset_t now;
    VARNO_REQUIRE(sigprocmask(SIG_BLOCK, nullptr, &now) == 0);
    VARNO_CHECK(sigismember(&now, SIGALRM) == 0);
    VARNO_CHECK(sigismember(&now, SIGFPE) == 0);
}

VARNO_AUTO_TEST_SUITE_END()
