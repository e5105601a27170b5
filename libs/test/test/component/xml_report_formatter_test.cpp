// Component tests of the XML report format: exact bytes of the documents over records of real runs.
#include <flush_counting_buffer.hpp>
#include <varno/test/output/xml_report_formatter.hpp>
#include <varno/test/results_reporter.hpp>

#include <results_tree.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

namespace vut = varno::unit_test;
namespace rr = vut::results_reporter;
using results_tree::make_case;
using results_tree::run_collected;

class XmlReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        rr::set_stream(m_out);
        rr::set_format(vut::XML);
    }
    // The reporter outlives this stream: hand it back its usual one.
    void TearDown() override
    {
        rr::set_stream(std::cerr);
        rr::set_format(vut::CLF);
    }

    // Emptying the stream first lets one test compare several reports in turn. The unit must have
    // been run before, because the report is made from the results recorded for its id.
    std::string report(vut::report_level level, vut::test_unit const& tu)
    {
        m_out.str("");
        rr::make_report(level, tu.p_id);
        return m_out.str();
    }

    // Replacing the text with str("") leaves the stream's formatting flags alone, so flags set by
    // a test are still in force when report() calls the reporter.
    std::ostringstream m_out;
};

// The suite's counts are sums over its cases: 4 + 2 assertions passed and 0 + 1 failed. The tag is
// left open so that a test can append either the end tag or the cases.
char const* const demo_suite_open = "<TestSuite name=\"demo\" result=\"failed\" assertions_passed=\"6\" "
                                    "assertions_failed=\"1\" expected_failures=\"0\" test_cases_passed=\"1\" "
                                    "test_cases_failed=\"1\" test_cases_skipped=\"0\">";

TEST_F(XmlReport, DemoSuiteAtEachLevel)
{
    results_tree::demo_tree demo;
    run_collected(*demo.suite);

    std::string const alone = std::string("<TestResult>") + demo_suite_open + "</TestSuite></TestResult>";
    EXPECT_EQ(report(vut::CONFIRMATION_REPORT, *demo.suite), alone);
    EXPECT_EQ(report(vut::SHORT_REPORT, *demo.suite), alone);
    EXPECT_EQ(report(vut::DETAILED_REPORT, *demo.suite),
              std::string("<TestResult>") + demo_suite_open +
                  "<TestCase name=\"t1\" result=\"passed\" assertions_passed=\"4\" assertions_failed=\"0\" "
                  "expected_failures=\"0\"></TestCase>"
                  "<TestCase name=\"t2\" result=\"failed\" assertions_passed=\"2\" assertions_failed=\"1\" "
                  "expected_failures=\"0\"></TestCase>"
                  "</TestSuite></TestResult>");
}

TEST_F(XmlReport, ASingleCaseIsOneElementWithoutTestCaseCounts)
{
    // The argument allows t2 one failure. Its single failed assertion matches that number, so the
    // result is passed although assertions_failed is 1.
    results_tree::demo_tree demo(1);
    run_collected(*demo.suite);

    std::string const t2 = "<TestResult><TestCase name=\"t2\" result=\"passed\" assertions_passed=\"2\" "
                           "assertions_failed=\"1\" expected_failures=\"1\"></TestCase></TestResult>";
    EXPECT_EQ(report(vut::CONFIRMATION_REPORT, *demo.t2), t2);
    EXPECT_EQ(report(vut::SHORT_REPORT, *demo.t2), t2);
    EXPECT_EQ(report(vut::DETAILED_REPORT, *demo.t2), t2);
}

TEST_F(XmlReport, DetailedReportNestsSuitesAndLeavesSkippedOnesEmpty)
{
    // The outer counts cover the whole tree: 1 + 3 + 0 assertions passed, and the two skipped
    // cases come from inner. A skipped suite reports that number but does not list the cases.
    results_tree::skipping_tree tree;
    run_collected(*tree.suite);

    EXPECT_EQ(
        report(vut::DETAILED_REPORT, *tree.suite),
        "<TestResult>"
        "<TestSuite name=\"outer\" result=\"failed\" assertions_passed=\"4\" assertions_failed=\"1\" "
        "expected_failures=\"0\" test_cases_passed=\"1\" test_cases_failed=\"1\" test_cases_skipped=\"2\">"
        "<TestCase name=\"failing\" result=\"failed\" assertions_passed=\"1\" assertions_failed=\"1\" "
        "expected_failures=\"0\"></TestCase>"
        "<TestSuite name=\"mid\" result=\"passed\" assertions_passed=\"3\" assertions_failed=\"0\" "
        "expected_failures=\"0\" test_cases_passed=\"1\" test_cases_failed=\"0\" test_cases_skipped=\"0\">"
        "<TestCase name=\"mid_case\" result=\"passed\" assertions_passed=\"3\" assertions_failed=\"0\" "
        "expected_failures=\"0\"></TestCase>"
        "</TestSuite>"
        "<TestSuite name=\"inner\" result=\"skipped\" assertions_passed=\"0\" assertions_failed=\"0\" "
        "expected_failures=\"0\" test_cases_passed=\"0\" test_cases_failed=\"0\" test_cases_skipped=\"2\">"
        "</TestSuite>"
        "</TestSuite></TestResult>");
}

TEST_F(XmlReport, AnAbortedCaseHasItsOwnResult)
{
    vut::test_suite* s = new vut::test_suite("s");
    // One passing check is asked for, yet 2 are reported: the collector's expected-failures check
    // at the end of a case counts as another pass. The failed count stays 0, so the abort shows in
    // the result attribute alone.
    vut::test_case* x = make_case("x", 1, 0, true);
    s->add(x);
    run_collected(*s);

    EXPECT_EQ(report(vut::SHORT_REPORT, *x), "<TestResult><TestCase name=\"x\" result=\"aborted\" "
                                             "assertions_passed=\"2\" assertions_failed=\"0\" "
                                             "expected_failures=\"0\"></TestCase></TestResult>");
}

