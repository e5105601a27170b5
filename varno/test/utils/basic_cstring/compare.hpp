// Ordering of constant string views: the exact length-first order and its case-insensitive twin.
#ifndef VARNO_TEST_UTILS_BASIC_CSTRING_COMPARE_HPP
#define VARNO_TEST_UTILS_BASIC_CSTRING_COMPARE_HPP

#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <cctype>
#include <cstddef>
#include <type_traits>

namespace varno {
namespace unit_test {

namespace ut_detail {

template <typename CharT> struct case_ins {
    using char_type = std::remove_const_t<CharT>;

    // Only ASCII letters fold; other bytes, above 0x7F included, compare as they are, the same
    // way in eq and lt, and toupper never sees a negative value.
    static int fold(char_type c)
    {
        int const v = static_cast<unsigned char>(c);
        return v < 0x80 ? std::toupper(v) : v;
    }
    static bool eq(char_type a, char_type b) { return fold(a) == fold(b); }
    static bool lt(char_type a, char_type b) { return fold(a) < fold(b); }

    static int compare(char_type const* s1, char_type const* s2, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (!eq(s1[i], s2[i]))
                return lt(s1[i], s2[i]) ? -1 : 1;
        }
        return 0;
    }
};

} // namespace ut_detail

// Length first: every shorter view orders before every longer one.
template <typename CharT> inline bool operator<(basic_cstring<CharT> const& x, basic_cstring<CharT> const& y)
{
    if (x.size() != y.size())
        return x.size() < y.size();
    return basic_cstring<CharT>::traits_type::compare(x.begin(), y.begin(), x.size()) < 0;
}

template <typename CharT> struct case_ins_less {
    using first_argument_type = basic_cstring<CharT>;
    using second_argument_type = basic_cstring<CharT>;
    using result_type = bool;

    bool operator()(basic_cstring<CharT> x, basic_cstring<CharT> y) const
    {
        if (x.size() != y.size())
            return x.size() < y.size();
        return ut_detail::case_ins<CharT>::compare(x.begin(), y.begin(), x.size()) < 0;
    }
};

} // namespace unit_test
} // namespace varno

#endif
