// Captured values: the names of a capture's expressions, split from their source text.
#ifndef VARNO_TEST_IMPL_TEST_CAPTURE_IPP
#define VARNO_TEST_IMPL_TEST_CAPTURE_IPP

#include <varno/test/test_capture.hpp>

#include <cstring>

namespace varno {
namespace unit_test {
namespace ut_detail {

char const* write_capture_name(std::ostream& output, char const* names, bool first)
{
    if (!first)
        output << ", ";
    while (*names == ' ')
        ++names;
    char const* end = names;
    int depth = 0;
    char quote = 0;
    for (; *end != '\0'; ++end) {
        char const c = *end;
        if (quote != 0) {
            if (c == '\\' && end[1] != '\0')
                ++end;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (std::strchr("([{", c) != nullptr) {
            ++depth;
        } else if (std::strchr(")]}", c) != nullptr) {
            --depth;
        } else if (c == ',' && depth <= 0) {
            break;
        }
    }
    output.write(names, end - names);
    output << " := ";
    return *end == ',' ? end + 1 : end;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
