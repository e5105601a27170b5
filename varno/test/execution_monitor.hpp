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

namespace detail {

// One link of the chain of custom exception translators (see
// execution_monitor::register_exception_translator).
class VARNO_TEST_DECL translate_exception_base {
public:
    explicit translate_exception_base(std::unique_ptr<translate_exception_base> next) : m_next(std::move(next)) {}
    virtual ~translate_exception_base();
    virtual int operator()(unit_test::callback0<int> const& F) = 0;

protected:
    // Runs F through the rest of the chain, or F itself at the chain's end.
    int call_next(unit_test::callback0<int> const& F) { return m_next ? (*m_next)(F) : F(); }

private:
    std::unique_ptr<translate_exception_base> m_next;
};

} // namespace detail

class VARNO_TEST_DECL execution_monitor {
public:
    execution_monitor();
    virtual ~execution_monitor();

    // Runs F and returns its result. Throws execution_exception for every failure; returns 0
    // when F was abandoned with execution_aborted. timeout is in seconds; 0 or less means none.
    int execute(unit_test::callback0<int> const& F, bool catch_system_errors = true, int timeout = 0);

    // Adds a translator for exceptions of type Exception at the head of the chain. While F runs,
    // an Exception that escapes it is caught by the translator's link and passed to
    // `translator(const Exception&)`. If the translator returns, the call counts as having
    // failed with a C++ exception: execute reports code cpp_exception_error with the message
    // "translated exception", so a translated exception can never make a failing call look like
    // a passing one. A translator may instead throw, which replaces the original exception: an
    // execution_exception it throws passes through unchanged; execution_aborted makes the call
    // end as abandoned (after the translator has reported the failure itself); anything else is
    // reported like any escaping exception. Links registered later run outside earlier ones, so
    // the most recently registered translator for a type wins.
    template <typename Exception, typename Translator>
    void register_exception_translator(Translator translator);

private:
    int catch_signals(unit_test::callback0<int> const& F, bool catch_system_errors, int timeout);

    std::unique_ptr<detail::translate_exception_base> m_custom_translators;
};

namespace detail {

// Composes msg1 then msg2 into the message buffer (at most 511 characters in all) and throws an
// execution_exception with code ec viewing it.
[[noreturn]] VARNO_TEST_DECL void report_error(execution_exception::error_code ec, const_string msg1,
                                               const_string msg2);

template <typename Exception, typename Translator>
class translate_exception : public translate_exception_base {
public:
    translate_exception(Translator tr, std::unique_ptr<translate_exception_base> next)
        : translate_exception_base(std::move(next)), m_translator(std::move(tr))
    {
    }

    int operator()(unit_test::callback0<int> const& F) override
    {
        try {
            return call_next(F);
        } catch (Exception const& e) {
            m_translator(e);
        }
        report_error(execution_exception::cpp_exception_error, "translated exception", const_string());
    }

private:
    Translator m_translator;
};

} // namespace detail

template <typename Exception, typename Translator>
void execution_monitor::register_exception_translator(Translator translator)
{
    m_custom_translators = std::make_unique<detail::translate_exception<Exception, Translator>>(
        std::move(translator), std::move(m_custom_translators));
}

// The memory-leak detection hook; on this platform the allocation number is accepted and ignored.
VARNO_TEST_DECL void detect_memory_leak(long mem_leak_alloc_num);

} // namespace varno

#endif