TEST_F(XmlReport, NamesAreEscaped)
{
    vut::test_suite* s = new vut::test_suite("a<b & \"c\" 'd'>");
    vut::test_case* c = make_case("x&y", 0, 0);
    s->add(c);
    run_collected(*s);

    EXPECT_EQ(
        report(vut::DETAILED_REPORT, *s),
        "<TestResult><TestSuite name=\"a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;\" result=\"passed\" "
        "assertions_passed=\"1\" assertions_failed=\"0\" expected_failures=\"0\" test_cases_passed=\"1\" "
        "test_cases_failed=\"0\" test_cases_skipped=\"0\">"
        "<TestCase name=\"x&amp;y\" result=\"passed\" assertions_passed=\"1\" assertions_failed=\"0\" "
        "expected_failures=\"0\"></TestCase></TestSuite></TestResult>");
}

// Numbers are plain decimals even when a test left the stream in another base: the reporter
// hands the format the stream as it was when it was set.
TEST_F(XmlReport, CountsAreDecimal)
{
    vut::test_suite* s = new vut::test_suite("s");
    // Eleven checks and the one at the case's finish make 12, which the hex flags set below would
    // turn into 0xc.
    vut::test_case* c = make_case("c", 11, 0);
    s->add(c);
    run_collected(*s);

    // The flags are changed after SetUp has set the stream, so the state remembered is still the
    // decimal one.
    m_out << std::hex << std::showbase;
    EXPECT_EQ(report(vut::SHORT_REPORT, *c), "<TestResult><TestCase name=\"c\" result=\"passed\" "
                                             "assertions_passed=\"12\" assertions_failed=\"0\" "
                                             "expected_failures=\"0\"></TestCase></TestResult>");
}

TEST(XmlReportEnd, NothingFollowsTheDocumentNotEvenAFlush)
{
    results_tree::demo_tree demo;
    run_collected(*demo.suite);

    varno_test_support::flush_counting_buffer buf;
    std::ostream out(&buf);
    rr::set_stream(out);
    rr::set_format(vut::XML);
    rr::make_report(vut::DETAILED_REPORT, demo.suite->p_id);
    // The reporter is detached before the assertions, as ASSERT_GE can leave the function early
    // and the local stream and buffer end with it.
    rr::set_stream(std::cerr);
    rr::set_format(vut::CLF);

    std::string const doc = buf.str();
    std::string const end = "</TestSuite></TestResult>";
    // This must hold before the subtraction below: with a shorter document the unsigned difference
    // would wrap round and substr would throw.
    ASSERT_GE(doc.size(), end.size());
    EXPECT_EQ(doc.substr(doc.size() - end.size()), end);
    // A flush of the stream would reach the buffer as a sync, so zero shows that neither the
    // format nor the reporter flushed.
    EXPECT_EQ(buf.syncs, 0);
}

// A format derived from the XML one: its own elements serve its confirmation report too.
class bracketed_xml_format : public vut::output::xml_report_formatter {
public:
    // Plain brackets make the overridden calls visible in the output, while the TestResult element
    // around them still comes from the base class.
    void test_unit_report_start(vut::test_unit const& tu, std::ostream& ostr) override
    {
        ostr << "[start " << tu.p_name << ']';
    }
    void test_unit_report_finish(vut::test_unit const& tu, std::ostream& ostr) override
    {
        ostr << "[finish " << tu.p_name << ']';
    }
};

TEST_F(XmlReport, ConfirmationGoesThroughTheVirtualInterface)
{
    results_tree::demo_tree demo;
    run_collected(*demo.suite);
    rr::set_format(new bracketed_xml_format);

    EXPECT_EQ(report(vut::CONFIRMATION_REPORT, *demo.suite),
              "<TestResult>[start demo][finish demo]</TestResult>");
}

// ---------------------------------------------------------------------------------------------
// A real XML parser reads the reports.

bool have_xmllint()
{
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

// True when xmllint finds `document` well-formed.
bool well_formed(std::string const& document)
{
    FILE* const lint = popen("xmllint --noout - >/dev/null 2>&1", "w");
    if (lint == nullptr)
        return false;
    std::fwrite(document.data(), 1, document.size(), lint);
    // pclose ends the input and then waits for xmllint, so the verdict exists only after this
    // call; a parse error gives a non-zero status.
    return pclose(lint) == 0;
}

TEST_F(XmlReport, ReportsOfOddNamesAreWellFormed)
{
    if (!have_xmllint())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";

    // The bytes 01 and FF cannot stand in the document as they are and must appear as visible
    // escapes. The rest of the name, and the case name that looks like an end tag, must not be
    // read as markup.
    vut::test_suite* s = new vut::test_suite("<]]>&\"'\x01\xff");
    vut::test_case* c = make_case("</TestCase>", 0, 1);
    s->add(c);
    results_tree::skipping_tree tree;
    s->add(tree.suite);
    run_collected(*s);

    // The case name is written at the detailed level only, so the first two levels test the
    // suite's name alone.
    for (vut::report_level level : {vut::CONFIRMATION_REPORT, vut::SHORT_REPORT, vut::DETAILED_REPORT}) {
        std::string const doc = report(level, *s);
        EXPECT_TRUE(well_formed(doc)) << doc;
    }
}

} // namespace
