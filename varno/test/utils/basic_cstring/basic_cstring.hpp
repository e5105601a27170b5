// The constant string view: a non-owning, read-only range of characters passed by value.
#ifndef VARNO_TEST_UTILS_BASIC_CSTRING_BASIC_CSTRING_HPP
#define VARNO_TEST_UTILS_BASIC_CSTRING_BASIC_CSTRING_HPP

#include <varno/test/utils/basic_cstring/bcs_char_traits.hpp>

#include <string>
#include <type_traits>

namespace varno {
namespace unit_test {

// Refers to a character range through two pointers and never allocates, copies or frees the
// characters, so the owner of the buffer must outlive the view. Constructors set the pointers from
// a string, a zero-terminated pointer, a pointer with a length, or a pair of pointers. Trimming
// and clearing only move the pointers within the range, while substr makes a new view of the same
// buffer. The comparison operators turn a raw pointer or std::string into a view and end in the
// view-to-view equality, which compares contents rather than addresses.
template <typename CharT> class basic_cstring {
public:
    using traits_type = ut_detail::bcs_char_traits<CharT>;
    using value_type = CharT;
    using char_type = std::remove_const_t<CharT>;
    using iterator = CharT*;
    using const_iterator = CharT*;
    using size_type = std::size_t;
    using std_string = std::basic_string<char_type>;

    // One shared, readable character 0 behind every view made empty by default or from null.
    static CharT* null_str() { return &s_null_char; }

    // Constant expressions where the text is, so that views of literals at namespace scope are
    // ready before any dynamic initialisation runs.
    constexpr basic_cstring() : m_begin(&s_null_char), m_end(&s_null_char) {}
    // Takes the length from the string, so embedded zeros stay in the view. It borrows the
    // string's buffer: destroying or reallocating the string leaves the view dangling.
    basic_cstring(std_string const& s) : m_begin(s.c_str()), m_end(m_begin + s.size()) {}
    constexpr basic_cstring(CharT* s)
        : m_begin(s ? s : &s_null_char), m_end(m_begin + (s ? traits_type::length(s) : 0))
    {
    }
    // Stores the pointer as given, without the null replacement of the single-pointer constructor;
    // the range needs no terminating zero.
    constexpr basic_cstring(CharT* s, size_type len) : m_begin(s), m_end(s + len) {}
    constexpr basic_cstring(CharT* first, CharT* last) : m_begin(first), m_end(last) {}

    basic_cstring& operator=(basic_cstring const&) = default;
    basic_cstring(basic_cstring const&) = default;
    basic_cstring& operator=(CharT* s) { return *this = basic_cstring(s); }
    basic_cstring& operator=(std_string const& s) { return *this = basic_cstring(s); }

    constexpr size_type size() const { return size_type(m_end - m_begin); }
    bool is_empty() const { return m_begin == m_end; }
    bool empty() const { return is_empty(); }

    iterator begin() { return m_begin; }
    const_iterator begin() const { return m_begin; }
    iterator end() { return m_end; }
    const_iterator end() const { return m_end; }

    // Unchecked: `i` must be below size(), since nothing guarantees a readable character at the
    // end.
    value_type& operator[](size_type i) const { return m_begin[i]; }

    basic_cstring& clear()
    {
        m_begin = m_end;
        return *this;
    }
    basic_cstring& trim_left(size_type n)
    {
        // Moving past m_end would make the unsigned size() wrap to a huge value. Trimming 5 from
        // "abc" therefore empties the view at its end.
        if (n >= size())
            return clear();
        m_begin += n;
        return *this;
    }
    basic_cstring& trim_right(size_type n)
    {
        if (n >= size()) {
            m_end = m_begin;
            return *this;
        }
        m_end -= n;
        return *this;
    }
    basic_cstring substr(size_type pos, size_type len = size_type(-1)) const
    {
        // The cast matters: a plain 0 would also convert to a null pointer, making the
        // two-argument constructors ambiguous.
        if (pos >= size())
            return basic_cstring(m_end, size_type(0));
        size_type rest = size() - pos;
        // Comparing `len` with what is left avoids computing pos + len, which could overflow with
        // the default length. With size 5, pos 3 and len 10, rest is 2 and the last two characters
        // are returned.
        return basic_cstring(m_begin + pos, len < rest ? len : rest);
    }
    // Position of the first occurrence of `c`, or size() when there is none.
    size_type find(char_type c) const
    {
        for (CharT* p = m_begin; p != m_end; ++p)
            if (traits_type::eq(*p, c))
                return size_type(p - m_begin);
        return size();
    }

private:
    static constexpr char_type s_null_char = char_type(0);

    // Must stay declared before m_end, whose initialisers read m_begin.
    CharT* m_begin;
    CharT* m_end;
};

using const_string = basic_cstring<char const>;
// A view of a string literal; the literal outlives every use.
using literal_string = const_string;

template <typename CharT> inline bool operator==(basic_cstring<CharT> const& x, basic_cstring<CharT> const& y)
{
    // Equal sizes are checked first, so compare never reads beyond the shorter range.
    return x.size() == y.size() &&
           basic_cstring<CharT>::traits_type::compare(x.begin(), y.begin(), x.size()) == 0;
}
template <typename CharT> inline bool operator!=(basic_cstring<CharT> const& x, basic_cstring<CharT> const& y)
{
    return !(x == y);
}
// A null `s` becomes an empty view and so equals any empty view.
template <typename CharT> inline bool operator==(basic_cstring<CharT> const& x, CharT* s)
{
    return x == basic_cstring<CharT>(s);
}
template <typename CharT> inline bool operator!=(basic_cstring<CharT> const& x, CharT* s)
{
    return !(x == s);
}
template <typename CharT> inline bool operator==(CharT* s, basic_cstring<CharT> const& x)
{
    return x == basic_cstring<CharT>(s);
}
template <typename CharT> inline bool operator!=(CharT* s, basic_cstring<CharT> const& x)
{
    return !(x == s);
}
template <typename CharT>
inline bool operator==(basic_cstring<CharT> const& x, std::basic_string<std::remove_const_t<CharT>> const& s)
{
    return x == basic_cstring<CharT>(s);
}
template <typename CharT>
inline bool operator!=(basic_cstring<CharT> const& x, std::basic_string<std::remove_const_t<CharT>> const& s)
{
    return !(x == s);
}
template <typename CharT>
inline bool operator==(std::basic_string<std::remove_const_t<CharT>> const& s, basic_cstring<CharT> const& x)
{
    return x == basic_cstring<CharT>(s);
}
template <typename CharT>
inline bool operator!=(std::basic_string<std::remove_const_t<CharT>> const& s, basic_cstring<CharT> const& x)
{
    return !(x == s);
}

// An empty view gives character 0, the same result as a view that starts with a zero.
template <typename CharT> inline std::remove_const_t<CharT> first_char(basic_cstring<CharT> s)
{
    return s.is_empty() ? std::remove_const_t<CharT>(0) : s[0];
}

template <typename CharT>
inline void assign_op(std::basic_string<std::remove_const_t<CharT>>& target, basic_cstring<CharT> src, int)
{
    // Copies by length, so `target` keeps embedded zeros and no longer depends on the viewed
    // buffer.
    target.assign(src.begin(), src.size());
}

} // namespace unit_test
} // namespace varno

#endif
