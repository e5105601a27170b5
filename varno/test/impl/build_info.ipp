// The build-information texts, taken from the compiler's and the standard library's own
// predefined macros while the library is compiled.
#ifndef VARNO_TEST_IMPL_BUILD_INFO_IPP
#define VARNO_TEST_IMPL_BUILD_INFO_IPP

#include <varno/test/detail/build_info.hpp>

// Any standard header defines the standard library's version macros.
#include <cstddef>

#include <varno/test/detail/preprocessor.hpp>

namespace varno {
namespace unit_test {
namespace build_info {

const_string platform()
{
#if defined(__linux__)
    return "linux";
#elif defined(__APPLE__)
    return "Mac OS";
#elif defined(__FreeBSD__)
    return "FreeBSD";
#elif defined(__unix__)
    return "unix";
#else
    return "unknown platform";
#endif
}

const_string compiler()
{
    // clang defines the GNU macros too, so it must be recognised first.
#if defined(__clang__)
    return "Clang version " VARNO_TEST_PP_STRINGIZE(__clang_major__) "." VARNO_TEST_PP_STRINGIZE(
        __clang_minor__) "." VARNO_TEST_PP_STRINGIZE(__clang_patchlevel__);
#elif defined(__GNUC__)
    return "GNU C++ version " VARNO_TEST_PP_STRINGIZE(__GNUC__) "." VARNO_TEST_PP_STRINGIZE(
        __GNUC_MINOR__) "." VARNO_TEST_PP_STRINGIZE(__GNUC_PATCHLEVEL__);
#else
    return "unknown compiler";
#endif
}

const_string standard_library()
{
#if defined(_LIBCPP_VERSION)
    return "libc++ version " VARNO_TEST_PP_STRINGIZE(_LIBCPP_VERSION);
#elif defined(__GLIBCXX__)
    return "GNU libstdc++ version " VARNO_TEST_PP_STRINGIZE(__GLIBCXX__);
#else
    return "unknown standard library";
#endif
}

} // namespace build_info
} // namespace unit_test
} // namespace varno

#endif
