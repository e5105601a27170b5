// Skipping a test case at run time: the pending request, read by the run loop after the body.
#ifndef VARNO_TEST_IMPL_TEST_CASE_SKIP_IPP
#define VARNO_TEST_IMPL_TEST_CASE_SKIP_IPP

#include <varno/test/test_case_skip.hpp>

#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>

#include <sstream>
#include <stdexcept>
#include <utility>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

struct pending_skip {
    bool requested = false;
    skip_request request;
};

pending_skip& s_pending_skip()
{
    static pending_skip the_inst;
    return the_inst;
}

} // namespace

void skip_test_case(skip_reason_writer write, void const* state, char const* file, std::size_t line)
{
    if (running_test_case() == nullptr)
        throw std::logic_error("VARNO_TEST_SKIP is used outside of a test case");
    std::ostringstream reason;
    write(reason, state);
    pending_skip& pending = s_pending_skip();
    pending.request.reason = std::move(reason).str();
    pending.request.file = file;
    pending.request.line = line;
    pending.requested = true;
    throw execution_aborted();
}

bool skip_requested()
{
    return s_pending_skip().requested;
}

bool take_skip_request(skip_request& request)
{
    pending_skip& pending = s_pending_skip();
    if (!pending.requested)
        return false;
    request = std::move(pending.request);
    pending.requested = false;
    return true;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
