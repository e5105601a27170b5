// Test cases over a list of types: the names of their types and of their test cases.
#ifndef VARNO_TEST_IMPL_TEST_CASE_TEMPLATE_IPP
#define VARNO_TEST_IMPL_TEST_CASE_TEMPLATE_IPP

#include <varno/test/test_case_template.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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

namespace {

// The pieces of a macro's type arguments as the preprocessor wrote them ("int, std::pair<int,
// int>"): cut at the commas outside every bracket, each without its outer blanks. Empty when the
// brackets do not balance.
std::vector<std::string> split_type_list(char const* list)
{
    std::vector<std::string> pieces;
    int depth = 0;
    std::string piece;
    auto const finish = [&pieces, &piece] {
        std::size_t const first = piece.find_first_not_of(' ');
        std::size_t const last = piece.find_last_not_of(' ');
        pieces.push_back(first == std::string::npos ? std::string() : piece.substr(first, last - first + 1));
        piece.clear();
    };
    for (char const* c = list; *c != '\0'; ++c) {
        if (std::strchr("<([{", *c) != nullptr)
            ++depth;
        else if (std::strchr(">)]}", *c) != nullptr && --depth < 0)
            return {};
        if (*c == ',' && depth == 0)
            finish();
        else
            piece += *c;
    }
    if (depth != 0)
        return {};
    finish();
    return pieces;
}

} // namespace

std::string typed_case_name(char const* declaration, char const* type_list, std::size_t index, std::size_t count,
                            std::type_info const& type)
{
    std::vector<std::string> const pieces = split_type_list(type_list);
    bool const written = pieces.size() == count &&
                         std::find(pieces.begin(), pieces.end(), std::string()) == pieces.end();
    return std::string(declaration) + '<' + (written ? pieces[index] : type_name(type)) + '>';
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
