// Component tests of the unit test monitor: the error level of every outcome of a test body, the
// notifications that come with it, and which levels are critical.
#include <varno/test/execution_monitor.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/unit_test_monitor.hpp>
#include <varno/test/unit_test_suite.hpp>

#include "recording_observer.hpp"
#include "runtime_params.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vut = varno::unit_test;
namespace fw = varno::unit_test::framework;
using level = vut::unit_test_monitor_t::error_level;
using varno::execution_exception;
using varno::test_support::recording_observer;
using varno::test_support::set_runtime_params;
using events = std::vector<std::string>;

namespace {

// The monitor names the current test case when it reports an abort, so each body runs inside a
// host case of a real run: the host's body hands the target case to the monitor and keeps the
// level. The observer is registered only around that call, so it hears the monitor alone.
class UnitTestMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::reset_observers();
        set_runtime_params();
    }
    void TearDown() override { fw::reset_observers(); }

    level execute(std::function<void()> body, unsigned timeout = 0)
    {
        vut::test_case* target = new vut::test_case("target", vut::callback0<>(body));
        target->p_timeout.set(timeout);
        level result = vut::unit_test_monitor_t::test_fail;
        vut::test_case* host =
            new vut::test_case("host", vut::callback0<>([this, target, &result] {
                                   fw::register_observer(m_observer);
                                   result = vut::unit_test_monitor.execute_and_translate(*target);
                                   fw::reset_observers();
                               }));
        fw::run(host);
        return result;
    }

    recording_observer m_observer;
};

// Out of the optimiser's sight, so the write really happens; and the fault itself is what is
// tested, so the undefined-behaviour checker must not intercept it.
int* volatile s_null_pointer = nullptr;

__attribute__((no_sanitize("undefined"))) void write_through_null()
{
    *s_null_pointer = 1;
}

[[noreturn]] void throw_code(int code)
{
    throw execution_exception(static_cast<execution_exception::error_code>(code), "thrown by the body");
}

} // namespace

TEST_F(UnitTestMonitorTest, ABodyThatFinishesIsOkAndSilent)
{
    bool ran = false;
    EXPECT_EQ(execute([&ran] { ran = true; }), vut::unit_test_monitor_t::test_ok);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(m_observer.texts().empty());
}

TEST_F(UnitTestMonitorTest, ABodyAbandonedAfterReportingItselfIsOkAndSilent)
{
    EXPECT_EQ(execute([] { throw varno::execution_aborted(); }), vut::unit_test_monitor_t::test_ok);
    EXPECT_TRUE(m_observer.texts().empty());
}

TEST_F(UnitTestMonitorTest, ACppExceptionIsUnexpectedAfterErrorCaughtThenAborted)
{
    EXPECT_EQ(execute([] { throw std::runtime_error("boom"); }),
              vut::unit_test_monitor_t::unexpected_exception);
    EXPECT_EQ(m_observer.texts(),
              (events{"exception 205: std::runtime_error: boom", "unit_aborted case:host"}));
}

TEST_F(UnitTestMonitorTest, EveryCodeOfAnExecutionExceptionTranslatesToItsLevel)
{
    struct row {
        int code;
        level expected;
    };
    for (row const& r :
         {row{0, vut::unit_test_monitor_t::test_ok}, row{200, vut::unit_test_monitor_t::unexpected_exception},
          row{205, vut::unit_test_monitor_t::unexpected_exception},
          row{210, vut::unit_test_monitor_t::os_exception}, row{215, vut::unit_test_monitor_t::os_timeout},
          row{220, vut::unit_test_monitor_t::fatal_error}, row{225, vut::unit_test_monitor_t::fatal_error},
          row{42, vut::unit_test_monitor_t::unexpected_exception}}) {
        m_observer.clear();
        int const code = r.code;
        EXPECT_EQ(execute([code] { throw_code(code); }), r.expected) << "code " << r.code;
        // Every error that comes back is reported, even one that reads as no error.
        EXPECT_EQ(m_observer.texts(), (events{"exception " + std::to_string(r.code) + ": thrown by the body",
                                              "unit_aborted case:host"}))
            << "code " << r.code;
    }
}

TEST_F(UnitTestMonitorTest, AnArithmeticSignalIsAnOsException)
{
    EXPECT_EQ(execute([] { std::raise(SIGFPE); }), vut::unit_test_monitor_t::os_exception);
    EXPECT_EQ(m_observer.texts(),
              (events{"exception 210: signal: SIGFPE (arithmetic exception)", "unit_aborted case:host"}));
}

TEST_F(UnitTestMonitorTest, ABodyPastItsTimeLimitIsAnOsTimeout)
{
    EXPECT_EQ(execute(
                  [] {
                      for (volatile bool forever = true; forever;) {
                      }
                  },
                  1),
              vut::unit_test_monitor_t::os_timeout);
    EXPECT_EQ(m_observer.texts(), (events{"exception 215: signal: SIGALRM (timeout while executing function)",
                                          "unit_aborted case:host"}));
}

TEST_F(UnitTestMonitorTest, AMemoryAccessViolationIsAFatalError)
{
    level const l = execute(&write_through_null);
    EXPECT_EQ(l, vut::unit_test_monitor_t::fatal_error);
    EXPECT_TRUE(vut::unit_test_monitor_t::is_critical_error(l));
    EXPECT_EQ(m_observer.texts(),
              (events{"exception 225: signal: memory access violation", "unit_aborted case:host"}));
}

TEST_F(UnitTestMonitorTest, SystemErrorsAreNotCaughtWhenThePlatformIsToHandleThem)
{
    // With the fault signals left alone, SIGFPE ends the process as it would without the monitor.
    set_runtime_params({"--catch_system_errors=no"});
    EXPECT_EXIT(execute([] { std::raise(SIGFPE); }), ::testing::KilledBySignal(SIGFPE), "");
}

TEST(UnitTestMonitorLevels, OnlyFatalAndDestructorErrorsAreCritical)
{
    struct row {
        int value;
        bool critical;
    };
    for (row const& r : {row{1, false}, row{0, false}, row{-1, false}, row{-2, false}, row{-3, false},
                         row{-4, false}, row{-5, true}, row{-6, true}})
        EXPECT_EQ(vut::unit_test_monitor_t::is_critical_error(static_cast<level>(r.value)), r.critical)
            << r.value;
}
