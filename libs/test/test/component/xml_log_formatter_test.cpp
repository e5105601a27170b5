// Component tests of the XML log format: the exact bytes of every operation, escaping, and a
// whole log read by a real XML parser.
#include <run_in_test_case.hpp>
#include <log_formatter_records.hpp>

#include <varno/test/detail/build_info.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/output/compiler_log_formatter.hpp>
#include <varno/test/output/xml_log_formatter.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace varno::unit_test;
using varno_test_support::run_in_test_case;
using varno_test_support::checkpoint_at;
using varno_test_support::entry_at;
using varno_test_support::new_case;
using varno_test_support::new_suite;
using varno_test_support::write_entry;

namespace {

using formatter = output::xml_log_formatter;
using types = unit_test_log_formatter;


// Copies the range from begin to end, so the length comes from the const_string itself and not
// from a terminating null. BuildInformation needs a std::string to join the build values with
// literals.
std::string text(const_string s)
{
    return std::string(s.begin(), s.end());
}

// Calls the formatter by hand in the order of a real run: log start, suite start, the two cases,
// suite finish, log finish. The expected text is one unbroken string, so a stray space or line
// break between elements fails the test.
TEST(XmlLogFormatter, TwoCaseRunOfTheWorkedExample)
{
    formatter f;
    std::ostringstream out;
    test_suite& s = new_suite("s");

    // The amount of 2 leaves no trace in the expected text, which opens with a bare TestLog
    // element.
    f.log_start(out, 2);
    f.test_unit_start(out, s);
    run_in_test_case("t1", [&] {
        test_case const& t1 = framework::current_test_case();
        f.test_unit_start(out, t1);
        write_entry(f, out, entry_at("t.cpp", 12, log_all_errors), types::VARNO_UTL_ET_ERROR,
                    "check a == b failed");
        // The time goes into TestingTime unchanged, 20000 here, with no unit and no rounding. It
        // comes after the case's entries and just before the closing tag.
        f.test_unit_finish(out, t1, 20000);
    });
    run_in_test_case("t2", [&] {
        test_case const& t2 = framework::current_test_case();
        f.test_unit_start(out, t2);
        // log_exception receives no test unit. The name t2 in the expected Exception element comes
        // from the case that is running, so this call has to stay inside run_in_test_case.
        f.log_exception(out, checkpoint_at("t.cpp", 30, "before the call"), "std::runtime_error: boom");
        f.test_unit_finish(out, t2, 1500);
    });
    // The suite's time is dropped: the expected text goes straight from the last TestCase to the
    // closing TestSuite tag.
    f.test_unit_finish(out, s, 0);
    f.log_finish(out);

    EXPECT_EQ(out.str(), "<TestLog>"
                         "<TestSuite name=\"s\">"
                         "<TestCase name=\"t1\">"
                         "<Error file=\"t.cpp\" line=\"12\">check a == b failed</Error>"
                         "<TestingTime>20000</TestingTime>"
                         "</TestCase>"
                         "<TestCase name=\"t2\">"
                         "<Exception name=\"t2\">std::runtime_error: boom"
                         "<LastCheckpoint file=\"t.cpp\" line=\"30\">before the call</LastCheckpoint>"
                         "</Exception>"
                         "<TestingTime>1500</TestingTime>"
                         "</TestCase>"
                         "</TestSuite>"
                         "</TestLog>");
}

// One row of the table below: write drives the formatter it is given, and expected is the complete
// output, not a fragment to search for.
struct output_case {
    char const* name;
    std::function<void(formatter&, std::ostream&)> write;
    std::string expected;
};

// Names the row in test listings and failure messages.
void PrintTo(output_case const& c, std::ostream* os)
{
    *os << c.name;
}

// Each row runs inside a test case named t1.
std::vector<output_case> const output_cases = {
    {"start ignores the amount",
     [](formatter& f, std::ostream& out) { f.log_start(out, 0), f.log_start(out, 7); }, "<TestLog><TestLog>"},
    {"skipped case", [](formatter& f, std::ostream& out) { f.test_unit_skipped(out, new_case("t3")); },
     "<TestCase name=\"t3\" skipped=\"yes\"/>"},
    {"skipped suite", [](formatter& f, std::ostream& out) { f.test_unit_skipped(out, new_suite("s2")); },
     "<TestSuite name=\"s2\" skipped=\"yes\"/>"},
    {"case finish with no time still has a TestingTime",
     [](formatter& f, std::ostream& out) { f.test_unit_finish(out, new_case("c"), 0); },
     "<TestingTime>0</TestingTime></TestCase>"},
    {"case finish with a large time",
     [](formatter& f, std::ostream& out) { f.test_unit_finish(out, new_case("c"), 4000000000ul); },
     "<TestingTime>4000000000</TestingTime></TestCase>"},
    {"suite finish has no TestingTime",
     [](formatter& f, std::ostream& out) { f.test_unit_finish(out, new_suite("s"), 1500); }, "</TestSuite>"},
    {"empty exception without a checkpoint",
     [](formatter& f, std::ostream& out) { f.log_exception(out, log_checkpoint_data(), ""); },
     "<Exception name=\"t1\"></Exception>"},
    {"empty exception with a checkpoint",
     [](formatter& f, std::ostream& out) { f.log_exception(out, checkpoint_at("t.cpp", 3, "cp"), ""); },
     "<Exception name=\"t1\"><LastCheckpoint file=\"t.cpp\" line=\"3\">cp</LastCheckpoint></Exception>"},
    {"entry elements of every type",
     [](formatter& f, std::ostream& out) {
         // The element name follows the entry type and not the level in the entry data. The row
         // with type 7 shows this: it has level log_all_errors and still gets no Error element.
         write_entry(f, out, entry_at("t.cpp", 1, log_successful_tests), types::VARNO_UTL_ET_INFO, "i");
         write_entry(f, out, entry_at("t.cpp", 2, log_messages), types::VARNO_UTL_ET_MESSAGE, "m");
         write_entry(f, out, entry_at("t.cpp", 3, log_warnings), types::VARNO_UTL_ET_WARNING, "w");
         write_entry(f, out, entry_at("t.cpp", 4, log_all_errors), types::VARNO_UTL_ET_ERROR, "e");
         write_entry(f, out, entry_at("t.cpp", 5, log_fatal_errors), types::VARNO_UTL_ET_FATAL_ERROR, "f");
     },
     "<Info file=\"t.cpp\" line=\"1\">i</Info><Message file=\"t.cpp\" line=\"2\">m</Message>"
     "<Warning file=\"t.cpp\" line=\"3\">w</Warning><Error file=\"t.cpp\" line=\"4\">e</Error>"
     "<FatalError file=\"t.cpp\" line=\"5\">f</FatalError>"},
    {"an entry of several values, a newline kept",
     [](formatter& f, std::ostream& out) {
         // The steps are spelled out here because the entry has two values. They are joined with
         // nothing in between, and the newline and the tab reach the output as raw characters.
         f.log_entry_start(out, entry_at("t.cpp", 9, log_all_errors), types::VARNO_UTL_ET_ERROR);
         f.log_entry_value(out, "first line\n");
         f.log_entry_value(out, "second\tline");
         f.log_entry_finish(out);
     },
     "<Error file=\"t.cpp\" line=\"9\">first line\nsecond\tline</Error>"},
    {"the entry's tag is gone after its finish",
     [](formatter& f, std::ostream& out) {
         write_entry(f, out, entry_at("t.cpp", 1, log_warnings), types::VARNO_UTL_ET_WARNING, "w");
         // write_entry has already closed the element, so this second finish must add nothing. A
         // formatter that kept the tag name would write a second closing Warning tag here.
         f.log_entry_finish(out);
     },
     "<Warning file=\"t.cpp\" line=\"1\">w</Warning>"},
    {"an entry type outside the table gets no element, its text stays escaped",
     [](formatter& f, std::ostream& out) {
         // The cast makes a value that matches none of the five types used above. No opening or
         // closing tag is written, but the text still goes through escaping: a<b becomes a&lt;b.
         write_entry(f, out, entry_at("t.cpp", 1, log_all_errors), types::log_entry_types(7), "a<b");
     },
     "a&lt;b"},
    {"the five characters in a unit name",
     [](formatter& f, std::ostream& out) {
         // A suite name is written at start and a case name at skip, so both ways a unit name
         // reaches an attribute are covered. The finish tag carries no name.
         test_suite& s = new_suite("a<b & \"c\" 'd'>");
         f.test_unit_start(out, s);
         f.test_unit_finish(out, s, 0);
         f.test_unit_skipped(out, new_case("<&'\">"));
     },
     "<TestSuite name=\"a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;\"></TestSuite>"
     "<TestCase name=\"&lt;&amp;&apos;&quot;&gt;\" skipped=\"yes\"/>"},
    {"the five characters in entry attributes and character data",
     [](formatter& f, std::ostream& out) {
         // Attributes and character data share the same replacements. Quotes and apostrophes
         // become entities in the message too, although XML requires that only inside attribute
         // values, while the two bars pass through unchanged.
         write_entry(f, out, entry_at("d<i>r/&\"'.cpp", 2, log_all_errors), types::VARNO_UTL_ET_ERROR,
                     "check a<b && c>\"d\" || 'e' failed");
     },
     "<Error file=\"d&lt;i&gt;r/&amp;&quot;&apos;.cpp\" line=\"2\">"
     "check a&lt;b &amp;&amp; c&gt;&quot;d&quot; || &apos;e&apos; failed</Error>"},
    {"the five characters in an exception and its checkpoint",
     [](formatter& f, std::ostream& out) {
         // Escaping is checked in three places at once: the exception text, the checkpoint's file
         // attribute and the checkpoint's message. The checkpoint is nested after the text, inside
         // the Exception element.
         f.log_exception(out, checkpoint_at("<f>.cpp", 7, "before 'x' & \"y\""), "what(): <boom> & 'bang'");
     },
     "<Exception name=\"t1\">what(): &lt;boom&gt; &amp; &apos;bang&apos;"
     "<LastCheckpoint file=\"&lt;f&gt;.cpp\" line=\"7\">before &apos;x&apos; &amp; "
     "&quot;y&quot;</LastCheckpoint>"
     "</Exception>"},
    {"bytes XML cannot carry, in a name and in character data",
     [](formatter& f, std::ostream& out) {
         f.test_unit_skipped(out, new_case("bell\x07"));
         // The byte C3 followed by a space is a cut UTF-8 sequence and is written as [0xC3], while
         // C3 A9 is a complete character and is kept. DEL and the carriage return are kept as
         // well; ESC, which XML 1.0 forbids, becomes [0x1B].
         write_entry(f, out, entry_at("t.cpp", 1, log_all_errors), types::VARNO_UTL_ET_ERROR,
                     "bad \xff utf-8 \xc3 and ESC\x1b, kept: \xc3\xa9 \x7f\r");
     },
     "<TestCase name=\"bell[0x07]\" skipped=\"yes\"/>"
     "<Error file=\"t.cpp\" line=\"1\">bad [0xFF] utf-8 [0xC3] and ESC[0x1B], kept: \xc3\xa9 \x7f\r</Error>"},
    {"context of a failure: escaped scope elements; the checkpoint only with a caught error",
     [](formatter& f, std::ostream& out) {
         f.log_entry_start(out, entry_at("t.cpp", 9, log_all_errors), types::VARNO_UTL_ET_ERROR);
         f.log_entry_value(out, "check x failed");
         // Context is sent between the value and the finish, so the Context element ends up inside
         // the Error element, after its text.
         f.log_entry_context(out, log_context_data{log_context_data::SCOPE, "<s>.cpp", 3, "row \"a&b\""});
         // This call must leave no output. A checkpoint is shown through log_exception instead, as
         // LastCheckpoint.
         f.log_entry_context(out, log_context_data{log_context_data::CHECKPOINT, "c.cpp", 4, "<cp>"});
         f.log_entry_finish(out);
     },
     "<Error file=\"t.cpp\" line=\"9\">check x failed"
     "<Context file=\"&lt;s&gt;.cpp\" line=\"3\">row &quot;a&amp;b&quot;</Context></Error>"},
    {"context of an entry without an element is not written",
     [](formatter& f, std::ostream& out) {
         f.log_entry_start(out, entry_at("t.cpp", 1, log_all_errors), types::log_entry_types(7));
         // With no enclosing element open, a Context element would stand loose in the log, so the
         // expected output is empty.
         f.log_entry_context(out, log_context_data{log_context_data::SCOPE, "s.cpp", 3, "row"});
         f.log_entry_finish(out);
     },
     ""},
};

class XmlLogFormatterOutput : public ::testing::TestWithParam<output_case> {};

// A new formatter and stream for each row keep an entry tag left by one row from reaching the
// next. The surrounding case t1 supplies the name that the exception rows expect.
TEST_P(XmlLogFormatterOutput, WritesExactly)
{
    formatter f;
    std::ostringstream out;
    run_in_test_case("t1", [&] { GetParam().write(f, out); });
    EXPECT_EQ(out.str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Operations, XmlLogFormatterOutput, ::testing::ValuesIn(output_cases),
                         [](::testing::TestParamInfo<output_case> const& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and the row names contain spaces and punctuation, so the
                             // index is used. Inserting a row renumbers the ones after it.
                             return "op" + std::to_string(info.index);
                         });

TEST(XmlLogFormatter, NameOfTheRunningCaseIsEscapedInAnException)
{
    formatter f;
    std::ostringstream out;
    run_in_test_case("x<\"&\">", [&] { f.log_exception(out, log_checkpoint_data(), "e"); });
    EXPECT_EQ(out.str(), "<Exception name=\"x&lt;&quot;&amp;&quot;&gt;\">e</Exception>");
}

// There is no run_in_test_case here, so no case is current when the exception is logged. The name
// attribute is still written, with an empty value.
TEST(XmlLogFormatter, OutsideATestCaseTheNameIsEmpty)
{
    formatter f;
    std::ostringstream out;
    f.log_exception(out, log_checkpoint_data(), "x");
    EXPECT_EQ(out.str(), "<Exception name=\"\">x</Exception>");
}

// The build values are put into the expected text unescaped, so the comparison holds only while
// they contain no character that the formatter replaces. The version macro is joined to its
// neighbours as a string literal and must expand to one.
TEST(XmlLogFormatter, BuildInformation)
{
    formatter f;
    std::ostringstream out;
    f.log_start(out, 2);
    f.log_build_info(out);
    // The values are those of this build (the human-readable format's tests check them).
    EXPECT_EQ(out.str(), "<TestLog><BuildInfo platform=\"" + text(build_info::platform()) + "\" compiler=\"" +
                             text(build_info::compiler()) + "\" stl=\"" +
                             text(build_info::standard_library()) +
                             "\" varno=\"" VARNO_TEST_EXPECTED_VERSION "\"/>");
}

TEST(XmlLogFormatter, NothingButTheDocumentIsWritten)
{
    // One run of characters: no declaration, no line break, no flush.
    class sync_counter : public std::stringbuf {
    public:
        int syncs = 0;

    protected:
        // Flushing an ostream, as std::endl does, ends in this call on its buffer. It counts the
        // call and then passes it on to the base class.
        int sync() override { return ++syncs, std::stringbuf::sync(); }
    } buf;
    // The stream keeps a pointer to buf, so buf has to be declared first and outlive it.
    std::ostream out(&buf);
    formatter f;
    test_case& c = new_case("c");
    run_in_test_case("t1", [&] {
        f.log_start(out, 1);
        f.log_build_info(out);
        f.test_unit_start(out, c);
        write_entry(f, out, entry_at("t.cpp", 1, log_all_errors), types::VARNO_UTL_ET_ERROR, "e");
        f.log_exception(out, checkpoint_at("t.cpp", 3, "cp"), "x");
        f.test_unit_finish(out, c, 5);
        f.test_unit_skipped(out, c);
        f.log_finish(out);
    });
    EXPECT_EQ(buf.syncs, 0);
    // The names and messages passed in above contain no newline, so one found here would come from
    // the formatter or the build values.
    EXPECT_EQ(buf.str().find('\n'), std::string::npos);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(buf.str().rfind("<TestLog>", 0), 0u);
}

// ---------------------------------------------------------------------------------------------
// A whole log, written through the log core during a real run with hostile names and texts,
// read by a real XML parser.

bool have_xmllint()
{
    // The shell's exit status is 0 when the command is found. Both of its output streams are
    // discarded to keep the test's own output clear.
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

// Returns 0 when xmllint accepts the document, -1 when no temporary file could be made, and
// otherwise the status from std::system. In the -1 case diagnostics is left as it was.
int xmllint_noout(std::string const& document, std::string& diagnostics)
{
    // mkstemp overwrites the six trailing X characters in place, so this must be a writable array
    // and not a pointer to a literal.
    char name[] = "/tmp/xml_log_formatter_test_XXXXXX";
    int const fd = mkstemp(name);
    if (fd < 0)
        return -1;
    close(fd);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it. Binary mode keeps the bytes as they are.
    std::ofstream(name, std::ios::binary) << document;
    std::string const err = std::string(name) + ".err";
    int const status = std::system(("xmllint --noout " + std::string(name) + " 2>" + err).c_str());
    // The error file has to be read before it is removed below. Both files are removed whatever
    // the status was.
    std::ifstream e(err);
    diagnostics.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    std::remove(name);
    std::remove(err.c_str());
    return status;
}

// Everything a name or message can hold that XML must not take as it is.
std::string const hostile =
    std::string("<&\"'> ]]> tab\t CR\r LF\n \x01\x02\x1f DEL\x7f bad\xff\xc0\xed\xa0\x80 cut\xe2\x82 NUL") +
    '\0' + " end";

// Unlike the tests above, this one goes through the global unit_test_log, so the formatter's calls
// come from the framework's events and the log statements in the cases.
TEST(XmlLogFormatterParsed, HostileRunIsWellFormed)
{
    if (!have_xmllint())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";

    std::ostringstream out;
    unit_test_log.set_stream(out);
    unit_test_log.set_format(XML);
    // The second case logs at log_successful_tests, so its Info entry, which is looked for below,
    // needs a threshold this low.
    unit_test_log.set_threshold_level(log_successful_tests);
    framework::register_observer(unit_test_log);

    test_suite* s = new test_suite(hostile);
    // The lambda needs no capture, because hostile has namespace scope.
    s->add(new test_case(hostile, callback0<>([] {
                             unit_test_log << log::begin() << log::file(hostile) << log::line(1)
                                           << log::checkpoint(hostile);
                             unit_test_log(log_warnings) << const_string(hostile) << const_string(hostile);
                             // The exception leaves the case body, so the framework has to catch
                             // and report it. what() returns a C string, so a reader of it sees
                             // the text only up to the embedded null, whereas the unit names keep
                             // the part after it.
                             throw std::runtime_error(hostile);
                         })));
    // Logs a complete entry after the case that threw, to show that the log still writes proper
    // elements from then on.
    s->add(new test_case("after", callback0<>([] {
                             unit_test_log << log::begin() << log::file("t.cpp") << log::line(2)
                                           << log_successful_tests << const_string(hostile) << log::end();
                         })));
    framework::run(s);

    // The log is global and points at the local stream, so it is detached and sent back to
    // std::cout before out is destroyed. Level and format are put back too, for the tests that run
    // later in this process.
    framework::reset_observers();
    unit_test_log.set_threshold_level(log_all_errors);
    unit_test_log.set_format(CLF);
    unit_test_log.set_stream(std::cout);

    std::string const document = out.str();
    // ED A0 80 would encode a surrogate, which UTF-8 does not allow, so its three bytes are
    // bracketed one by one; E2 82 lacks its third byte. In the sequence ]]> only the last
    // character is replaced.
    ASSERT_EQ(document.rfind("<TestLog><TestSuite name=\"&lt;&amp;&quot;&apos;&gt; ]]&gt; tab\t CR\r LF\n "
                             "[0x01][0x02][0x1F] DEL\x7f bad[0xFF][0xC0][0xED][0xA0][0x80] cut[0xE2][0x82] "
                             "NUL[0x00] end\">",
                             0),
              0u)
        << document;
    EXPECT_NE(document.find("<Exception name="), std::string::npos) << document;
    EXPECT_NE(document.find("<Info file=\"t.cpp\" line=\"2\">"), std::string::npos) << document;
    std::string diagnostics;
    // The call runs before the message is built, so diagnostics is already filled when a failure
    // prints it. A result of -1, with no temporary file, fails here too.
    EXPECT_EQ(xmllint_noout(document, diagnostics), 0) << diagnostics << "\n" << document;
}

} // namespace
