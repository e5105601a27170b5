// The unit test monitor: runs one test case's body under the execution monitor and reduces the
// outcome to an error level.
#ifndef VARNO_TEST_UNIT_TEST_MONITOR_HPP
#define VARNO_TEST_UNIT_TEST_MONITOR_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/utils/trivial_singleton.hpp>

namespace varno {
namespace unit_test {

class test_case;

class VARNO_TEST_DECL unit_test_monitor_t : public singleton<unit_test_monitor_t>, public execution_monitor {
public:
    enum error_level : int {
        test_fail = 1,
        test_ok = 0,
        constructor_error = -1,
        unexpected_exception = -2,
        os_exception = -3,
        os_timeout = -4,
        fatal_error = -5,
        destructor_error = -6
    };

    static bool is_critical_error(error_level e) { return e <= fatal_error; }

    error_level execute_and_translate(test_case const& tc);

    ~unit_test_monitor_t() override;

private:
    friend class singleton<unit_test_monitor_t>;
    unit_test_monitor_t() = default;
};

} // namespace unit_test
} // namespace varno

VARNO_TEST_SINGLETON_REFERENCE(unit_test_monitor_t, unit_test_monitor);

#endif
