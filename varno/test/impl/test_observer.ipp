// The observer interface's out-of-line members, so that its vtable lives in the library.
#ifndef VARNO_TEST_IMPL_TEST_OBSERVER_IPP
#define VARNO_TEST_IMPL_TEST_OBSERVER_IPP

#include <varno/test/test_observer.hpp>

namespace varno {
namespace unit_test {

test_observer::~test_observer() = default;

void test_observer::test_case_skipped(test_unit const&, const_string, const_string, std::size_t) {}

} // namespace unit_test
} // namespace varno

#endif
