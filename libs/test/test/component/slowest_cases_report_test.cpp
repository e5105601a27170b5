// Component tests of the slowest-cases section: which cases it keeps, in what order, and its
// exact text, fed with the run results' records directly so that the times are the test's own.
#include <varno/test/reporters/slowest_cases_report.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

namespace vut = varno::unit_test;

// A record with only the fields the section reads. The status defaults to passed, so a test names
// one only where it matters.
vut::case_record record(char const* suite_path, char const* name, double seconds,
                        vut::case_record::status_type status = vut::case_record::passed)
{
    vut::case_record r;
    r.suite_path = suite_path;
    r.name = name;
    r.wall_time = seconds;
    r.status = status;
    return r;
}

std::string section_after(vut::counter_t count, std::initializer_list<vut::case_record> records)
{
    // The report is driven as a run would drive it: started, told of each case in turn, finished,
    // and only then printed.
    vut::output::slowest_cases_report report(count);
    vut::run_summary summary;
    report.run_started(summary);
    for (vut::case_record const& r : records) {
        // The summary grows before the case is handed over, so the report sees a total that
        // already includes that case.
        summary.wall_time += r.wall_time;
        report.case_finished(r, summary);
    }
    // Overwrites the sum just built, so every expected text can end in "2.50 s" whatever the
    // records' times add up to.
    summary.wall_time = 2.5;
    report.run_finished(summary);
    std::ostringstream os;
    report.print(os);
    return os.str();
}

TEST(SlowestCasesReport, KeepsTheSlowestFirstAndTiesInTheOrderTheyRan)
{
    // Six records go in, but the skipped one appears neither in the list, despite its 9 s, nor in
    // the count of 5. With room for three, 0.5 and the two 0.3 cases stay, while 0.2 and 0.1 fall
    // out. The leading "master" of each path is not shown.
    EXPECT_EQ(section_after(3, {record("master/a", "quick", 0.1), record("master/a", "slowest", 0.5),
                                record("master", "first_tie", 0.3), record("master/a/b", "second_tie", 0.3),
                                record("master/a", "dropped", 0.2),
                                record("master", "skipped", 9.0, vut::case_record::skipped)}),
              "\nSlowest 3 of 5 test cases run (wall time):\n"
              "  500 ms  a/slowest\n"
              "  300 ms  first_tie\n"
              "  300 ms  a/b/second_tie\n"
              "Total wall time: 2.50 s\n");
}

TEST(SlowestCasesReport, FewerCasesThanAskedForAreAllShown)
{
    // The time of 0.000012 s picks the microsecond unit, and a single case run makes the heading
    // singular.
    EXPECT_EQ(section_after(10, {record("master", "only", 0.000012)}),
              "\nSlowest 1 of 1 test case run (wall time):\n"
              "  12 us  only\n"
              "Total wall time: 2.50 s\n");
}

TEST(SlowestCasesReport, AFailedOrErroneousCaseCountsLikeAPassedOne)
{
    // With a limit of two, the passed case of 0.1 s is pushed out by the two slower ones, whose
    // status plays no part in the ranking.
    std::string const text = section_after(2, {record("m", "failed", 0.2, vut::case_record::failed),
                                                record("m", "error", 0.4, vut::case_record::error),
                                                record("m", "passed", 0.1)});
    EXPECT_NE(text.find("  400 ms  error\n  200 ms  failed\n"), std::string::npos) << text;
}

} // namespace
