// The observer interface's one out-of-line member, so that its vtable lives in the library.
#ifndef VARNO_TEST_IMPL_TEST_OBSERVER_IPP
#define VARNO_TEST_IMPL_TEST_OBSERVER_IPP

#include <varno/test/test_observer.hpp>

namespace varno {
namespace unit_test {

test_observer::~test_observer() = default;

} // namespace unit_test
} // namespace varno

#endif
