// The forms in which the assertion tools write characters, C strings, wide strings and
// floating-point numbers into the log.
#ifndef VARNO_TEST_IMPL_PRINT_LOG_VALUE_IPP
#define VARNO_TEST_IMPL_PRINT_LOG_VALUE_IPP

#include <varno/test/print_log_value.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <charconv>
#include <ios>
#include <locale>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// isprint in the C locale, whatever locale the program has set: the log must not depend on it.
bool is_printable(unsigned char c)
{
    return c >= 0x20 && c < 0x7F;
}

// The shortest digits that read back as the same value; plain decimal notation for magnitudes
// from 1e-5 up to 1e17 (0.0001, 100000, 123456789), scientific notation beyond (1e-07, 1e+20).
template <typename FPT> void print_shortest(std::ostream& ostr, FPT t)
{
    char buffer[128];
    std::to_chars_result res =
        std::to_chars(buffer, buffer + sizeof buffer, t, std::chars_format::scientific);
    if (res.ec != std::errc()) {
        ostr << t; // cannot happen with this buffer; the stream's form is still a true value
        return;
    }
    char const* const e = std::find(buffer, res.ptr, 'e');
    if (e != res.ptr) {
        int exponent = 0;
        std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, exponent);
        if (exponent >= -5 && exponent < 17) {
            std::to_chars_result const fixed =
                std::to_chars(buffer, buffer + sizeof buffer, t, std::chars_format::fixed);
            if (fixed.ec == std::errc())
                res = fixed;
        }
    }
    ostr.write(buffer, res.ptr - buffer);
}

void put_hex(std::ostream& ostr, unsigned long v, int digits)
{
    static char const hex[] = "0123456789abcdef";
    char buffer[8];
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        buffer[i] = hex[v & 0xF];
    ostr.write(buffer, digits);
}

