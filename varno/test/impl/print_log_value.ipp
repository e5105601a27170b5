// The forms in which the assertion tools write characters, C strings, wide strings and
// floating-point numbers into the log, and the collection of one check's operand texts.
#ifndef VARNO_TEST_IMPL_PRINT_LOG_VALUE_IPP
#define VARNO_TEST_IMPL_PRINT_LOG_VALUE_IPP

#include <varno/test/print_log_value.hpp>

#include <algorithm>
#include <charconv>
#include <ios>
#include <locale>
#include <ostream>
#include <sstream>

namespace varno {
namespace test_tools {

namespace {

// isprint in the C locale, whatever locale the program has set: the log must not depend on it.
bool is_printable(unsigned char c)
{
    return c >= 0x20 && c < 0x7F;
}

void print_byte(std::ostream& ostr, char t)
{
    if (is_printable(static_cast<unsigned char>(t)))
        ostr << '\'' << t << '\'';
    else
        ostr << std::hex << std::showbase << static_cast<int>(t);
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

} // namespace

void print_log_value<char>::operator()(std::ostream& ostr, char t) const
{
    print_byte(ostr, t);
}

void print_log_value<signed char>::operator()(std::ostream& ostr, signed char t) const
{
    print_byte(ostr, static_cast<char>(t));
}

void print_log_value<unsigned char>::operator()(std::ostream& ostr, unsigned char t) const
{
    ostr << std::hex << std::showbase << static_cast<int>(t);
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

namespace tt_detail {

void reset_format(std::ostream& ostr)
{
    ostr.flags(std::ios_base::dec | std::ios_base::skipws);
    ostr.precision(6);
    ostr.width(0);
    ostr.fill(' ');
}

namespace {

// Building a string stream costs more than formatting a few values into it, so one is kept.
struct shared_value_stream {
    shared_value_stream() { stream.imbue(std::locale::classic()); }

    std::ostringstream stream;
    bool taken = false;
};

shared_value_stream& s_value_stream()
{
    static shared_value_stream the_stream;
    return the_stream;
}

} // namespace

operand_texts::operand_texts() : m_stream(nullptr), m_count(0), m_text_current(false)
{
    shared_value_stream& shared = s_value_stream();
    if (!shared.taken) {
        shared.taken = true;
        m_stream = &shared.stream;
        m_stream->str(std::string());
    } else {
        m_own_stream = std::make_unique<std::ostringstream>();
        m_own_stream->imbue(std::locale::classic());
        m_stream = m_own_stream.get();
    }
}

operand_texts::~operand_texts()
{
    if (!m_own_stream)
        s_value_stream().taken = false;
}

std::ostream& operand_texts::next_value()
{
    // A value's own operator<< may have failed the stream; the next value starts clean.
    m_stream->clear();
    if (m_count > 0)
        m_stream->put('\0');
    if (m_count < max_operands)
        m_starts[m_count] = static_cast<std::size_t>(m_stream->tellp());
    ++m_count;
    m_text_current = false;
    reset_format(*m_stream);
    return *m_stream;
}

char const* operand_texts::operator[](std::size_t i)
{
    if (!m_text_current) {
        m_text = m_stream->str();
        m_text_current = true;
    }
    if (i >= m_count || i >= max_operands || m_starts[i] > m_text.size())
        return "";
    return m_text.c_str() + m_starts[i];
}

} // namespace tt_detail
} // namespace test_tools
} // namespace varno

#endif
