// Text as a JSON string: the escapes, and U+FFFD for bytes that are not well-formed UTF-8.
#ifndef VARNO_TEST_IMPL_JSON_TEXT_IPP
#define VARNO_TEST_IMPL_JSON_TEXT_IPP

#include <varno/test/utils/json_text.hpp>
#include <varno/test/utils/utf8.hpp>

#include <ostream>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// "\u00HH" for a byte, or the whole escape of a character below U+10000.
void write_unicode_escape(std::ostream& os, unsigned code)
{
    static char const digits[] = "0123456789abcdef";
    char const text[] = {'\\', 'u', digits[(code >> 12) & 0xF], digits[(code >> 8) & 0xF], digits[(code >> 4) & 0xF],
                         digits[code & 0xF]};
    os.write(text, sizeof text);
}

// What escape_of says of a character that needs the \u form.
char const UNICODE_ESCAPE[] = "\\u";

// The escape a character needs, or null when it is written as it is: '"', '\' and "\n" and the
// like have a short form; the other controls (C0, DEL, C1) and the two noncharacters U+FFFE and
// U+FFFF the \u form (UNICODE_ESCAPE).
char const* escape_of(unsigned char const* p, std::size_t length)
{
    unsigned char const c = p[0];
    if (length == 1) {
        switch (c) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        case '\b': return "\\b";
        case '\f': return "\\f";
        default: return c < 0x20 || c == 0x7F ? UNICODE_ESCAPE : nullptr;
        }
    }
    if (length == 2 && c == 0xC2 && p[1] < 0xA0)
        return UNICODE_ESCAPE;
    if (length == 3 && c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)
        return UNICODE_ESCAPE;
    return nullptr;
}

// The code point of a sequence of at most three bytes that escape_of asked to escape.
unsigned code_point(unsigned char const* p, std::size_t length)
{
    if (length == 1)
        return p[0];
    if (length == 2)
        return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
}

} // namespace

void write_json_text(std::ostream& os, char const* text, std::size_t size)
{
    auto const* p = reinterpret_cast<unsigned char const*>(text);
    auto const* const end = p + size;
    auto const* run = p; // the start of what is written as it is, not yet written
    auto flush_run = [&] {
        if (p != run)
            os.write(reinterpret_cast<char const*>(run), p - run);
    };
    os.put('"');
    while (p != end) {
        std::size_t const length = utf8_sequence_length(p, end);
        if (length == 0) {
            flush_run();
            write_unicode_escape(os, 0xFFFD);
            run = ++p;
            continue;
        }
        char const* const escape = escape_of(p, length);
        if (escape == nullptr) {
            p += length;
            continue;
        }
        flush_run();
        if (escape == UNICODE_ESCAPE)
            write_unicode_escape(os, code_point(p, length));
        else
            os.write(escape, 2);
        p += length;
        run = p;
    }
    flush_run();
    os.put('"');
}

void write_json_text(std::ostream& os, std::string const& text)
{
    write_json_text(os, text.data(), text.size());
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
