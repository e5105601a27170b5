// Test bodies that fork a child which ends with exit() or quick_exit(): the child's end is its
// own, not the end of the run, so its status is the one it asked for and the run goes on with a
// single log and a single report.
#define VARNO_AUTO_TEST_MAIN "forked exit"
#include <varno/test/unit_test.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's exit status, or -1 when it did not exit by itself.
int status_of_child(void (*end)(int), int code)
{
    // What is buffered would be written twice, once by each process.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    pid_t const pid = ::fork();
    if (pid == 0)
        end(code);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

VARNO_AUTO_TEST_CASE(child_calls_exit)
{
    VARNO_CHECK_EQUAL(status_of_child(&std::exit, 3), 3);
}

VARNO_AUTO_TEST_CASE(child_calls_quick_exit)
{
    VARNO_CHECK_EQUAL(status_of_child(&std::quick_exit, 4), 4);
}

VARNO_AUTO_TEST_CASE(run_goes_on)
{
    VARNO_CHECK(true);
}
