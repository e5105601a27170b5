// Component tests of the JSON string writer: the escapes JSON requires, the \u forms that keep
// the text a YAML double-quoted scalar too, and U+FFFD for every byte that is not well-formed
// UTF-8, so that jq and the like read whatever bytes a test wrote.
#include <varno/test/utils/json_text.hpp>

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

using varno::unit_test::ut_detail::write_json_text;

namespace {

std::string as_json(std::string const& text)
{
    std::ostringstream out;
    write_json_text(out, text);
    return out.str();
}

struct json_case {
    char const* name;
    std::string input;
    std::string expected; // without the quotes
};

void PrintTo(json_case const& c, std::ostream* os)
{
    *os << c.name;
}

std::string const FFFD = "\\ufffd";

std::vector<json_case> const json_cases = {
    {"empty", "", ""},
    {"plain ASCII, with '/' and '\\'' as they are", "a/b 'c' <d> &", "a/b 'c' <d> &"},
    {"quote and backslash", "say \"hi\\\"", "say \\\"hi\\\\\\\""},
    {"short escapes", "\n\r\t\b\f", "\\n\\r\\t\\b\\f"},
    {"NUL and the other controls", std::string("a\0b\x01\x1f", 5), "a\\u0000b\\u0001\\u001f"},
    {"DEL", "\x7f", "\\u007f"},
    {"C1 controls (U+0080, U+0085, U+009F)", "\xc2\x80\xc2\x85\xc2\x9f", "\\u0080\\u0085\\u009f"},
    {"first after the C1 controls (U+00A0)", "\xc2\xa0", "\xc2\xa0"},
    {"two-, three- and four-byte characters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
     "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
    {"highest code point (U+10FFFF)", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    {"replacement character itself", "\xef\xbf\xbd", "\xef\xbf\xbd"},
    {"noncharacters U+FFFE and U+FFFF", "\xef\xbf\xbe\xef\xbf\xbf", "\\ufffe\\uffff"},
    {"lone continuation bytes", "a\x80z\xbf", "a" + FFFD + "z" + FFFD},
    {"overlong forms", "\xc0\xaf\xe0\x80\xaf", FFFD + FFFD + FFFD + FFFD + FFFD},
    {"surrogate (U+D800)", "\xed\xa0\x80", FFFD + FFFD + FFFD},
    {"above U+10FFFF", "\xf4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
    {"bytes that never occur in UTF-8", "\xf5\xfe\xff", FFFD + FFFD + FFFD},
    {"sequence cut by the end", "x\xe2\x82", "x" + FFFD + FFFD},
    {"sequence cut by a quote", "\xf0\x9f\"", FFFD + FFFD + "\\\""},
    {"a valid character right after an invalid byte", "\xff\xc3\xa9", FFFD + "\xc3\xa9"},
    {"an escape-looking text is text", "\\u0041", "\\\\u0041"},
};

class JsonText : public ::testing::TestWithParam<json_case> {};

TEST_P(JsonText, WritesExactly)
{
    EXPECT_EQ(as_json(GetParam().input), "\"" + GetParam().expected + "\"");
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonText, ::testing::ValuesIn(json_cases),
                         [](::testing::TestParamInfo<json_case> const& info) {
                             return "case" + std::to_string(info.index);
                         });

// Every byte value, alone: the output is ASCII or well-formed UTF-8 with no raw control, as a
// strict reader needs.
TEST(JsonTextBytes, NoByteIsWrittenRawUnlessItIsPrintableAscii)
{
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        std::string const out = as_json(std::string(1, static_cast<char>(b)));
        ASSERT_GE(out.size(), 3u);
        std::string const inner = out.substr(1, out.size() - 2);
        if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\')
            EXPECT_EQ(inner, std::string(1, static_cast<char>(b)));
        else
            EXPECT_EQ(inner[0], '\\');
    }
}

// The stream's width and fill belong to whoever set them: a string is written unformatted.
TEST(JsonTextStream, WidthPadsNothing)
{
    std::ostringstream out;
    out << std::setw(12) << std::setfill('*');
    write_json_text(out, "a\"\x01\xff", 4);
    EXPECT_EQ(out.str(), "\"a\\\"\\u0001\\ufffd\"");
    EXPECT_EQ(out.width(), 12);
}

} // namespace
