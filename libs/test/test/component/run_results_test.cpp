// Component tests of the run results model: the records it hands its listeners for a real run of
// a small tree, with the collector and the log registered as the framework registers them.
#include <captured_log.hpp>

#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/run_results.hpp>
#include <varno/test/test_tools.hpp>
#include <varno/test/unit_test.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace varno::unit_test;

namespace {

struct recorded_case {
    std::string path; // suite path and name
    case_record::status_type status;
    std::string skip_reason;
    // "file(line): message", "file(line): message | context" or "error: message | context"
    std::vector<std::string> failures;
    std::string first;
    double wall_time;
};

class recording_listener : public run_results_listener {
public:
    void run_started(run_summary const& s) override { started_as = s.master_suite_name; }
    void case_finished(case_record const& r, run_summary const&) override
    {
        recorded_case c{r.suite_path + "/" + r.name, r.status, r.skip_reason, {}, {}, r.wall_time};
        for (failure_record const& f : r.failures)
            c.failures.push_back(f.kind == failure_record::error
                                     ? "error: " + f.message + " | " + f.context
                                     : f.file + "(" + std::to_string(f.line) + "): " + f.message +
                                           (f.context.empty() ? "" : " | " + f.context));
        if (failure_record const* first = r.first_failure())
            c.first = first->message;
        cases.push_back(c);
    }
    void run_finished(run_summary const& s) override { summary = s; }

    std::string started_as;
    std::vector<recorded_case> cases;
    run_summary summary;
};

void passes()
{
    VARNO_CHECK(true);
}
// A failed check does not end the case, so both messages are recorded.
void fails_twice()
{
    VARNO_CHECK_MESSAGE(false, "one");
    VARNO_CHECK_MESSAGE(false, "two");
}
void fails_then_throws()
{
    VARNO_CHECK_MESSAGE(false, "before");
    // Sets the checkpoint that the error's context is expected to name as the last one reached
    // before the exception.
    VARNO_CHECKPOINT("here");
    throw std::runtime_error("boom");
}

void checkpoint_then_fails()
{
    VARNO_CHECKPOINT("parsed");
    VARNO_CHECK_MESSAGE(false, "after");
}

class RunResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        framework::reset_observers();
        framework::register_listener(results_collector);
        framework::register_listener(unit_test_log);
        framework::register_listener(run_results);
        run_results.add_listener(m_listener);
    }
    void TearDown() override
    {
        run_results.remove_listener(m_listener);
        framework::reset_observers();
    }

    recording_listener m_listener;
};

