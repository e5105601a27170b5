// Component tests of the results reporter: which format operations a report calls, the stored
// level, the stream and its state, and the ownership of formats.
#include <varno/test/results_reporter.hpp>

#include <varno/test/framework.hpp>
#include <varno/test/output/plain_report_formatter.hpp>

#include <results_tree.hpp>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vut = varno::unit_test;
namespace rr = vut::results_reporter;

namespace {

// The master suite of this program, built by the framework's initialisation.
results_tree::demo_tree* s_demo = nullptr;

} // namespace

// The tree is a function-local static, so it is built on the first call and lives until the
// program ends. That keeps s_demo and the returned suite valid for the tests that follow.
vut::test_suite* init_unit_test_suite(int, char*[])
{
    static results_tree::demo_tree demo;
    s_demo = &demo;
    return demo.suite;
}

namespace {

using results_tree::make_case;
using results_tree::run_collected;
using events = std::vector<std::string>;

// The state of a stream as a report format finds it.
struct stream_state {
    std::ios_base::fmtflags flags;
    std::streamsize precision;
    std::streamsize width;
};

// Records every operation the reporter calls, and the stream's state at the report's start.
// What it records outlives it, since the reporter decides when a format is deleted.
class recording_format : public rr::format {
public:
    struct log {
        events calls;
        std::vector<stream_state> states_at_start;
        bool destroyed = false;
    };
    explicit recording_format(std::shared_ptr<log> to) : m_log(std::move(to)) {}
    // Runs when the reporter deletes the format. The flag sits in the shared log, so a test can
    // read it after this object is gone.
    ~recording_format() override { m_log->destroyed = true; }

    void results_report_start(std::ostream& ostr) override
    {
        m_log->calls.push_back("report_start");
        // Read before anything is written, because a formatted write can reset the width to zero
        // and would hide a width left over from before the report.
        m_log->states_at_start.push_back({ostr.flags(), ostr.precision(), ostr.width()});
    }
    void results_report_finish(std::ostream&) override { m_log->calls.push_back("report_finish"); }
    void test_unit_report_start(vut::test_unit const& tu, std::ostream&) override
    {
        m_log->calls.push_back("start " + tu.p_name.get());
    }
    void test_unit_report_finish(vut::test_unit const& tu, std::ostream&) override
    {
        m_log->calls.push_back("finish " + tu.p_name.get());
    }
    void do_confirmation_report(vut::test_unit const& tu, std::ostream&) override
    {
        m_log->calls.push_back("confirm " + tu.p_name.get());
    }

private:
    std::shared_ptr<log> m_log;
};

class ResultsReporter : public ::testing::Test {
protected:
    // gtest calls this again when the tests are repeated within one process, and the static flag
    // then keeps the framework from being initialised twice.
    static void SetUpTestSuite()
    {
        static bool initialised = false;
        if (!initialised) {
            char name[] = "results_reporter_test";
            char* argv[] = {name, nullptr};
            vut::framework::init(1, argv);
            initialised = true;
        }
    }

    void SetUp() override { run_collected(vut::framework::master_test_suite()); }

    // Every test leaves the reporter as the program found it.
    void TearDown() override
    {
        // m_out still exists here, since gtest destroys the fixture after TearDown, so the
        // reporter can give it its state back. Choosing CLF next makes the reporter delete a
        // recording format that is still installed.
        rr::set_stream(std::cerr);
        rr::set_format(vut::CLF);
        rr::set_level(vut::CONFIRMATION_REPORT);
    }

    // Installs a fresh recording format and writes to m_out.
    void record()
    {
        m_log = std::make_shared<recording_format::log>();
        // The reporter remembers the state m_out has at this call. Settings made before record()
        // are therefore part of what a report starts from, and settings made after it are a
        // disturbance that a report undoes.
        rr::set_stream(m_out);
        // The raw pointer passes to the reporter, which deletes the format once another one
        // replaces it.
        rr::set_format(new recording_format(m_log));
    }

    // Hands over the events recorded since the last call and leaves the list empty, so successive
    // reports in one test are compared separately. states_at_start is not cleared and keeps
    // growing through the test.
    events calls()
    {
        events c;
        c.swap(m_log->calls);
        return c;
    }

