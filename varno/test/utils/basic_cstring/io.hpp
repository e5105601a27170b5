// Stream output of constant string views, honouring the stream's width, fill and adjustment.
#ifndef VARNO_TEST_UTILS_BASIC_CSTRING_IO_HPP
#define VARNO_TEST_UTILS_BASIC_CSTRING_IO_HPP

#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <ostream>
#include <string>

namespace varno {
namespace unit_test {

template <typename CharT, typename Traits>
inline std::basic_ostream<std::remove_const_t<CharT>, Traits>&
operator<<(std::basic_ostream<std::remove_const_t<CharT>, Traits>& os, basic_cstring<CharT> const& s)
{
    // The common case of no padding writes the range directly instead of copying it.
    if (os.width() == 0)
        return os.write(s.begin(), std::streamsize(s.size())), os;
    return os << std::basic_string<std::remove_const_t<CharT>, Traits>(s.begin(), s.size());
}

} // namespace unit_test
} // namespace varno

#endif
