// Test cases over a list of types: the names of their types.
#ifndef VARNO_TEST_IMPL_TEST_CASE_TEMPLATE_IPP
#define VARNO_TEST_IMPL_TEST_CASE_TEMPLATE_IPP

#include <varno/test/test_case_template.hpp>

#include <cstdlib>
#include <memory>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

namespace varno {
namespace unit_test {
namespace ut_detail {

std::string type_name(std::type_info const& type)
{
#if defined(__GNUC__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> const demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                           &std::free);
    if (status == 0 && demangled)
        return demangled.get();
#endif
    return type.name();
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