    std::ostringstream m_out;
    std::shared_ptr<recording_format::log> m_log;
};

TEST_F(ResultsReporter, ByDefaultConfirmsTheMasterSuiteInPlainTextOnStandardError)
{
    std::ostringstream captured;
    // The old buffer has to go back before captured is destroyed, or std::cerr would be left with
    // a dangling buffer pointer.
    std::streambuf* const cerr_buf = std::cerr.rdbuf(captured.rdbuf());
    rr::make_report();
    std::cerr.rdbuf(cerr_buf);

    EXPECT_EQ(captured.str(), "\n*** 1 failure detected in test suite \"demo\"\n");
}

TEST_F(ResultsReporter, ShapeOfEachLevel)
{
    struct row {
        vut::report_level level;
        events expected;
    };
    // A confirmation is one event inside the report's start and finish, a short report opens and
    // closes the unit alone, and a detailed one also walks its children: 2 events for the report
    // plus 2 for each of demo, t1 and t2 make 8.
    row const rows[] = {
        {vut::CONFIRMATION_REPORT, {"report_start", "confirm demo", "report_finish"}},
        {vut::SHORT_REPORT, {"report_start", "start demo", "finish demo", "report_finish"}},
        {vut::DETAILED_REPORT,
         {"report_start", "start demo", "start t1", "finish t1", "start t2", "finish t2", "finish demo",
          "report_finish"}},
        // A level outside the enumerators gets a report without a body.
        {static_cast<vut::report_level>(7), {"report_start", "report_finish"}},
    };
    record();
    for (row const& r : rows) {
        rr::make_report(r.level);
        EXPECT_EQ(calls(), r.expected) << "level " << r.level;
    }
}

TEST_F(ResultsReporter, StoredLevelNoReportWritesNothingButAnExplicitLevelStillReports)
{
    record();
    rr::set_level(vut::NO_REPORT);

    rr::make_report();
    EXPECT_EQ(calls(), events{});

    rr::make_report(vut::SHORT_REPORT);
    EXPECT_EQ(calls(), (events{"report_start", "start demo", "finish demo", "report_finish"}));

    // The explicit level lasted for its report only.
    rr::make_report();
    EXPECT_EQ(calls(), events{});
    // Three reports were requested but one got as far as results_report_start, so the two under
    // NO_REPORT did not even open.
    EXPECT_EQ(m_log->states_at_start.size(), 1u);
}

TEST_F(ResultsReporter, NoReportLeavesTheStreamStateAlone)
{
    record();
    rr::set_level(vut::NO_REPORT);
    // Set after record(), when the reporter has already remembered a decimal stream. A report that
    // started would bring decimal back, so hex surviving shows that the stream was not touched.
    m_out << std::hex;

    rr::make_report();
    EXPECT_TRUE(m_out.flags() & std::ios_base::hex);
}

TEST_F(ResultsReporter, InvalidLevelIsNotStored)
{
    record();
    rr::set_level(vut::DETAILED_REPORT);
    rr::set_level(vut::INV_REPORT_LEVEL);

    rr::make_report();
    // Eight events are the detailed report of demo, as in ShapeOfEachLevel, so DETAILED_REPORT is
    // still the stored level.
    EXPECT_EQ(calls().size(), 8u);
}

TEST_F(ResultsReporter, DetailedReportDoesNotEnterASkippedSuite)
{
    results_tree::skipping_tree tree;
    run_collected(*tree.suite);
    record();

    rr::make_report(vut::DETAILED_REPORT, tree.suite->p_id);
    // The finish of inner directly follows its start, because its children are passed over, while
    // mid was entered and has mid_case between the two.
    EXPECT_EQ(calls(), (events{"report_start", "start outer", "start failing", "finish failing", "start mid",
                               "start mid_case", "finish mid_case", "finish mid", "start inner",
                               "finish inner", "finish outer", "report_finish"}));

    rr::make_report(vut::SHORT_REPORT, tree.suite->p_id);
    EXPECT_EQ(calls(), (events{"report_start", "start outer", "finish outer", "report_finish"}));
}

TEST_F(ResultsReporter, AReportAboutOneCase)
{
    record();
    vut::test_unit_id const t2 = s_demo->t2->p_id;

    // A case has no children to walk, so the short and the detailed report give the same four
    // events.
    rr::make_report(vut::SHORT_REPORT, t2);
    EXPECT_EQ(calls(), (events{"report_start", "start t2", "finish t2", "report_finish"}));
    rr::make_report(vut::DETAILED_REPORT, t2);
    EXPECT_EQ(calls(), (events{"report_start", "start t2", "finish t2", "report_finish"}));
    rr::make_report(vut::CONFIRMATION_REPORT, t2);
    EXPECT_EQ(calls(), (events{"report_start", "confirm t2", "report_finish"}));
}

TEST_F(ResultsReporter, AnUnknownUnitThrowsBeforeWritingAndKeepsTheStoredLevel)
{
    record();
    rr::set_level(vut::NO_REPORT);

    // The empty event list shows that the id is resolved before the format is called. The stored
    // NO_REPORT then reveals whether SHORT_REPORT outlived the exception: if it had, the next
    // make_report() would record events.
    EXPECT_THROW(rr::make_report(vut::SHORT_REPORT, 0xFEFE), std::logic_error);
    EXPECT_EQ(calls(), events{});

    rr::make_report();
    EXPECT_EQ(calls(), events{});
}

TEST_F(ResultsReporter, EachReportStartsFromTheStateTheStreamHadWhenItWasSet)
{
    m_out.precision(12);
    m_out.setf(std::ios_base::showpoint);
    // Taken before record(), because that is where the reporter remembers the stream's state.
    std::ios_base::fmtflags const flags_when_set = m_out.flags();
    record();

    for (int report = 0; report < 2; ++report) {
        // The stream is disturbed anew in each round, so the second round proves that the state is
        // restored for later reports too and not just for the first.
        m_out << std::hex << std::showpos << std::left;
        m_out.precision(3);
        m_out.width(9);
        rr::make_report();
    }

    ASSERT_EQ(m_log->states_at_start.size(), 2u);
    for (stream_state const& s : m_log->states_at_start) {
        EXPECT_EQ(s.flags, flags_when_set);
        EXPECT_EQ(s.precision, 12);
        EXPECT_EQ(s.width, 0);
    }
}

TEST_F(ResultsReporter, AReplacedStreamGetsItsStateBack)
{
    std::ostringstream first;
    first.precision(4);
    rr::set_stream(first);
    // The reporter remembered precision 4 at set_stream. These later changes to 9 and hex are what
    // replacing the stream has to undo.
    first.precision(9);
    first << std::hex;

    rr::set_stream(m_out);
    EXPECT_EQ(first.precision(), 4);
    EXPECT_FALSE(first.flags() & std::ios_base::hex);
}

TEST_F(ResultsReporter, FormatOwnership)
{
    record();
    // Keeps the first format's log reachable, since m_log is about to point to a new one and the
    // flag is checked after the deletion.
    std::shared_ptr<recording_format::log> const replaced_log = m_log;
    m_log = std::make_shared<recording_format::log>();
    recording_format* const installed = new recording_format(m_log);
    rr::set_format(installed);
    EXPECT_TRUE(replaced_log->destroyed);
    std::shared_ptr<recording_format::log> const first_log = m_log;

    // Neither a null format nor an unknown output format replaces the one installed.
    rr::set_format(static_cast<rr::format*>(nullptr));
    rr::set_format(static_cast<vut::output_format>(5));
    // Installing the same format again keeps it alive.
    rr::set_format(installed);
    // One check covers the three calls above: had any of them deleted the installed format, its
    // destructor would have set the flag.
    EXPECT_FALSE(first_log->destroyed);
    rr::make_report(vut::CONFIRMATION_REPORT);
    EXPECT_EQ(calls(), (events{"report_start", "confirm demo", "report_finish"}));

    rr::set_format(vut::CLF);
    EXPECT_TRUE(first_log->destroyed);
    rr::make_report(vut::CONFIRMATION_REPORT);
    // The recording formats write no text, so m_out holds the plain report alone and can be
    // compared in full.
    EXPECT_EQ(m_out.str(), "\n*** 1 failure detected in test suite \"demo\"\n");

    m_out.str("");
    rr::set_format(vut::XML);
    rr::make_report(vut::CONFIRMATION_REPORT);
    // rfind with position 0 can match at the very beginning only, which makes this a prefix test.
    // The attributes after result are left open.
    EXPECT_EQ(m_out.str().rfind("<TestResult><TestSuite name=\"demo\" result=\"failed\"", 0), 0u)
        << m_out.str();
}

} // namespace

