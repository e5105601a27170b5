// How the assertion tools show an operand's value in the log: print_log_value, and the texts of
// one check's operands formatted with it.
#ifndef VARNO_TEST_PRINT_LOG_VALUE_HPP
#define VARNO_TEST_PRINT_LOG_VALUE_HPP

#include <varno/test/detail/config.hpp>

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace varno {
namespace test_tools {

namespace tt_detail {

template <typename T, typename = void> struct is_streamable : std::false_type {
};
template <typename T>
struct is_streamable<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<T const&>())>>
    : std::true_type {
};

template <typename T> struct always_false : std::false_type {
};

} // namespace tt_detail

// Writes one value as the log shows it. The stream's << serves every type without a form of its
// own, and a scoped enumeration without << shows its underlying number. A test program may
// specialise this template for a type of its own.
template <typename T> struct print_log_value {
    void operator()(std::ostream& ostr, T const& t) const
    {
        if constexpr (tt_detail::is_streamable<T>::value)
            ostr << t;
        else if constexpr (std::is_enum<T>::value)
            ostr << +static_cast<std::underlying_type_t<T>>(t);
        else
            static_assert(tt_detail::always_false<T>::value,
                          "this operand type has no operator<<: define one, or specialise "
                          "varno::test_tools::print_log_value for it");
    }
};

// A printable character between apostrophes, any other byte as a hexadecimal number.
template <> struct VARNO_TEST_DECL print_log_value<char> {
    void operator()(std::ostream& ostr, char t) const;
};
// Shown like char: writing the raw byte could put control characters into the log.
template <> struct VARNO_TEST_DECL print_log_value<signed char> {
    void operator()(std::ostream& ostr, signed char t) const;
};
// Always a hexadecimal number: unsigned char holds bytes, not text.
template <> struct VARNO_TEST_DECL print_log_value<unsigned char> {
    void operator()(std::ostream& ostr, unsigned char t) const;
};

// The shortest digits that read back as the same value, so that values differing only in their
// last digits never look alike: plain decimals from 1e-5 up to 1e17 (1.1, 1, 0.0001, 100000),
// scientific notation beyond (1e-07, 1e+20).
template <> struct VARNO_TEST_DECL print_log_value<float> {
    void operator()(std::ostream& ostr, float t) const;
};
template <> struct VARNO_TEST_DECL print_log_value<double> {
    void operator()(std::ostream& ostr, double t) const;
};
template <> struct VARNO_TEST_DECL print_log_value<long double> {
    void operator()(std::ostream& ostr, long double t) const;
};

// The string, or "null string" for a null pointer.
template <> struct VARNO_TEST_DECL print_log_value<char const*> {
    void operator()(std::ostream& ostr, char const* t) const;
};
template <> struct print_log_value<char*> : print_log_value<char const*> {
};

// The wide string as UTF-8 whatever the locale; a value that is no Unicode scalar value is
// written as an escape (\ud800, \U00110000). A null pointer is "null string".
template <> struct VARNO_TEST_DECL print_log_value<wchar_t const*> {
    void operator()(std::ostream& ostr, wchar_t const* t) const;
};
template <> struct print_log_value<wchar_t*> : print_log_value<wchar_t const*> {
};

namespace tt_detail {

// Puts the stream back to the format state of a new stream (decimal, precision 6, no width).
VARNO_TEST_DECL void reset_format(std::ostream& ostr);

// Writes `t` in the form print_log_value gives its type; an array of characters is a C string.
template <typename T> inline void print_value(std::ostream& ostr, T const& t)
{
    using shown_type = std::conditional_t<std::is_array<T>::value, std::decay_t<T const>, T>;
    print_log_value<shown_type>()(ostr, t);
}

// Writes `t` into a stream that holds other text too: from the default format state, which the
// stream has again afterwards.
template <typename T> inline void print_value_clean(std::ostream& ostr, T const& t)
{
    reset_format(ostr);
    print_value(ostr, t);
    reset_format(ostr);
}

// The formatted values of one check's operands. Each value is written from the stream's
// default format state, so that a form which switches the stream to hexadecimal does not change
// how the next value looks, and in the classic locale, so that the log does not depend on the
// program's. The library keeps one stream for this, built once; a value whose << itself makes a
// failing check (and so needs operand texts while the stream is taken) gets a stream of its own.
class VARNO_TEST_DECL operand_texts {
public:
    static std::size_t const max_operands = 16;

    operand_texts();
    ~operand_texts();
    operand_texts(operand_texts const&) = delete;
    operand_texts& operator=(operand_texts const&) = delete;

    template <typename T> operand_texts& operator<<(T const& t)
    {
        print_value(next_value(), t);
        return *this;
    }

    // The i-th value, null-terminated; valid while this object lives and no value is added.
    char const* operator[](std::size_t i);

private:
    std::ostream& next_value();

    std::ostringstream* m_stream;
    std::unique_ptr<std::ostringstream> m_own_stream;
    std::string m_text;
    std::size_t m_starts[max_operands];
    std::size_t m_count;
    bool m_text_current;
};

} // namespace tt_detail
} // namespace test_tools
} // namespace varno

#endif
