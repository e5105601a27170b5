// What the library was built with: platform, compiler, standard library and library version,
// as the log formats show them.
#ifndef VARNO_TEST_DETAIL_BUILD_INFO_HPP
#define VARNO_TEST_DETAIL_BUILD_INFO_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

namespace varno {
namespace unit_test {
namespace build_info {

// Fixed when the library itself is compiled, so a test program reports the build of the
// library it runs with, not the build of its own sources.
VARNO_TEST_DECL const_string platform();
VARNO_TEST_DECL const_string compiler();
VARNO_TEST_DECL const_string standard_library();

inline constexpr unsigned version_major = VARNO_TEST_VERSION_MAJOR;
inline constexpr unsigned version_minor = VARNO_TEST_VERSION_MINOR;
inline constexpr unsigned version_patch = VARNO_TEST_VERSION_PATCH;

} // namespace build_info
} // namespace unit_test
} // namespace varno

#endif