TEST_F(RunResults, EveryCaseOnceWithItsStatusPathAndFailures)
{
    // Nothing is logged at this threshold: the failures reach the model through its own listener.
    varno_test_support::captured_log quiet(log_nothing);

    test_suite* master = new test_suite("m");
    master->add(new test_case("passes", &passes));
    test_case* failing = new test_case("fails", &fails_twice);
    master->add(failing);
    test_suite* inner = new test_suite("inner");
    inner->add(new test_case("throws", &fails_then_throws));
    test_suite* skipped = new test_suite("skipped");
    skipped->add(new test_case("a", &passes));
    // The dependency is on the suite, not on its case, so this covers a case that is skipped
    // because of its parent. The unit called dependent below covers a direct dependency.
    skipped->depends_on(failing);
    inner->add(skipped);
    master->add(inner);
    test_case* dependent = new test_case("dependent", &passes);
    dependent->depends_on(failing);
    master->add(dependent);
    framework::run(master);

    std::vector<recorded_case> const& c = m_listener.cases;
    // Suites get no record of their own: the five are passes, fails, throws, a and dependent, in
    // the order in which they were added to the tree.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].path, "m/passes");
    EXPECT_EQ(c[0].status, case_record::passed);
    EXPECT_TRUE(c[0].failures.empty());

    EXPECT_EQ(c[1].path, "m/fails");
    EXPECT_EQ(c[1].status, case_record::failed);
    ASSERT_EQ(c[1].failures.size(), 2u);
    // The search text starts at the closing bracket of the line number, so the check does not
    // depend on where fails_twice stands in the source.
    EXPECT_NE(c[1].failures[0].find("): one"), std::string::npos) << c[1].failures[0];
    EXPECT_NE(c[1].failures[1].find("): two"), std::string::npos) << c[1].failures[1];
    EXPECT_EQ(c[1].first, "one");

    // An error ends the case: it is the case's first failure, though an assertion failed before.
    EXPECT_EQ(c[2].path, "m/inner/throws");
    EXPECT_EQ(c[2].status, case_record::error);
    ASSERT_EQ(c[2].failures.size(), 2u);
    // The list keeps the order of arrival, with "before" at index 0 and the exception at index 1,
    // yet first_failure() picks the exception. Its message is the type name followed by what().
    EXPECT_EQ(c[2].first, "std::runtime_error: boom");
    EXPECT_NE(c[2].failures[1].find("| last checkpoint: "), std::string::npos) << c[2].failures[1];
    EXPECT_NE(c[2].failures[1].find("): here"), std::string::npos) << c[2].failures[1];

    EXPECT_EQ(c[3].path, "m/inner/skipped/a");
    EXPECT_EQ(c[3].status, case_record::skipped);
    EXPECT_EQ(c[3].skip_reason, "a test unit it depends on did not pass");
    EXPECT_EQ(c[4].path, "m/dependent");
    EXPECT_EQ(c[4].status, case_record::skipped);

    run_summary const& s = m_listener.summary;
    EXPECT_EQ(s.tests, 5u);
    // Counts cases, not failed checks: fails has two failed checks but adds one, and throws is
    // counted under errors despite its failed check. With one passed case the sum is 1 + 1 + 1 + 2
    // = 5.
    EXPECT_EQ(s.failures, 1u);
    EXPECT_EQ(s.errors, 1u);
    EXPECT_EQ(s.skipped, 2u);
}

// The log shows the last checkpoint with a caught error only; the JUnit file and the HTML page,
// fed by this model, keep it with a failed check as well.
TEST_F(RunResults, FailedCheckKeepsTheLastCheckpoint)
{
    varno_test_support::captured_log quiet(log_nothing);
    test_suite* master = new test_suite("m");
    master->add(new test_case("checkpoint_then_fails", &checkpoint_then_fails));
    framework::run(master);

    std::vector<recorded_case> const& c = m_listener.cases;
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0].failures.size(), 1u);
    EXPECT_NE(c[0].failures[0].find("): after"), std::string::npos) << c[0].failures[0];
    EXPECT_NE(c[0].failures[0].find("| last checkpoint: "), std::string::npos) << c[0].failures[0];
    EXPECT_NE(c[0].failures[0].find("): parsed"), std::string::npos) << c[0].failures[0];
}

// The wall time of each case's finish, as a listener that shows times hears it.
class finish_wall_times : public test_event_listener {
public:
    void on_unit_finish(unit_finish_event const& ev) override
    {
        if (ev.unit.p_type == tut_case)
            times.push_back(ev.wall_seconds);
    }
    bool shows_unit_times() const override { return true; }

    std::vector<double> times;
};

// A case's wall time is measured once, by the framework: the record keeps what the finish
// carried, the same figure every other output of the run shows.
TEST_F(RunResults, ARecordKeepsTheWallTimeTheCaseFinishCarried)
{
    varno_test_support::captured_log quiet(log_nothing);
    finish_wall_times heard;
    framework::register_listener(heard);
    test_suite* master = new test_suite("m");
    master->add(new test_case("passes", &passes));
    master->add(new test_case("fails", &fails_twice));
    framework::run(master);

    std::vector<recorded_case> const& c = m_listener.cases;
    ASSERT_EQ(c.size(), 2u);
    ASSERT_EQ(heard.times.size(), 2u);
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_GE(heard.times[i], 0.0) << c[i].path;
        EXPECT_EQ(c[i].wall_time, heard.times[i]) << c[i].path;
    }
}

} // namespace
