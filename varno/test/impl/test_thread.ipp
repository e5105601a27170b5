// The runner of test thread bodies: ends a body at a failed requirement, and turns an exception
// that escapes it into an error of the running case instead of the end of the program.
#ifndef VARNO_TEST_IMPL_TEST_THREAD_IPP
#define VARNO_TEST_IMPL_TEST_THREAD_IPP

#include <varno/test/test_thread.hpp>
#include <varno/test/detail/report_lock.hpp>
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>

#include <exception>
#include <string>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// The case fails as one whose body threw: the error is logged with the last checkpoint, and the
// case is aborted. With no case running there is nobody to tell; the error is dropped.
void report_escaped_exception(const_string what) noexcept
{
    try {
        report_lock_guard const lock;
        if (running_test_case() == nullptr)
            return;
        std::string message = "uncaught exception in a test thread: ";
        message.append(what.begin(), what.end());
        framework::exception_caught(execution_exception(execution_exception::cpp_exception_error, message));
        framework::test_unit_aborted();
    } catch (...) {
        // Reporting failed too (no memory, a throwing stream): the thread still ends quietly.
    }
}

} // namespace

void run_thread_body(void (*body)(void*), void* context) noexcept
{
    abort_scope const may_abort;
    try {
        body(context);
    } catch (execution_aborted const&) {
        // A failed requirement: already reported, and the case marked aborted.
    } catch (std::exception const& ex) {
        report_escaped_exception(ex.what());
    } catch (...) {
        report_escaped_exception("unknown type");
    }
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
