// The context of failures: the per-thread stack of open context frames.
#ifndef VARNO_TEST_IMPL_TEST_CONTEXT_IPP
#define VARNO_TEST_IMPL_TEST_CONTEXT_IPP

#include <varno/test/test_context.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

VARNO_TEST_THREAD_LOCAL context_frame* g_innermost_context = nullptr;

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
