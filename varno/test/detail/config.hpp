// Build configuration shared by every public header: symbol export and the library version.
#ifndef VARNO_TEST_DETAIL_CONFIG_HPP
#define VARNO_TEST_DETAIL_CONFIG_HPP

// The shared library is built with hidden visibility; everything a public header declares is
// marked with this macro so that a user's program can link it. Users see it expand to nothing
// but the default visibility attribute, which is harmless in their own code.
#if defined(VARNO_TEST_BUILDING_LIBRARY)
#define VARNO_TEST_DECL __attribute__((visibility("default")))
#else
#define VARNO_TEST_DECL
#endif

// A thread-local slot without a guard on each access, for state whose whole initial value is zero
// (the context frame stack, the case thread's own pass count): an extern C++ thread_local would
// call an initialisation wrapper on every use.
#if defined(__GNUC__)
#define VARNO_TEST_THREAD_LOCAL __thread
#else
#define VARNO_TEST_THREAD_LOCAL thread_local
#endif

#include <varno/test/detail/version.hpp>

// The library's internals live in one namespace, varno::unit_test::ut_detail. The other names by
// which its interfaces reach them (the execution monitor's varno::detail, the assertion engine's
// varno::test_tools::tt_detail) are aliases of it: qualified names such as
// varno::test_tools::tt_detail::check_impl, and specialisations written with such a qualified
// name, keep working; a block of code opens the namespace by its own name.
namespace varno {
namespace unit_test {
namespace ut_detail {
} // namespace ut_detail
} // namespace unit_test
namespace detail = unit_test::ut_detail;
namespace test_tools {
namespace tt_detail = unit_test::ut_detail;
} // namespace test_tools
} // namespace varno

#endif
