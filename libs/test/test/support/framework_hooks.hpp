// Hooks into the framework that exist only for the project's own tests: not part of the public
// headers, and not exported from the shared library (the component tests link the static core).
#ifndef VARNO_TEST_SUPPORT_FRAMEWORK_HOOKS_HPP
#define VARNO_TEST_SUPPORT_FRAMEWORK_HOOKS_HPP

#include <varno/test/detail/global_typedef.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

// Moves the registry's next test-case identifier forward (never back, never past
// MAX_TEST_CASE_ID), so that a test can reach the identifier limit without constructing
// billions of cases. Returns false, changing nothing, for any other value.
bool advance_next_test_case_id(test_unit_id next_id);

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
