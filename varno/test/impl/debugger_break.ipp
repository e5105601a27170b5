// Stopping in a debugger at a failed check: whether one traces the process, and the stop.
#ifndef VARNO_TEST_IMPL_DEBUGGER_BREAK_IPP
#define VARNO_TEST_IMPL_DEBUGGER_BREAK_IPP

#include <varno/test/detail/debugger_break.hpp>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace varno {
namespace unit_test {
namespace ut_detail {

bool debugger_attached() noexcept
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            char const* pid = line + 10;
            while (*pid == ' ' || *pid == '\t')
                ++pid;
            traced = *pid != '0' && *pid != '\n' && *pid != '\0';
            break;
        }
    }
    std::fclose(status);
    return traced;
}

void break_into_debugger() noexcept
{
    // Without a debugger the signal would reach the execution monitor and fail the test case as
    // a fault: it is raised only when a debugger will take it.
    if (debugger_attached())
        std::raise(SIGTRAP);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
