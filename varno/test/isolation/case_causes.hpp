// Why a case's worker ended before the case did, as the case's error says it.
#ifndef VARNO_TEST_ISOLATION_CASE_CAUSES_HPP
#define VARNO_TEST_ISOLATION_CASE_CAUSES_HPP

#include <varno/test/execution_monitor.hpp>
#include <varno/test/isolation/case_record.hpp>

#include <string>

namespace varno {
namespace unit_test {
namespace ut_detail {
namespace isolated_run {

// A worker's wait status when its end could not be learnt: neither an exit nor a signal.
int const UNKNOWN_STATUS = -1;

// The name of a signal a process can end by ("SIGSEGV"), or null.
char const* signal_name(int sig);

// The text of the error of a case whose worker did not report the end of the case.
std::string cause_of_death(case_record const& r);
// Its code: an interrupt, a signal or a time-out are fatal; the rest system errors.
execution_exception::error_code code_of_death(case_record const& r);

} // namespace isolated_run
} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
