// Character traits of the constant string view: exact comparison of raw characters.
#ifndef VARNO_TEST_UTILS_BASIC_CSTRING_BCS_CHAR_TRAITS_HPP
#define VARNO_TEST_UTILS_BASIC_CSTRING_BCS_CHAR_TRAITS_HPP

#include <cwchar> // std::size_t, without the std::byte operators of <cstddef>
#include <type_traits>

namespace varno {
namespace unit_test {
namespace ut_detail {

template <typename CharT> struct bcs_char_traits_impl {
    using char_type = std::remove_const_t<CharT>;
    // Characters order as signed values, so that bytes 0x80-0xFF come before 0x00-0x7F.
    using signed_type = std::make_signed_t<char_type>;

    static constexpr bool eq(char_type a, char_type b) { return a == b; }
    static constexpr bool lt(char_type a, char_type b) { return signed_type(a) < signed_type(b); }

    // Always exactly -1, 0 or 1, never a difference of characters.
    static constexpr int compare(char_type const* s1, char_type const* s2, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (!eq(s1[i], s2[i]))
                return lt(s1[i], s2[i]) ? -1 : 1;
        }
        return 0;
    }

    static constexpr std::size_t length(char_type const* s)
    {
        std::size_t n = 0;
        while (s[n] != char_type(0))
            ++n;
        return n;
    }
};

template <typename CharT> struct bcs_char_traits : bcs_char_traits_impl<CharT> {
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