// Counts the pieces handed to a stream's buffer, and keeps the text.
class piece_counting_buffer : public std::stringbuf {
public:
    int pieces = 0;

protected:
    std::streamsize xsputn(char const* s, std::streamsize n) override
    {
        ++pieces;
        // The base class may call overflow while it stores this text. The flag marks such calls as
        // part of the piece already counted, so a long text counts once however often the buffer
        // grows.
        m_in_piece = true;
        std::streamsize const written = std::stringbuf::xsputn(s, n);
        m_in_piece = false;
        return written;
    }
    int_type overflow(int_type c) override
    {
        if (!m_in_piece) // the base class grows its buffer through overflow
            ++pieces;
        return std::stringbuf::overflow(c);
    }

private:
    bool m_in_piece = false;
};

// A stream that flushes after every output (as the standard error stream does) still gets a
// detailed report in one piece, and keeps its own settings.
TEST_F(ResultsReporter, AReportReachesTheStreamInOnePiece)
{
    results_tree::skipping_tree tree;
    run_collected(*tree.suite);

    std::ostringstream plain_stream;
    // This first report goes to an ordinary stream and supplies the reference text for the
    // comparison below.
    rr::set_stream(plain_stream);
    rr::make_report(vut::DETAILED_REPORT, tree.suite->p_id);

    piece_counting_buffer buf;
    std::ostream out(&buf);
    // Set before set_stream, so that unitbuf belongs to the state the reporter remembers and must
    // still be there after the report.
    out.setf(std::ios_base::unitbuf);
    rr::set_stream(out);
    rr::make_report(vut::DETAILED_REPORT, tree.suite->p_id);

    EXPECT_EQ(buf.str(), plain_stream.str());
    EXPECT_EQ(buf.pieces, 1);
    EXPECT_TRUE(out.flags() & std::ios_base::unitbuf);
}
