// How the assertion tools show an operand's value in the log: print_log_value, and the operands of
// a check handed to the library without their types.
#ifndef VARNO_TEST_PRINT_LOG_VALUE_HPP
#define VARNO_TEST_PRINT_LOG_VALUE_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <iosfwd>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace varno {
namespace unit_test {
namespace ut_detail {

// Writes one value as the log shows it. Every type without a form of its own gets the library's
// general form (print_default below): the stream's << where the type has one, and otherwise its
// parts (elements, members, the held value) or a placeholder that names the type. A test program
// may specialise this template for a type of its own; a specialisation wins over the general form
// and over <<.
template <typename T> struct print_log_value {
    using varno_general_form = void; // absent from every specialisation: tells them apart
    void operator()(std::ostream& ostr, T const& t) const;
};

// A printable character between apostrophes, any other byte as a hexadecimal number.
template <> struct VARNO_TEST_DECL print_log_value<char> {
    void operator()(std::ostream& ostr, char t) const;
};
// A number (-5, 65): signed char is int8_t, a small integer rather than text.
template <> struct VARNO_TEST_DECL print_log_value<signed char> {
    void operator()(std::ostream& ostr, signed char t) const;
};
// Always a hexadecimal number (0x41), for a caller that formats a byte itself; an operand of a
// check (uint8_t above all) is shown as a decimal number instead, see print_operand.
template <> struct VARNO_TEST_DECL print_log_value<unsigned char> {
    void operator()(std::ostream& ostr, unsigned char t) const;
};
// A wide character like char: a printable one as UTF-8 between apostrophes ('é'), a control
// character or a value that is no Unicode scalar value as a hexadecimal number.
template <> struct VARNO_TEST_DECL print_log_value<wchar_t> {
    void operator()(std::ostream& ostr, wchar_t t) const;
};
template <> struct VARNO_TEST_DECL print_log_value<char16_t> {
    void operator()(std::ostream& ostr, char16_t t) const;
};
template <> struct VARNO_TEST_DECL print_log_value<char32_t> {
    void operator()(std::ostream& ostr, char32_t t) const;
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

// ---- The pieces of the general form that need no operand type, compiled once in the library

// Text between double quotes with the quote, the backslash and every control character escaped
// (\", \\, \n, \t, \r, \0, \x1b), so that trailing blanks and embedded line ends or NULs show.
VARNO_TEST_DECL void print_quoted(std::ostream& ostr, char const* text, std::size_t size);
VARNO_TEST_DECL void print_quoted(std::ostream& ostr, wchar_t const* text, std::size_t size);
// A C string as an operand: quoted, or "null string".
VARNO_TEST_DECL void print_quoted(std::ostream& ostr, char const* text);
VARNO_TEST_DECL void print_quoted(std::ostream& ostr, wchar_t const* text);
// Wide text as UTF-8, unquoted.
VARNO_TEST_DECL void print_wide(std::ostream& ostr, wchar_t const* text, std::size_t size);
// "nullptr", or the address in hexadecimal.
VARNO_TEST_DECL void print_pointer(std::ostream& ostr, void const* p);
// "<unprintable T>", the type's name taken from `signature`, the compiler's text of the
// signature of a function template instantiated for T.
VARNO_TEST_DECL void print_unprintable(std::ostream& ostr, char const* signature);
// Where a long range is cut: ", ... and 12 more".
VARNO_TEST_DECL void print_left_out(std::ostream& ostr, std::size_t count);
// Puts the stream back to the format state of a new stream (decimal, precision 6, no width).
VARNO_TEST_DECL void reset_format(std::ostream& ostr);
// `ostr << text` and `ostr << value`, compiled once: written in a template below, a << of a type
// that does not depend on the template would have the compiler weigh every operator<< in view
// where the template is defined, in every file that includes this header.
VARNO_TEST_DECL void print_text(std::ostream& ostr, char const* text);
VARNO_TEST_DECL void print_decimal(std::ostream& ostr, unsigned int value);

// How many elements of a range are shown before it is cut.
std::size_t const shown_elements = 32;

// ---- What the general form recognises in a type

template <typename T, typename = void> struct is_streamable : std::false_type {
};
template <typename T>
struct is_streamable<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<T const&>())>>
    : std::true_type {
};

// std::basic_string, std::basic_string_view and their likes: contiguous characters with traits.
template <typename T, typename = void> struct string_like {
    using char_type = void;
};
template <typename T>
struct string_like<T, std::void_t<typename T::traits_type, decltype(std::declval<T const&>().data()),
                                  decltype(std::declval<T const&>().size())>> {
    using char_type = std::remove_cv_t<typename T::traits_type::char_type>;
};

// std::optional and its likes.
template <typename T, typename = void> struct is_optional_like : std::false_type {
};
template <typename T>
struct is_optional_like<T, std::void_t<typename T::value_type, decltype(std::declval<T const&>().has_value()),
                                       decltype(*std::declval<T const&>())>> : std::true_type {
};

// std::unique_ptr, std::shared_ptr and their likes: shown as the pointer they hold.
template <typename T, typename = void> struct is_smart_pointer : std::false_type {
};
template <typename T>
struct is_smart_pointer<T, std::void_t<typename T::element_type, decltype(std::declval<T const&>().get())>>
    : std::is_pointer<decltype(std::declval<T const&>().get())> {
};

// std::variant and its likes (visited through argument-dependent lookup).
template <typename T, typename = void> struct is_variant_like : std::false_type {
};
template <typename T>
struct is_variant_like<T, std::void_t<decltype(std::declval<T const&>().index()),
                                      decltype(std::declval<T const&>().valueless_by_exception())>>
    : std::true_type {
};

// A range: begin() and end() as members.
template <typename T, typename = void> struct is_range : std::false_type {
};
template <typename T>
struct is_range<T, std::void_t<decltype(std::declval<T const&>().begin() != std::declval<T const&>().end())>>
    : std::true_type {
};

// std::pair, std::tuple and their likes: a complete std::tuple_size.
template <typename T, typename = void> struct is_tuple_like : std::false_type {
};
template <typename T>
struct is_tuple_like<T, std::void_t<decltype(std::tuple_size<T>::value)>> : std::true_type {
};

// Makes `get<I>(t)` a call found by argument-dependent lookup (std::get for std::tuple).
template <int> void get();

template <typename T> struct always_false : std::false_type {
};

template <typename T> inline char const* type_signature()
{
    return __PRETTY_FUNCTION__;
}

template <typename T> void print_operand(std::ostream& ostr, T const& t);

template <typename Tuple, std::size_t... I>
void print_members(std::ostream& ostr, Tuple const& t, std::index_sequence<I...>)
{
    print_text(ostr, "{");
    ((I == 0 ? void() : print_text(ostr, ", "), print_operand(ostr, get<I>(t))), ...);
    print_text(ostr, "}");
}

// A C array as a range.
template <typename Element> struct array_view {
    Element const* first;
    Element const* last;
    Element const* begin() const { return first; }
    Element const* end() const { return last; }
};

template <typename Range> void print_range(std::ostream& ostr, Range const& r)
{
    print_text(ostr, "{");
    std::size_t shown = 0;
    auto it = r.begin();
    auto const end = r.end();
    for (; it != end && shown < shown_elements; ++it, ++shown) {
        if (shown > 0)
            print_text(ostr, ", ");
        print_operand(ostr, *it);
    }
    std::size_t left_out = 0;
    for (; it != end; ++it)
        ++left_out;
    if (left_out > 0)
        print_left_out(ostr, left_out);
    print_text(ostr, "}");
}

// The general form: what the log shows of a type that has no print_log_value of its own.
template <typename T> void print_default(std::ostream& ostr, T const& t)
{
    using char_type = typename string_like<T>::char_type;
    if constexpr (std::is_same<T, decltype(nullptr)>::value)
        print_text(ostr, "nullptr");
    else if constexpr (std::is_same<char_type, char>::value)
        ostr.write(t.data(), static_cast<std::streamsize>(t.size()));
    else if constexpr (std::is_same<char_type, wchar_t>::value)
        print_wide(ostr, t.data(), t.size());
    else if constexpr (std::is_pointer<T>::value && std::is_function<std::remove_pointer_t<T>>::value)
        print_pointer(ostr, reinterpret_cast<void const*>(t));
    else if constexpr (std::is_pointer<T>::value)
        print_pointer(ostr, const_cast<void const*>(static_cast<void const volatile*>(t)));
    else if constexpr (is_smart_pointer<T>::value)
        print_pointer(ostr, const_cast<void const*>(static_cast<void const volatile*>(t.get())));
    else if constexpr (std::is_array<T>::value)
        print_range(ostr, array_view<std::remove_extent_t<T>>{t, t + std::extent<T>::value});
    else if constexpr (is_streamable<T>::value && !std::is_member_pointer<T>::value)
        ostr << t;
    else if constexpr (std::is_enum<T>::value)
        ostr << +static_cast<std::underlying_type_t<T>>(t);
    else if constexpr (is_optional_like<T>::value) {
        if (t.has_value())
            print_operand(ostr, *t);
        else
            print_text(ostr, "nullopt");
    } else if constexpr (is_variant_like<T>::value) {
        if (t.valueless_by_exception())
            print_text(ostr, "valueless");
        else
            visit([&ostr](auto const& held) { print_operand(ostr, held); }, t);
    } else if constexpr (is_range<T>::value)
        print_range(ostr, t);
    else if constexpr (is_tuple_like<T>::value)
        print_members(ostr, t, std::make_index_sequence<std::tuple_size<T>::value>());
    else
        print_unprintable(ostr, type_signature<T>());
}

template <typename T> void print_log_value<T>::operator()(std::ostream& ostr, T const& t) const
{
    print_default(ostr, t);
}

} // namespace ut_detail
} // namespace unit_test
namespace test_tools {

// The same template under the namespace of the assertion tools, where earlier versions had it; a
// specialisation may name either (template <> struct varno::test_tools::print_log_value<T>).
using tt_detail::print_log_value;

} // namespace test_tools
namespace unit_test {
namespace ut_detail {

// Whether print_log_value<T> is the general form, not a specialisation (the library's or a test
// program's).
template <typename T, typename = void> struct uses_general_form : std::false_type {
};
template <typename T>
struct uses_general_form<T, std::void_t<typename print_log_value<T>::varno_general_form>> : std::true_type {
};

template <typename T>
using is_c_string_type =
    std::integral_constant<bool, std::is_same<T, char const*>::value || std::is_same<T, char*>::value ||
                                     std::is_same<T, wchar_t const*>::value ||
                                     std::is_same<T, wchar_t*>::value>;

// An array of characters is shown as the C string it holds; any other array as a range.
template <typename T>
using operand_type =
    std::conditional_t<std::is_array<T>::value && is_c_string_type<std::decay_t<T const>>::value,
                       std::decay_t<T const>, T>;

// Writes `t` as an operand of a check: a string (std::string, std::string_view, a C string, an
// array of characters) quoted and escaped unless a specialisation of print_log_value says
// otherwise, an unsigned char (uint8_t) as a decimal number like every other integer, every other
// value by print_log_value. Elements and members of a value are operands too, so strings inside
// a container are quoted as well.
template <typename T> void print_operand(std::ostream& ostr, T const& t)
{
    using shown_type = operand_type<T>;
    using char_type = typename string_like<shown_type>::char_type;
    if constexpr (is_c_string_type<shown_type>::value)
        print_quoted(ostr, t);
    else if constexpr (std::is_same<shown_type, unsigned char>::value)
        print_decimal(ostr, t);
    else if constexpr (uses_general_form<shown_type>::value &&
                       (std::is_same<char_type, char>::value || std::is_same<char_type, wchar_t>::value))
        print_quoted(ostr, t.data(), t.size());
    else
        print_log_value<shown_type>()(ostr, t);
}

// ---- Operands without their types, for the report functions compiled in the library

// The address of an operand and the function that writes it as print_operand would. A check
// hands its operands to a compiled report function this way, so that a test file compiles one
// small function per operand type rather than a report per combination of types.
using operand_writer = void (*)(std::ostream& ostr, void const* value);
struct operand_ref {
    void const* value;
    operand_writer write;
};

template <typename T> void write_operand(std::ostream& ostr, void const* value)
{
    print_operand(ostr, *static_cast<T const*>(value));
}

// The writers of the types that checks compare most, compiled once in the library (where the
// same general form or the library's own form writes them), so that a test file instantiates
// nothing of the general form for them. A type that a test program gives a print_log_value of
// its own is written in the test program, with that form.
template <typename T> VARNO_TEST_DECL void write_common_operand(std::ostream& ostr, void const* value);
// An array of characters, given by the address of its first character.
VARNO_TEST_DECL void write_char_array_operand(std::ostream& ostr, void const* first);
VARNO_TEST_DECL void write_wide_array_operand(std::ostream& ostr, void const* first);

// How a type's writer is chosen: 0, in the test program; 1, compiled in the library, the type
// being written by the library's own print_log_value specialisation (which no program can
// replace); 2, compiled in the library unless the program specialised print_log_value for it
// (the general form writes it otherwise). A plain table, so that choosing costs no template work.
template <typename T> struct common_operand {
    static constexpr int kind = 0;
};
#define VARNO_TEST_COMMON_OPERAND_KIND_(T, K)                                                                \
    template <> struct common_operand<T> {                                                                   \
        static constexpr int kind = K;                                                                       \
    };
VARNO_TEST_COMMON_OPERAND_KIND_(char, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(signed char, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(unsigned char, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(wchar_t, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(char16_t, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(char32_t, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(float, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(double, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(long double, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(char const*, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(char*, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(wchar_t const*, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(wchar_t*, 1)
VARNO_TEST_COMMON_OPERAND_KIND_(bool, 2)
VARNO_TEST_COMMON_OPERAND_KIND_(short, 2)
VARNO_TEST_COMMON_OPERAND_KIND_(unsigned short, 2)
VARNO_TEST_COMMON_OPERAND_KIND_(int, 2)
VARNO_TEST_COMMON_OPERAND_KIND_(unsigned int, 2)
VARNO_TEST_COMMON_OPERAND_KIND_(long, 2)
VARNO_TEST_COMMON_OPERAND_KIND_(unsigned long, 2)
VARNO_TEST_COMMON_OPERAND_KIND_(long long, 2)
VARNO_TEST_COMMON_OPERAND_KIND_(unsigned long long, 2)
VARNO_TEST_COMMON_OPERAND_KIND_(std::string, 2)
VARNO_TEST_COMMON_OPERAND_KIND_(decltype(nullptr), 2)
#undef VARNO_TEST_COMMON_OPERAND_KIND_

template <typename T> constexpr operand_writer writer_of()
{
    if constexpr (std::is_array<T>::value) {
        using element = std::remove_cv_t<std::remove_extent_t<T>>;
        if constexpr (std::is_same<element, char>::value)
            return &write_char_array_operand;
        else if constexpr (std::is_same<element, wchar_t>::value)
            return &write_wide_array_operand;
        else
            return &write_operand<T>;
    } else if constexpr (common_operand<T>::kind == 1) {
        return &write_common_operand<T>;
    } else if constexpr (common_operand<T>::kind == 2) {
        if constexpr (uses_general_form<T>::value)
            return &write_common_operand<T>;
        else
            return &write_operand<T>;
    } else {
        return &write_operand<T>;
    }
}

template <typename T> inline operand_ref make_operand(T const& t)
{
    // The object's own address even where its class overloads &, and a volatile one's too.
    return operand_ref{const_cast<void const*>(static_cast<void const volatile*>(__builtin_addressof(t))),
                       writer_of<T>()};
}

// Writes `t` as an operand of a check into a stream that holds other text too: from the default
// format state, which the stream has again afterwards.
template <typename T> inline void print_value_clean(std::ostream& ostr, T const& t)
{
    reset_format(ostr);
    print_operand(ostr, t);
    reset_format(ostr);
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
