// Test cases whose checks, messages and checkpoints come from several threads at once: plain
// std::threads and test_threads, passing and failing, requirements that fail off the case's own
// thread and exceptions that escape a thread body. Every thread of one case makes the same
// check, so the log lines are equal whatever order the threads take, and a line spliced from two
// entries would show as a line of its own.
#define VARNO_AUTO_TEST_MAIN "threads"
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/test_observer.hpp>
#include <varno/test/test_thread.hpp>
#include <varno/test/unit_test.hpp>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

unsigned const s_threads = 8;

// The number of checks per thread, from the environment so that the sanitizer job can ask for
// fewer.
unsigned long checks_per_thread(unsigned long fallback)
{
    char const* text = std::getenv("RELIABILITY_CHECKS");
    return text ? std::strtoul(text, nullptr, 10) : fallback;
}

int volatile s_one = 1;

// Runs `body` on s_threads plain std::threads at once and joins them.
template <typename Body> void on_std_threads(Body body)
{
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < s_threads; ++t)
        threads.emplace_back(body);
    for (std::thread& t : threads)
        t.join();
}

} // namespace

VARNO_AUTO_TEST_SUITE(counting)

// Every pass of every thread is counted: 8 threads x 100,000, and the case's own end check.
VARNO_AUTO_TEST_CASE(passing_on_std_threads)
{
    unsigned long const n = checks_per_thread(100000);
    on_std_threads([n] {
        for (unsigned long i = 0; i < n; ++i)
            VARNO_CHECK_EQUAL(s_one, 1);
    });
}

