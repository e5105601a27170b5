// Why a case's worker ended before the case did.
#ifndef VARNO_TEST_IMPL_CASE_CAUSES_IPP
#define VARNO_TEST_IMPL_CASE_CAUSES_IPP

#include <varno/test/isolation/case_causes.hpp>
#include <varno/test/detail/run_guard.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <csignal>

#include <sys/wait.h>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

char const* signal_name(int sig)
{
    switch (sig) {
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGILL:
        return "SIGILL";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGKILL:
        return "SIGKILL";
    case SIGUSR1:
        return "SIGUSR1";
    case SIGSEGV:
        return "SIGSEGV";
    case SIGUSR2:
        return "SIGUSR2";
    case SIGPIPE:
        return "SIGPIPE";
    case SIGALRM:
        return "SIGALRM";
    case SIGTERM:
        return "SIGTERM";
    case SIGXCPU:
        return "SIGXCPU";
    case SIGXFSZ:
        return "SIGXFSZ";
    case SIGSYS:
        return "SIGSYS";
    default:
        return nullptr;
    }
}

std::string cause_of_death(case_record const& r)
{
    test_case const& tc = *r.tc;
    std::string cause;
    if (r.interrupted_by != 0) {
        cause = interrupt_message(r.interrupted_by);
    } else if (r.tree_differs) {
        cause = "test case process could not be started: the program registers another test tree when it "
                "is run again";
    } else if (r.start_errno != 0) {
        cause = "test case process could not be started (error ";
        cause += std::to_string(r.start_errno);
        cause += ")";
    } else if (r.timed_out) {
        cause = "test case process killed after its time limit of ";
        cause += std::to_string(tc.p_timeout.get());
        cause += tc.p_timeout.get() == 1 ? " second" : " seconds";
    } else if (r.runaway) {
        cause = "test case process killed after sending more than 1 GiB of events";
    } else if (r.wait_status != UNKNOWN_STATUS && WIFSIGNALED(r.wait_status)) {
        int const sig = WTERMSIG(r.wait_status);
        char const* name = signal_name(sig);
        cause = "test case process ended by signal ";
        cause += name != nullptr ? std::string(name) : std::to_string(sig);
        if (sig == SIGKILL)
            cause += " (killed, or out of memory)";
    } else if (r.wait_status != UNKNOWN_STATUS && WIFEXITED(r.wait_status)) {
        cause = "test case process exited with status ";
        cause += std::to_string(WEXITSTATUS(r.wait_status));
        cause += " before the test case ended";
    } else {
        cause = "test case process ended before the test case ended";
    }
    return cause;
}

execution_exception::error_code code_of_death(case_record const& r)
{
    if (r.interrupted_by != 0)
        return execution_exception::system_fatal_error;
    if (r.timed_out)
        return execution_exception::timeout_error;
    if (r.start_errno == 0 && !r.runaway && r.wait_status != UNKNOWN_STATUS && WIFSIGNALED(r.wait_status))
        return execution_exception::system_fatal_error;
    return execution_exception::system_error;
}

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