// One wide character as UTF-8, or as an escape when it is no Unicode scalar value.
void put_utf8(std::ostream& ostr, wchar_t wc)
{
    // wchar_t may be signed: a negative value is a code far beyond the Unicode range.
    unsigned long const c = static_cast<unsigned long>(static_cast<std::make_unsigned_t<wchar_t>>(wc));
    char buffer[4];
    if (c < 0x80) {
        ostr.put(static_cast<char>(c));
    } else if (c < 0x800) {
        buffer[0] = static_cast<char>(0xC0 | (c >> 6));
        buffer[1] = static_cast<char>(0x80 | (c & 0x3F));
        ostr.write(buffer, 2);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        ostr.write("\\u", 2);
        put_hex(ostr, c, 4);
    } else if (c < 0x10000) {
        buffer[0] = static_cast<char>(0xE0 | (c >> 12));
        buffer[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buffer[2] = static_cast<char>(0x80 | (c & 0x3F));
        ostr.write(buffer, 3);
    } else if (c <= 0x10FFFF) {
        buffer[0] = static_cast<char>(0xF0 | (c >> 18));
        buffer[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        buffer[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buffer[3] = static_cast<char>(0x80 | (c & 0x3F));
        ostr.write(buffer, 4);
    } else {
        ostr.write("\\U", 2);
        put_hex(ostr, c & 0xFFFFFFFFul, 8);
    }
}

// One code point as print_log_value<char> shows a byte: printable ones between apostrophes (as
// UTF-8), the others as a hexadecimal number.
void print_code_point(std::ostream& ostr, unsigned long c)
{
    bool const control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    if (control || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ostr << std::hex << std::showbase << c;
        return;
    }
    ostr.put('\'');
    put_utf8(ostr, static_cast<wchar_t>(c));
    ostr.put('\'');
}

// The escape of one byte inside a quoted text, or null when the byte stands for itself.
char const* escape_of(unsigned char c, char (&buffer)[5])
{
    switch (c) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    case '\r':
        return "\\r";
    case '\0':
        return "\\0";
    default:
        break;
    }
    if (c >= 0x20 && c != 0x7F)
        return nullptr;
    static char const hex[] = "0123456789abcdef";
    buffer[0] = '\\';
    buffer[1] = 'x';
    buffer[2] = hex[c >> 4];
    buffer[3] = hex[c & 0xF];
    buffer[4] = '\0';
    return buffer;
}

// Writes the text with its special bytes escaped, runs of ordinary bytes in one piece.
void write_escaped(std::ostream& ostr, char const* text, std::size_t size)
{
    char buffer[5];
    std::size_t run = 0;
    for (std::size_t i = 0; i < size; ++i) {
        char const* const escape = escape_of(static_cast<unsigned char>(text[i]), buffer);
        if (!escape)
            continue;
        ostr.write(text + run, static_cast<std::streamsize>(i - run));
        ostr << escape;
        run = i + 1;
    }
    ostr.write(text + run, static_cast<std::streamsize>(size - run));
}

} // namespace

void print_log_value<char>::operator()(std::ostream& ostr, char t) const
{
    if (is_printable(static_cast<unsigned char>(t)))
        ostr << '\'' << t << '\'';
    else
        ostr << std::hex << std::showbase << static_cast<int>(t);
}

void print_log_value<signed char>::operator()(std::ostream& ostr, signed char t) const
{
    ostr << static_cast<int>(t);
}

void print_log_value<unsigned char>::operator()(std::ostream& ostr, unsigned char t) const
{
    ostr << std::hex << std::showbase << static_cast<int>(t);
}

void print_log_value<wchar_t>::operator()(std::ostream& ostr, wchar_t t) const
{
    print_code_point(ostr, static_cast<unsigned long>(static_cast<std::make_unsigned_t<wchar_t>>(t)));
}

void print_log_value<char16_t>::operator()(std::ostream& ostr, char16_t t) const
{
    print_code_point(ostr, t);
}

void print_log_value<char32_t>::operator()(std::ostream& ostr, char32_t t) const
{
    print_code_point(ostr, t);
}

void print_log_value<float>::operator()(std::ostream& ostr, float t) const
{
    print_shortest(ostr, t);
}

void print_log_value<double>::operator()(std::ostream& ostr, double t) const
{
    print_shortest(ostr, t);
}

void print_log_value<long double>::operator()(std::ostream& ostr, long double t) const
{
    print_shortest(ostr, t);
}

void print_log_value<char const*>::operator()(std::ostream& ostr, char const* t) const
{
    if (t)
        ostr << t;
    else
        ostr << "null string";
}

void print_log_value<wchar_t const*>::operator()(std::ostream& ostr, wchar_t const* t) const
{
    if (!t) {
        ostr << "null string";
        return;
    }
    for (; *t != L'\0'; ++t)
        put_utf8(ostr, *t);
}

void print_quoted(std::ostream& ostr, char const* text, std::size_t size)
{
    ostr.put('"');
    write_escaped(ostr, text, size);
    ostr.put('"');
}

void print_quoted(std::ostream& ostr, wchar_t const* text, std::size_t size)
{
    // Escaped as UTF-8 text: the characters that need an escape are all ASCII.
    std::ostringstream utf8;
    print_wide(utf8, text, size);
    std::string const bytes = utf8.str();
    print_quoted(ostr, bytes.data(), bytes.size());
}

void print_quoted(std::ostream& ostr, char const* text)
{
    if (text)
        print_quoted(ostr, text, std::char_traits<char>::length(text));
    else
        ostr << "null string";
}

void print_quoted(std::ostream& ostr, wchar_t const* text)
{
    if (text)
        print_quoted(ostr, text, std::char_traits<wchar_t>::length(text));
    else
        ostr << "null string";
}

void print_wide(std::ostream& ostr, wchar_t const* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        put_utf8(ostr, text[i]);
}

void print_pointer(std::ostream& ostr, void const* p)
{
    if (!p) {
        ostr << "nullptr";
        return;
    }
    static char const hex[] = "0123456789abcdef";
    char buffer[2 + 2 * sizeof(std::uintptr_t)];
    char* const end = buffer + sizeof buffer;
    char* first = end;
    for (std::uintptr_t v = reinterpret_cast<std::uintptr_t>(p); v != 0; v >>= 4)
        *--first = hex[v & 0xF];
    *--first = 'x';
    *--first = '0';
    ostr.write(first, end - first);
}

void print_unprintable(std::ostream& ostr, char const* signature)
{
    using unit_test::const_string;
    // g++: "... type_signature() [with T = ns::point]"; clang++: "... type_signature() [T = ns::point]".
    char const* const name = std::strstr(signature, "T = ");
    char const* const end = std::strrchr(signature, ']');
    ostr << "<unprintable ";
    if (name && end && end > name + 4) {
        // g++ spells an unnamed namespace "{anonymous}"; shown as the demangler (and clang++) does.
        const_string rest(name + 4, end);
        const_string const gcc_spelling("{anonymous}");
        for (char const* at; (at = std::search(rest.begin(), rest.end(), gcc_spelling.begin(),
                                               gcc_spelling.end())) != rest.end();) {
            ostr.write(rest.begin(), at - rest.begin());
            ostr << "(anonymous namespace)";
            rest = const_string(at + gcc_spelling.size(), rest.end());
        }
        ostr.write(rest.begin(), static_cast<std::streamsize>(rest.size()));
    } else {
        ostr << "value";
    }
    ostr << '>';
}

void print_left_out(std::ostream& ostr, std::size_t count)
{
    ostr << ", ... and " << count << " more";
}

void print_text(std::ostream& ostr, char const* text)
{
    ostr << text;
}

void print_decimal(std::ostream& ostr, unsigned int value)
{
    ostr << value;
}

void reset_format(std::ostream& ostr)
{
    ostr.flags(std::ios_base::dec | std::ios_base::skipws);
    ostr.precision(6);
    ostr.width(0);
    ostr.fill(' ');
}

// ---- The writers of the common operand types (every type of common_operand's table)

template <typename T> void write_common_operand(std::ostream& ostr, void const* value)
{
    print_operand(ostr, *static_cast<T const*>(value));
}

#define VARNO_TEST_COMMON_OPERAND_(T) template VARNO_TEST_DECL void write_common_operand<T>(std::ostream&, void const*);
VARNO_TEST_COMMON_OPERAND_(bool)
VARNO_TEST_COMMON_OPERAND_(char)
VARNO_TEST_COMMON_OPERAND_(signed char)
VARNO_TEST_COMMON_OPERAND_(unsigned char)
VARNO_TEST_COMMON_OPERAND_(wchar_t)
VARNO_TEST_COMMON_OPERAND_(char16_t)
VARNO_TEST_COMMON_OPERAND_(char32_t)
VARNO_TEST_COMMON_OPERAND_(short)
VARNO_TEST_COMMON_OPERAND_(unsigned short)
VARNO_TEST_COMMON_OPERAND_(int)
VARNO_TEST_COMMON_OPERAND_(unsigned int)
VARNO_TEST_COMMON_OPERAND_(long)
VARNO_TEST_COMMON_OPERAND_(unsigned long)
VARNO_TEST_COMMON_OPERAND_(long long)
VARNO_TEST_COMMON_OPERAND_(unsigned long long)
VARNO_TEST_COMMON_OPERAND_(float)
VARNO_TEST_COMMON_OPERAND_(double)
VARNO_TEST_COMMON_OPERAND_(long double)
VARNO_TEST_COMMON_OPERAND_(char const*)
VARNO_TEST_COMMON_OPERAND_(char*)
VARNO_TEST_COMMON_OPERAND_(wchar_t const*)
VARNO_TEST_COMMON_OPERAND_(wchar_t*)
VARNO_TEST_COMMON_OPERAND_(std::string)
VARNO_TEST_COMMON_OPERAND_(std::nullptr_t)
#undef VARNO_TEST_COMMON_OPERAND_

void write_char_array_operand(std::ostream& ostr, void const* first)
{
    print_quoted(ostr, static_cast<char const*>(first));
}

void write_wide_array_operand(std::ostream& ostr, void const* first)
{
    print_quoted(ostr, static_cast<wchar_t const*>(first));
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