// The case's own thread checks while its threads do.
VARNO_AUTO_TEST_CASE(passing_on_the_case_thread_too)
{
    unsigned long const n = checks_per_thread(100000);
    std::vector<varno::unit_test::test_thread> threads;
    for (unsigned t = 0; t < s_threads; ++t)
        threads.emplace_back([n] {
            for (unsigned long i = 0; i < n; ++i)
                VARNO_CHECK(s_one == 1);
        });
    for (unsigned long i = 0; i < n; ++i)
        VARNO_CHECK(s_one == 1);
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(logging)

// Failed checks of all threads, each entry whole.
VARNO_AUTO_TEST_CASE(failing_on_std_threads)
{
    unsigned long const n = checks_per_thread(100000) / 500;
    on_std_threads([n] {
        for (unsigned long i = 0; i < n; ++i)
            VARNO_CHECK_EQUAL(s_one, 2);
    });
}

// Messages, warnings and passes (the last shown at the log level "success", when the log sees
// every pass) from all threads, one kind per case.
VARNO_AUTO_TEST_CASE(messages_on_std_threads)
{
    unsigned long const n = checks_per_thread(100000) / 500;
    on_std_threads([n] {
        for (unsigned long i = 0; i < n; ++i)
            VARNO_MESSAGE("a message from a thread");
    });
}

VARNO_AUTO_TEST_CASE(warnings_on_std_threads)
{
    unsigned long const n = checks_per_thread(100000) / 500;
    on_std_threads([n] {
        for (unsigned long i = 0; i < n; ++i)
            VARNO_WARN(s_one == 2);
    });
}

VARNO_AUTO_TEST_CASE(passes_on_std_threads)
{
    unsigned long const n = checks_per_thread(100000) / 500;
    on_std_threads([n] {
        for (unsigned long i = 0; i < n; ++i)
            VARNO_CHECK(s_one == 1);
    });
}

// A checkpoint set on another thread is the case's last checkpoint.
VARNO_AUTO_TEST_CASE(checkpoint_from_a_thread)
{
    std::thread([] { VARNO_CHECKPOINT("set on a thread"); }).join();
    throw std::runtime_error("thrown after the thread's checkpoint");
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(aborting)

// A failed requirement in a test_thread ends that thread's body; the case fails and goes on.
VARNO_AUTO_TEST_CASE(require_in_test_thread)
{
    varno::unit_test::test_thread([] {
        VARNO_REQUIRE_EQUAL(s_one, 2);
        VARNO_ERROR("not reached: the body ended at the failed requirement");
    }).join();
    VARNO_CHECK_MESSAGE(true, "the case's own thread goes on");
}

// The same through run_thread_body on a plain std::thread, from all threads at once.
VARNO_AUTO_TEST_CASE(require_in_run_thread_body)
{
    on_std_threads([] {
        varno::unit_test::run_thread_body([] {
            VARNO_REQUIRE(s_one == 2);
            VARNO_ERROR("not reached: the body ended at the failed requirement");
        });
    });
}

// On a plain std::thread nothing can catch the abort: the failure is reported, the case fails,
// and the thread goes on after the check instead of ending the program.
VARNO_AUTO_TEST_CASE(require_on_a_plain_std_thread)
{
    std::thread([] {
        VARNO_REQUIRE(s_one == 2);
        VARNO_CHECK_MESSAGE(s_one == 1, "the thread went on");
    }).join();
}

// An exception that escapes a thread body is an error of the case, not the end of the program.
VARNO_AUTO_TEST_CASE(exception_escapes_a_thread_body)
{
    varno::unit_test::test_thread([] { throw std::logic_error("thrown on a test thread"); }).join();
    varno::unit_test::test_thread([] { throw 42; }).join();
}

// The run went on after every case above.
VARNO_AUTO_TEST_CASE(run_goes_on)
{
    VARNO_CHECK(s_one == 1);
}

VARNO_AUTO_TEST_SUITE_END()

// A server that blocks SIGHUP in one case and takes it on a sigwait thread: the blocking is the
// program's, so a later case's hang-up still reaches that thread (and does not kill the run).
VARNO_AUTO_TEST_SUITE(sigwait_server)

namespace {

std::thread s_server;
std::atomic<int> s_hangups{0};

sigset_t hangup_only()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

VARNO_AUTO_TEST_CASE(starts)
{
    sigset_t const hangup = hangup_only();
    VARNO_REQUIRE(pthread_sigmask(SIG_BLOCK, &hangup, nullptr) == 0);
    s_server = std::thread([hangup] {
        int sig = 0;
        if (sigwait(&hangup, &sig) == 0 && sig == SIGHUP)
            ++s_hangups;
    });
}

VARNO_AUTO_TEST_CASE(takes_a_hangup)
{
    VARNO_REQUIRE(s_server.joinable());
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    VARNO_CHECK(sigismember(&mask, SIGHUP) == 1);
    kill(getpid(), SIGHUP);
    s_server.join();
    VARNO_CHECK_EQUAL(s_hangups.load(), 1);
}

VARNO_AUTO_TEST_CASE(stops)
{
    sigset_t const hangup = hangup_only();
    VARNO_CHECK(pthread_sigmask(SIG_UNBLOCK, &hangup, nullptr) == 0);
}

VARNO_AUTO_TEST_SUITE_END()

// Sections belong to the test case's thread: one entered on another thread is not entered, and
// says so as a failure of the case; two threads entering sections at once meet no shared state.
VARNO_AUTO_TEST_SUITE(sections_on_threads)

VARNO_AUTO_TEST_CASE(one_section_on_a_thread)
{
    std::thread([] {
        VARNO_SECTION("on a thread")
        {
            VARNO_ERROR("the body of a section entered on another thread ran");
        }
    }).join();
}

VARNO_AUTO_TEST_CASE(sections_on_two_threads_at_once)
{
    auto enter_many = [] {
        for (int i = 0; i < 50; ++i)
            VARNO_SECTION("contested")
            {
                VARNO_SECTION("inner") {}
            }
    };
    std::thread first(enter_many);
    std::thread second(enter_many);
    first.join();
    second.join();
}

// The case's own sections still run, path by path, after the refused ones.
VARNO_AUTO_TEST_CASE(own_sections_after_a_refused_one)
{
    std::thread([] { VARNO_SECTION("refused") {} }).join();
    VARNO_SECTION("first path") { VARNO_CHECK(s_one == 1); }
    VARNO_SECTION("second path") { VARNO_CHECK(s_one == 1); }
}

VARNO_AUTO_TEST_SUITE_END()

VARNO_AUTO_TEST_SUITE(fault)

namespace {

std::thread::id s_case_thread;

// Hears every check and meets a fatal signal when one comes from a thread other than the case's:
// that thread is stopped in the middle of its report.
struct faulting_observer : varno::unit_test::test_observer {
    void test_start(varno::unit_test::counter_t) override {}
    void test_finish() override {}
    void test_aborted() override {}
    void test_unit_start(varno::unit_test::test_unit const&) override {}
    void test_unit_finish(varno::unit_test::test_unit const&, unsigned long) override {}
    void test_unit_skipped(varno::unit_test::test_unit const&) override {}
    void test_unit_aborted(varno::unit_test::test_unit const&) override {}
    void assertion_result(bool) override
    {
        if (std::this_thread::get_id() != s_case_thread)
            std::raise(SIGSEGV);
    }
    void exception_caught(varno::execution_exception const&) override {}
};

} // namespace

// The case's own thread still reports the fault (it never waits for the stopped thread's
// report), and the run ends there.
VARNO_AUTO_TEST_CASE(fatal_signal_inside_a_report)
{
    static faulting_observer observer;
    s_case_thread = std::this_thread::get_id();
    varno::unit_test::framework::register_observer(observer);
    std::thread([] { VARNO_CHECK(s_one == 1); }).join();
}

VARNO_AUTO_TEST_CASE(never_reached)
{
    VARNO_CHECK(s_one == 1);
}

VARNO_AUTO_TEST_SUITE_END()
