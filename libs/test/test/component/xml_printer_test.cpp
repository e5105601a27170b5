// Component tests of the XML printing helpers: the escapes, the visible byte escapes that keep
// every document well-formed, and the attr_value and pcdata manipulators.
#include <varno/test/utils/xml_printer.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace varno::unit_test;

namespace {

// The stream is new for each call, so the result holds nothing from earlier texts.
std::string escaped(std::string const& text)
{
    std::ostringstream out;
    print_escaped(out, const_string(text));
    return out.str();
}

// The texts are std::string because the NUL row holds a zero byte, given with an explicit length
// of 3; a C string would end at it.
struct escape_case {
    char const* name;
    std::string input;
    std::string expected;
};

// Names the row in test listings and failure messages.
void PrintTo(escape_case const& c, std::ostream* os)
{
    *os << c.name;
}

// A rejected sequence gives one escape for each of its bytes, not one for the whole: E2 82 at the
// end of the text becomes [0xE2][0x82], with upper-case digits. The DEL literals are split before
// the b because a hex escape takes in every hex digit that follows, so \x7fb would be a single
// escape.
std::vector<escape_case> const escape_cases = {
    // The five characters with entity references, alone and among plain text.
    {"less-than", "<", "&lt;"},
    {"greater-than", ">", "&gt;"},
    {"ampersand", "&", "&amp;"},
    {"apostrophe", "'", "&apos;"},
    {"double quote", "\"", "&quot;"},
    {"all five in text", "a<b & \"c\" 'd' >e", "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;e"},
    {"end of a CDATA section", "]]>", "]]&gt;"},
    {"an entity-looking text is escaped again", "&amp;", "&amp;amp;"},
    // What XML carries: unchanged.
    {"empty", "", ""},
    {"tab, LF and CR", "a\tb\nc\rd", "a\tb\nc\rd"},
    {"DEL",
     "a\x7f"
     "b",
     "a\x7f"
     "b"},
    {"two-byte UTF-8", "caf\xc3\xa9", "caf\xc3\xa9"},
    {"C1 control as UTF-8 (U+0085)", "\xc2\x85", "\xc2\x85"},
    {"three-byte UTF-8, euro sign", "\xe2\x82\xac", "\xe2\x82\xac"},
    {"last before the surrogates (U+D7FF)", "\xed\x9f\xbf", "\xed\x9f\xbf"},
    {"first after the surrogates (U+E000)", "\xee\x80\x80", "\xee\x80\x80"},
    {"replacement character (U+FFFD)", "\xef\xbf\xbd", "\xef\xbf\xbd"},
    {"four-byte UTF-8 (U+1F600)", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    {"highest code point (U+10FFFF)", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    // What XML 1.0 cannot carry: each offending byte as [0xHH].
    {"NUL", std::string("a\0b", 3), "a[0x00]b"},
    {"control characters", "\x01\x08\x0b\x0c\x0e\x1b\x1f", "[0x01][0x08][0x0B][0x0C][0x0E][0x1B][0x1F]"},
    {"lone continuation bytes", "a\x80z\xbf", "a[0x80]z[0xBF]"},
    {"overlong two-byte leads", "\xc0\xaf\xc1\xbf", "[0xC0][0xAF][0xC1][0xBF]"},
    {"overlong three-byte form", "\xe0\x80\xaf", "[0xE0][0x80][0xAF]"},
    {"overlong four-byte form", "\xf0\x8f\xbf\xbf", "[0xF0][0x8F][0xBF][0xBF]"},
    {"surrogate (U+D800)", "\xed\xa0\x80", "[0xED][0xA0][0x80]"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", "[0xF4][0x90][0x80][0x80]"},
    {"bytes that never occur in UTF-8", "\xf5\xf8\xfe\xff", "[0xF5][0xF8][0xFE][0xFF]"},
    {"U+FFFE", "\xef\xbf\xbe", "[0xEF][0xBF][0xBE]"},
    {"U+FFFF", "\xef\xbf\xbf", "[0xEF][0xBF][0xBF]"},
    {"sequence cut by the end of the text", "x\xe2\x82", "x[0xE2][0x82]"},
    {"sequence cut by plain text", "\xe2\x82x\xc3", "[0xE2][0x82]x[0xC3]"},
    {"sequence cut by a special character", "\xf0\x9f<", "[0xF0][0x9F]&lt;"},
    {"a valid character right after an invalid byte", "\xff\xc3\xa9", "[0xFF]\xc3\xa9"},
    // The escape's own characters are text like any other.
    {"a literal escape-looking text", "[0x01]", "[0x01]"},
};

class XmlEscape : public ::testing::TestWithParam<escape_case> {};

TEST_P(XmlEscape, WritesExactly)
{
    EXPECT_EQ(escaped(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlEscape, ::testing::ValuesIn(escape_cases),
                         [](::testing::TestParamInfo<escape_case> const& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so the row's index is used: the first row is case0.
                             // PrintTo supplies the readable name.
                             return "case" + std::to_string(info.index);
                         });

TEST(XmlPrinter, EveryTextFormIsEscaped)
{
    std::ostringstream out;
    std::string const s = "<s>";
    char const* const p = "<p>";
    // A writable array is neither a char const* nor a literal, so it checks that overload
    // resolution does not send it to unescaped output.
    char buffer[] = "<b>";
    print_escaped(out, s);
    print_escaped(out, const_string("<c>"));
    print_escaped(out, p);
    print_escaped(out, buffer);
    print_escaped(out, "<l>");
    print_escaped(out, '&');
    EXPECT_EQ(out.str(), "&lt;s&gt;&lt;c&gt;&lt;p&gt;&lt;b&gt;&lt;l&gt;&amp;");
}

TEST(XmlPrinter, NumbersUseTheStreamsOwnOutput)
{
    std::ostringstream out;
    print_escaped(out, 42);
    print_escaped(out, ' ');
    // This is 2 to the power 32, one more than 32 bits hold, so a narrowing on the way to the
    // stream would print 0.
    print_escaped(out, std::size_t(4294967296u));
    print_escaped(out, ' ');
    print_escaped(out, 1.5);
    EXPECT_EQ(out.str(), "42 4294967296 1.5");
}

TEST(XmlPrinter, AttrValueQuotesAndEscapesItsValue)
{
    std::ostringstream out;
    // attr_value writes the equals sign and both quotes and escapes just the next value inserted.
    // The closing markup is therefore a separate insertion after "yes"; joined to it, it would
    // become part of the attribute value.
    out << "<e name" << attr_value() << std::string("a<b & \"c\"") << " line" << attr_value()
        << std::size_t(12) << " file" << attr_value() << const_string("d'e") << " skipped" << attr_value()
        << "yes"
        << "/>";
    EXPECT_EQ(out.str(),
              "<e name=\"a&lt;b &amp; &quot;c&quot;\" line=\"12\" file=\"d&apos;e\" skipped=\"yes\"/>");
}

TEST(XmlPrinter, PcdataEscapesItsText)
{
    std::ostringstream out;
    // pcdata also covers one insertion, so it is repeated before the second text, and the end tag
    // goes out as markup.
    out << "<e>" << pcdata() << const_string("1 < 2\n") << pcdata() << std::string("& \x01") << "</e>";
    EXPECT_EQ(out.str(), "<e>1 &lt; 2\n&amp; [0x01]</e>");
}

// A plain run costs one write however long it is: the escaper must not go character by
// character to the stream.
class write_counter : public std::stringbuf {
public:
    int writes = 0;

protected:
    // Bulk output reaches the buffer through xsputn, while characters put singly with sputc do not
    // pass here. Comparing the count with exactly 1 catches both ways of splitting the run: many
    // small writes give a larger count, single characters give 0.
    std::streamsize xsputn(char const* s, std::streamsize n) override
    {
        ++writes;
        return std::stringbuf::xsputn(s, n);
    }
};

TEST(XmlPrinter, LongPlainTextIsWrittenInOneWrite)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "plain text with UTF-8 \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80, tabs\tand\nnewlines ";
    write_counter buf;
    std::ostream out(&buf);
    print_escaped(out, text);
    EXPECT_EQ(buf.writes, 1);
    EXPECT_EQ(buf.str(), text);
}

// ---------------------------------------------------------------------------------------------
// A real XML parser reads what the escaper writes.

bool have_xmllint()
{
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

class temp_file {
public:
    temp_file()
    {
        // mkstemp replaces the X's in place, so the template has to be a writable array. It also
        // creates the file, which is later opened by name, so the descriptor is not kept.
        char name[] = "/tmp/xml_printer_test_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        m_name = name;
    }
    ~temp_file() { std::remove(m_name.c_str()); }
    std::string const& name() const { return m_name; }

private:
    std::string m_name;
};

// Runs xmllint on `document`; returns its exit status and puts its standard output in `out`.
int xmllint(std::string const& document, std::string const& args, std::string& out)
{
    temp_file in, result;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(in.name(), std::ios::binary) << document;
    // The arguments go through the shell, so an XPath brings its own quotes. Standard error joins
    // the result file, which lets a failed assertion show the parser's messages.
    std::string const cmd = "xmllint " + args + " " + in.name() + " >" + result.name() + " 2>&1";
    // On POSIX this is a wait status, where exit code 1 shows as 256, so callers just compare it
    // with 0.
    int const status = std::system(cmd.c_str());
    std::ifstream r(result.name(), std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(r), std::istreambuf_iterator<char>());
    return status;
}

TEST(XmlPrinterParsed, EveryByteAndEveryPairOfBytesGivesWellFormedXml)
{
    if (!have_xmllint())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    std::ostringstream doc;
    doc << "<r>";
    for (int a = 0; a < 256; ++a) {
        std::string one(1, char(a));
        doc << "<e v" << attr_value() << one << '>' << pcdata() << one << "</e>";
        std::string pairs;
        // The space after each pair keeps its second byte from joining the next pair's first: C3
        // A9 is read as one character, C3 C3 as two invalid bytes.
        for (int b = 0; b < 256; ++b)
            pairs += std::string{char(a), char(b), ' '};
        doc << "<p v" << attr_value() << pairs << '>' << pcdata() << pairs << "</p>";
    }
    doc << "</r>";
    std::string out;
    EXPECT_EQ(xmllint(doc.str(), "--noout", out), 0) << out.substr(0, 2000);
}

TEST(XmlPrinterParsed, CarriedTextReadsBackUnchanged)
{
    if (!have_xmllint())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    // CR is left out: a parser turns it into LF, as XML requires of every reader.
    std::string const text =
        "a<b & \"c\" 'd' >e ]]> tab\tLF\n DEL\x7f C1\xc2\x85 \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    std::ostringstream doc;
    doc << "<r>" << pcdata() << text << "</r>";
    std::string out;
    // A failure stops the test here, since the output would then hold diagnostics instead of the
    // text.
    ASSERT_EQ(xmllint(doc.str(), "--xpath 'string(/r)'", out), 0) << out;
    EXPECT_EQ(out, text + "\n"); // xmllint ends what it prints with a newline
}

TEST(XmlPrinterParsed, UncarriedBytesReadBackAsTheirEscapes)
{
    if (!have_xmllint())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    std::ostringstream doc;
    // The length of 8 counts bytes: x, 01, y, FF, z, ED, A0, 80.
    doc << "<r>" << pcdata() << std::string("x\x01y\xffz\xed\xa0\x80", 8) << "</r>";
    std::string out;
    ASSERT_EQ(xmllint(doc.str(), "--xpath 'string(/r)'", out), 0) << out;
    EXPECT_EQ(out, "x[0x01]y[0xFF]z[0xED][0xA0][0x80]\n");
}

} // namespace
