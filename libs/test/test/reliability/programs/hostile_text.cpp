// Test units named with, and logging messages made of, text that XML must escape or cannot carry:
// the five special characters, "]]>", tab, CR, LF, every control byte, DEL, and malformed UTF-8
// beside well-formed UTF-8. Each case writes its own text as an error, a message, a compared value
// and, with a checkpoint of the same text, in the exception that ends it.
#include <varno/test/unit_test.hpp>

#include <stdexcept>
#include <string>

using namespace varno::unit_test;

namespace {

struct hostile {
    char const* label;
    std::string text;
};

std::string every_control_byte()
{
    std::string bytes;
    for (char c = 0x01; c <= 0x1F; ++c)
        bytes += c;
    return bytes;
}

hostile const s_texts[] = {
    {"markup", "a<b & \"c\" 'd'>"},
    {"cdata end", "x]]>y"},
    {"white space", "tab\there cr\rhere lf\nhere"},
    {"control bytes", every_control_byte()},
    {"del", "del\x7F"},
    {"lone continuation", "a\x80z"},
    {"overlong", "a\xC0\xAFz"},
    {"truncated", "a\xE2\x82z"},
    {"surrogate", "a\xED\xA0\x80z"},
    {"beyond unicode", "a\xF4\x90\x80\x80z"},
    {"never bytes", "a\xFE\xFFz"},
    {"noncharacter", "a\xEF\xBF\xBEz"},
    {"well-formed", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
};

void write_hostile(std::string const& text)
{
    VARNO_ERROR(text);
    VARNO_MESSAGE(text);
    VARNO_CHECK_EQUAL(text, std::string("plain"));
    VARNO_CHECKPOINT(text);
    throw std::runtime_error(text);
}

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    test_suite* master = VARNO_TEST_SUITE("hostile <&\"'> ]]> \t\r\n\x01\x7F\xFF");
    for (hostile const& h : s_texts) {
        test_suite* suite = VARNO_TEST_SUITE(std::string(h.label) + ": " + h.text);
        std::string const text = h.text;
        suite->add(new test_case(h.text, callback0<>([text] { write_hostile(text); })));
        master->add(suite);
    }
    return master;
}
