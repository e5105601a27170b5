// Escaping of text for the XML formats: the five entity references, and a visible "[0xHH]"
// for every byte that XML 1.0 character data cannot hold.
#ifndef VARNO_TEST_IMPL_XML_PRINTER_IPP
#define VARNO_TEST_IMPL_XML_PRINTER_IPP

#include <varno/test/utils/xml_printer.hpp>

#include <varno/test/utils/utf8.hpp>

#include <ostream>

namespace varno {
namespace unit_test {

namespace {

// What print_escaped must do with a byte seen on its own.
enum byte_class : unsigned char {
    plain,     // written as it is
    entity,    // one of the five characters with an entity reference
    forbidden, // a control character XML 1.0 does not allow, or a byte that never starts UTF-8
    utf8_lead  // starts a multi-byte sequence, which must be checked as a whole
};

struct byte_classes {
    byte_class of[256];

    constexpr byte_classes() : of()
    {
        for (int c = 0; c < 256; ++c) {
            if (c < 0x20)
                of[c] = (c == '\t' || c == '\n' || c == '\r') ? plain : forbidden;
            else if (c == '<' || c == '>' || c == '&' || c == '\'' || c == '"')
                of[c] = entity;
            else if (c < 0x80)
                of[c] = plain; // DEL included: XML 1.0 allows it
            else if (c >= 0xC2 && c <= 0xF4)
                of[c] = utf8_lead;
            else
                of[c] = forbidden; // continuation bytes out of place, overlong leads, beyond U+10FFFF
        }
    }
};

constexpr byte_classes s_byte_classes;

// The length of the well-formed UTF-8 sequence at p that encodes a character XML 1.0 allows,
// or 0 when there is none (also U+FFFE and U+FFFF, which XML excludes).
std::size_t xml_char_length(unsigned char const* p, unsigned char const* end)
{
    std::size_t const n = ut_detail::utf8_sequence_length(p, end);
    if (n == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)
        return 0;
    return n;
}

void print_byte_escape(std::ostream& where_to, unsigned char byte)
{
    static char const digits[] = "0123456789ABCDEF";
    char const text[] = {'[', '0', 'x', digits[byte >> 4], digits[byte & 0xF], ']'};
    where_to.write(text, sizeof text);
}

// The name of the entity that stands for a byte classed `entity`.
char const* entity_name(unsigned char byte)
{
    switch (byte) {
    case '<':
        return "lt";
    case '>':
        return "gt";
    case '&':
        return "amp";
    case '\'':
        return "apos";
    default: // '"'
        return "quot";
    }
}

// Written unformatted, like the plain runs, so a width left on the stream pads nothing.
void print_entity(std::ostream& where_to, char const* name)
{
    where_to.put('&');
    where_to.write(name, std::streamsize(std::char_traits<char>::length(name)));
    where_to.put(';');
}

} // namespace

void print_escaped(std::ostream& where_to, const_string value)
{
    auto const* const end = reinterpret_cast<unsigned char const*>(value.end());
    auto const* p = reinterpret_cast<unsigned char const*>(value.begin());
    auto const* run = p; // start of the plain text not yet written

    auto flush_run = [&] {
        if (p != run)
            where_to.write(reinterpret_cast<char const*>(run), p - run);
    };

    while (p != end) {
        switch (s_byte_classes.of[*p]) {
        case plain:
            ++p;
            continue;
        case utf8_lead:
            if (std::size_t n = xml_char_length(p, end)) {
                p += n;
                continue;
            }
            flush_run();
            print_byte_escape(where_to, *p);
            break;
        case entity:
            flush_run();
            print_entity(where_to, entity_name(*p));
            break;
        case forbidden:
            flush_run();
            print_byte_escape(where_to, *p);
            break;
        }
        run = ++p;
    }
    flush_run();
}

void print_escaped(std::ostream& where_to, std::string const& value)
{
    print_escaped(where_to, const_string(value));
}

} // namespace unit_test
} // namespace varno

#endif
