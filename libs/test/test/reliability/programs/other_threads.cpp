// Test bodies whose fatal signal arrives on a thread they started, not on the test case's own
// thread: the case must end with a fatal error of its own and the run must end cleanly, without
// a jump from the faulting thread onto the case's stack. The cases run one at a time.
#define VARNO_AUTO_TEST_MAIN "other_threads"
#include <varno/test/unit_test.hpp>

#include <csignal>
#include <stdexcept>
#include <thread>

namespace {

int* volatile s_null = nullptr;

} // namespace

VARNO_AUTO_TEST_SUITE(fatal_signal_elsewhere)

VARNO_AUTO_TEST_CASE(null_write)
{
    std::thread worker([] { *s_null = 1; });
    worker.join();
    VARNO_ERROR("the faulting thread was joined");
}

VARNO_AUTO_TEST_CASE(raised_sigfpe)
{
    std::thread worker([] { std::raise(SIGFPE); });
    worker.join();
    VARNO_ERROR("the faulting thread was joined");
}

VARNO_AUTO_TEST_CASE(exception_escapes_the_thread)
{
    std::thread worker([] { throw std::runtime_error("out of the thread's function"); });
    worker.join();
    VARNO_ERROR("the terminated thread was joined");
}

VARNO_AUTO_TEST_CASE(never_reached)
{
    VARNO_ERROR("the run went on after a thread was stopped by a fatal signal");
}

VARNO_AUTO_TEST_SUITE_END()
