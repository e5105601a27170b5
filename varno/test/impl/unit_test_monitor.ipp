// The unit test monitor: runs one test case's body under the execution monitor and turns the
// outcome into an error level, telling the observers of every error on the way.
#ifndef VARNO_TEST_IMPL_UNIT_TEST_MONITOR_IPP
#define VARNO_TEST_IMPL_UNIT_TEST_MONITOR_IPP

#include <varno/test/unit_test_monitor.hpp>
#include <varno/test/detail/body_forks.hpp>
#include <varno/test/detail/section_runs.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/test_context.hpp>
#include <varno/test/unit_test_suite.hpp>

namespace varno {
namespace unit_test {

namespace {

// The body execute_and_translate is running now. The wrapper reads it through a reference, so
// that one wrapping callback, made once, serves every test case without an allocation each.
callback0<> const* s_running_body = nullptr;

// Set when the body has run to its end, rather than being stopped by a failed requirement or a
// fault: a stopped run never reached the sections written after the point where it stopped.
bool s_body_returned = false;

// Lets a body that returns nothing run under a monitor that expects an int.
struct zero_return_wrapper {
    explicit zero_return_wrapper(callback0<> const* const& f) : m_f(f) {}

    int operator()() const
    {
        (*m_f)();
        s_body_returned = true;
        return 0;
    }

    callback0<> const* const& m_f;
};

// Puts back the body of an enclosing run when a nested one ends, however it ends.
class running_body_guard {
public:
    explicit running_body_guard(callback0<> const& body) : m_saved(s_running_body) { s_running_body = &body; }
    ~running_body_guard() { s_running_body = m_saved; }

    running_body_guard(running_body_guard const&) = delete;
    running_body_guard& operator=(running_body_guard const&) = delete;

private:
    callback0<> const* m_saved;
};

unit_test_monitor_t::error_level translate(execution_exception::error_code ec)
{
    switch (ec) {
    case execution_exception::no_error:
        return unit_test_monitor_t::test_ok;
    case execution_exception::user_error:
    case execution_exception::cpp_exception_error:
        return unit_test_monitor_t::unexpected_exception;
    case execution_exception::system_error:
        return unit_test_monitor_t::os_exception;
    case execution_exception::timeout_error:
        return unit_test_monitor_t::os_timeout;
    case execution_exception::user_fatal_error:
    case execution_exception::system_fatal_error:
        return unit_test_monitor_t::fatal_error;
    }
    return unit_test_monitor_t::unexpected_exception;
}

} // namespace

unit_test_monitor_t::error_level unit_test_monitor_t::execute_and_translate(test_case const& tc)
{
    static callback0<int> const wrapped_body{zero_return_wrapper(s_running_body)};
    running_body_guard const guard(tc.test_func());
    varno::detail::set_monitored_call_name(tc.p_name.get().c_str());
    // The body runs once per section path (once when it has no sections), each run under the
    // monitor of its own: a fault or a time-out ends that path only, and is reported while the
    // path it happened on is still known. The case's level is the worst of its runs.
    ut_detail::section_runs paths;
    context_frame* const outer_context = ut_detail::g_innermost_context;
    error_level worst = test_ok;
    error_level level;
    do {
        level = test_ok;
        s_body_returned = false;
        {
            ut_detail::body_run_scope const forks_are_the_bodys;
            try {
                execute_in_run(wrapped_body, runtime_config::catch_sys_errors(),
                               static_cast<int>(tc.p_timeout.get()));
            } catch (execution_exception const& ex) {
                // A signal leaves the body by a jump that skips the destructors of its context
                // frames (a section's among them): the error and the next path must not find them.
                ut_detail::reset_context(outer_context);
                framework::exception_caught(ex);
                framework::test_unit_aborted();
                level = translate(ex.code());
            }
        }
        // A process the body forked ends here, before the case's next path and the rest of the run.
        ut_detail::body_forks::end_if_body_child();
        if (level < worst)
            worst = level;
    } while (paths.next_path(tc, level != test_ok, is_critical_error(level), s_body_returned));
    return worst;
}

unit_test_monitor_t::~unit_test_monitor_t() = default;

} // namespace unit_test
} // namespace varno

VARNO_TEST_SINGLETON_INSTANCE(varno::unit_test::unit_test_monitor_t)

#endif
