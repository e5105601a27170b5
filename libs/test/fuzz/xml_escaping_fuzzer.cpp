// Fuzz target of the XML escaping: any bytes written through print_escaped, attr_value and pcdata
// must come out as well-formed XML character data (only the five entity references, no raw
// markup character, only characters XML 1.0 allows, in well-formed UTF-8), and must lose
// nothing: undoing the entities and the "[0xHH]" escapes gives back the input.
#include <varno/test/utils/xml_printer.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

using varno::unit_test::attr_value;
using varno::unit_test::const_string;
using varno::unit_test::pcdata;

namespace {

[[noreturn]] void fail(char const* why, std::string const& output)
{
    std::fprintf(stderr, "escaped output is wrong: %s\noutput (%zu bytes):", why, output.size());
    for (unsigned char c : output)
        std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

bool starts_with(std::string const& s, std::size_t at, char const* prefix)
{
    return s.compare(at, std::strlen(prefix), prefix) == 0;
}

// Decodes one UTF-8 character at `at`; returns its length, or 0 when it is not well-formed.
std::size_t utf8_char(std::string const& s, std::size_t at, std::uint32_t& cp)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char const lead = byte(at);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > s.size())
        return 0;
    cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    std::uint32_t const smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

bool xml_char(std::uint32_t cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Checks that `output` is well-formed escaped text and returns it decoded.
std::string check_and_decode(std::string const& output)
{
    static char const* const entities[][2] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&apos;", "'"}, {"&quot;", "\""}};
    std::string decoded;
    std::size_t at = 0;
    while (at < output.size()) {
        char const c = output[at];
        if (c == '<' || c == '>' || c == '"' || c == '\'')
            fail("a raw markup character", output);
        if (c == '&') {
            bool known = false;
            for (auto const& entity : entities)
                if (starts_with(output, at, entity[0])) {
                    decoded += entity[1];
                    at += std::strlen(entity[0]);
                    known = true;
                    break;
                }
            if (!known)
                fail("an '&' that starts no entity reference", output);
            continue;
        }
        if (starts_with(output, at, "[0x") && at + 6 <= output.size() && output[at + 5] == ']' &&
            hex_digit(output[at + 3]) >= 0 && hex_digit(output[at + 4]) >= 0) {
            decoded += static_cast<char>(hex_digit(output[at + 3]) * 16 + hex_digit(output[at + 4]));
            at += 6;
            continue;
        }
        std::uint32_t cp = 0;
        std::size_t const length = utf8_char(output, at, cp);
        if (length == 0)
            fail("a byte that is not well-formed UTF-8", output);
        if (!xml_char(cp))
            fail("a character XML 1.0 does not allow", output);
        decoded.append(output, at, length);
        at += length;
    }
    return decoded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const input(reinterpret_cast<char const*>(data), size);

    std::ostringstream escaped;
    varno::unit_test::print_escaped(escaped, const_string(input.data(), input.size()));
    std::string const text = escaped.str();
    std::string const decoded = check_and_decode(text);
    // A literal "[0x" in the input reads back as an escape, so only then may the two differ.
    if (input.find("[0x") == std::string::npos && decoded != input)
        fail("the decoded output differs from the input", text);

    // The manipulators write exactly the same escaped text.
    std::ostringstream attribute;
    attribute << " name" << attr_value() << input;
    if (attribute.str() != " name=\"" + text + "\"")
        fail("attr_value wrote something else", attribute.str());
    std::ostringstream character_data;
    character_data << pcdata() << const_string(input.data(), input.size());
    if (character_data.str() != text)
        fail("pcdata wrote something else", character_data.str());
    return 0;
}
