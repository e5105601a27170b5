// Stopping in a debugger at a failed check (--break_on_failure=yes): the check raises SIGTRAP
// when a debugger traces the process, so that it stops right there, and does nothing otherwise.
#ifndef VARNO_TEST_DETAIL_DEBUGGER_BREAK_HPP
#define VARNO_TEST_DETAIL_DEBUGGER_BREAK_HPP

#include <varno/test/detail/config.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

// Whether a debugger traces this process now (the TracerPid of /proc/self/status).
VARNO_TEST_DECL bool debugger_attached() noexcept;
// Raises SIGTRAP when a debugger traces the process; nothing otherwise.
VARNO_TEST_DECL void break_into_debugger() noexcept;

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
