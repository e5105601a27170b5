// The log levels shared by the log, the assertion engine and the runtime parameters.
#ifndef VARNO_TEST_DETAIL_LOG_LEVEL_HPP
#define VARNO_TEST_DETAIL_LOG_LEVEL_HPP

namespace varno {
namespace unit_test {

// An event or entry at level L is written when L is at or above the threshold.
enum log_level : int {
    invalid_log_level = -1,
    log_successful_tests = 0,
    log_test_suites = 1,
    log_messages = 2,
    log_warnings = 3,
    log_all_errors = 4,
    log_cpp_exception_errors = 5,
    log_system_errors = 6,
    log_fatal_errors = 7,
    log_nothing = 8
};

} // namespace unit_test
} // namespace varno

#endif
