// The execution monitor: runs a nullary function and turns every escaping exception, fatal
// signal and time-out into one execution_exception.
#ifndef VARNO_TEST_EXECUTION_MONITOR_HPP
#define VARNO_TEST_EXECUTION_MONITOR_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>
#include <varno/test/utils/callback.hpp>

#include <memory>

namespace varno {

using unit_test::const_string;

// The error record that leaves the monitor. Its message views the monitor's one message
// buffer (or whatever text monitored code gave it): copy it if it must outlive the next error.
class VARNO_TEST_DECL execution_exception {
public:
    enum error_code : int {
        no_error = 0,
        user_error = 200,
        cpp_exception_error = 205,
        system_error = 210,
        timeout_error = 215,
        user_fatal_error = 220,
        system_fatal_error = 225
    };

    execution_exception(error_code ec, const_string what_msg) : m_error_code(ec), m_what(what_msg) {}

    error_code code() const { return m_error_code; }
    const_string what() const { return m_what; }

private:
    error_code m_error_code;
    const_string m_what;
};

// Thrown by monitored code to abandon its function after it has reported the failure itself.
struct execution_aborted {};

class execution_monitor;

namespace unit_test {
namespace ut_detail {

// One link of the chain of custom exception translators (see
// execution_monitor::register_exception_translator). A link runs the rest of the chain, and at
// its end the monitored function, and deals with what escapes from there.
class VARNO_TEST_DECL translate_exception_base {
public:
    translate_exception_base() = default;
    translate_exception_base(translate_exception_base const&) = delete;
    translate_exception_base& operator=(translate_exception_base const&) = delete;
    virtual ~translate_exception_base();

    virtual int operator()(unit_test::callback0<int> const& F) = 0;

protected:
    int call_next(unit_test::callback0<int> const& F) { return m_next ? (*m_next)(F) : F(); }

private:
    friend class varno::execution_monitor;
    std::unique_ptr<translate_exception_base> m_next;
};

} // namespace ut_detail
} // namespace unit_test

class VARNO_TEST_DECL execution_monitor {
public:
    execution_monitor();
    virtual ~execution_monitor();

    // Runs F and returns its result. Throws execution_exception for every failure; returns 0
    // when F was abandoned with execution_aborted. timeout is in seconds; 0 or less means none.
    // Signal dispositions, the alternate signal stack and the process alarm are as they were
    // before the call once it has left, whatever the outcome.
    int execute(unit_test::callback0<int> const& F, bool catch_system_errors = true, int timeout = 0);

    // Adds a translator for exceptions of type Exception; `translator` is called as
    // `translator(e)` with `Exception const& e`. A link catches an Exception that escapes the
    // function (or a link inside it) and calls the translator, and then:
    // - if the translator returns, the call has failed: execute throws an execution_exception
    //   with code cpp_exception_error and the message "translated exception". A translator
    //   therefore never makes a failing call look like a passing one, even if it only logs;
    // - if it throws execution_aborted, the call ends as abandoned and execute returns 0, exactly
    //   as when the function throws it: the translator must have reported the failure itself
    //   (for example through a failed requirement);
    // - if it throws an execution_exception, that passes through unchanged (its text must outlive
    //   the call: a translator composing its own text uses detail::report_error); one with code
    //   no_error would pass a failure off as success and is reported as "translated exception";
    // - if it throws anything else, that travels on like any exception escaping the function.
    // The most recently registered link sits innermost and so is tried first; what a translator
    // throws reaches only the links registered before it, then the monitor's own handling. Links
    // live as long as the monitor.
    template <typename Exception, typename Translator>
    void register_exception_translator(Translator translator);

protected:
    // As execute, for the calls a test run makes one after another: while a
    // detail::run_signal_scope exists, the fault actions and the alternate signal stack stay
    // installed from one such call to the next (put back after a call only if the function
    // changed them), as is the signal mask, so that a call that changes none of them makes no
    // system call at all. Outside a run scope, or nested in another monitored call, it is
    // execute.
    int execute_in_run(unit_test::callback0<int> const& F, bool catch_system_errors, int timeout);

private:
    int execute_impl(unit_test::callback0<int> const& F, bool catch_system_errors, int timeout, bool in_run);
    int catch_signals(unit_test::callback0<int> const& F, bool catch_system_errors, int timeout, bool in_run);
    void add_translator(std::unique_ptr<detail::translate_exception_base> link);

    std::unique_ptr<detail::translate_exception_base> m_custom_translators;
};

namespace unit_test {
namespace ut_detail {

// Composes msg1 then msg2 into the monitor's message buffer (at most 511 characters in all, each
// part ending early at a NUL) and throws an execution_exception with code ec viewing it.
[[noreturn]] VARNO_TEST_DECL void report_error(execution_exception::error_code ec, const_string msg1,
                                               const_string msg2);

// A test run's signal handling (see execution_monitor::execute_in_run). Scopes nest; the
// outermost one puts back the signal actions, the alternate signal stack and the signal mask
// that the run found, when it ends.
class VARNO_TEST_DECL run_signal_scope {
public:
    run_signal_scope();
    ~run_signal_scope();

    run_signal_scope(run_signal_scope const&) = delete;
    run_signal_scope& operator=(run_signal_scope const&) = delete;
};

// The name the monitor gives the running function when a fault leaves the process unable to go
// on and it must end the program itself (a test case's name); null for "a monitored function".
// The text must stay valid while the call runs.
VARNO_TEST_DECL void set_monitored_call_name(char const* name);

// For a signal handler of the framework's own (the interrupt of a run): abandons the innermost
// monitored call in progress as if it had raised `sig`. Returns, doing nothing, when no call is
// monitored.
VARNO_TEST_DECL void abandon_monitored_call(int sig);

template <typename Exception, typename Translator>
class translate_exception : public translate_exception_base {
public:
    explicit translate_exception(Translator tr) : m_translator(std::move(tr)) {}

    int operator()(unit_test::callback0<int> const& F) override
    {
        try {
            return call_next(F);
        } catch (Exception const& e) {
            translate(e);
        }
        report_error(execution_exception::cpp_exception_error, "translated exception", const_string());
    }

private:
    void translate(Exception const& e)
    {
        try {
            m_translator(e);
        } catch (execution_exception const& ex) {
            if (ex.code() != execution_exception::no_error)
                throw;
        }
    }

    Translator m_translator;
};

} // namespace ut_detail
} // namespace unit_test

template <typename Exception, typename Translator>
void execution_monitor::register_exception_translator(Translator translator)
{
    add_translator(
        std::make_unique<detail::translate_exception<Exception, Translator>>(std::move(translator)));
}

// The memory-leak detection hook; on this platform the allocation number is accepted and ignored.
VARNO_TEST_DECL void detect_memory_leak(long mem_leak_alloc_num);

} // namespace varno

#endif
