// The observer interface's out-of-line members, so that its vtable lives in the library.
#ifndef VARNO_TEST_IMPL_TEST_OBSERVER_IPP
#define VARNO_TEST_IMPL_TEST_OBSERVER_IPP

#include <varno/test/test_observer.hpp>

namespace varno {
namespace unit_test {

test_observer::~test_observer() = default;

void test_observer::test_case_skipped(test_unit const&, const_string, const_string, std::size_t) {}

listening_observer::~listening_observer() = default;

bool listening_observer::reads_details_of(bool) const
{
    return false;
}

void listening_observer::on_run_start(run_start_event const& ev)
{
    test_start(ev.test_cases_amount);
}

void listening_observer::on_run_finish(run_finish_event const&)
{
    test_finish();
}

void listening_observer::on_run_aborted(run_aborted_event const&)
{
    test_aborted();
}

void listening_observer::on_unit_start(unit_start_event const& ev)
{
    test_unit_start(ev.unit);
}

void listening_observer::on_unit_finish(unit_finish_event const& ev)
{
    test_unit_finish(ev.unit, ev.elapsed);
}

void listening_observer::on_unit_skipped(unit_skipped_event const& ev)
{
    test_unit_skipped(ev.unit);
}

void listening_observer::on_case_skip(case_skip_event const& ev)
{
    test_case_skipped(ev.unit, ev.reason, ev.file, ev.line);
}

void listening_observer::on_unit_aborted(unit_aborted_event const& ev)
{
    test_unit_aborted(ev.unit);
}

void listening_observer::on_assertion(assertion_event const& ev)
{
    assertion_result(ev.passed);
}

void listening_observer::on_error(error_event const& ev)
{
    exception_caught(ev.error);
}

} // namespace unit_test
} // namespace varno

#endif
