// The events of a test run, as values, and the one interface that hears them. Every output of the
// library (the log, the results collector, the progress bar, the run's records and the reporters
// built on them) is a listener of these events; the observer interface is an adapter over them.
#ifndef VARNO_TEST_EVENTS_HPP
#define VARNO_TEST_EVENTS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/detail/log_level.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace varno {
class execution_exception;

namespace unit_test {

class test_unit;
struct section_info;
struct log_checkpoint_data;

// The run is about to walk its tree; `test_cases_amount` cases are in it, skipped ones included.
struct run_start_event {
    counter_t test_cases_amount;
};

// The walk has ended (after a critical error too).
struct run_finish_event {};

// A test case ended with a critical error: the run ends after this case's finish.
struct run_aborted_event {
    test_unit const& unit;
};

struct unit_start_event {
    test_unit const& unit;
};

// A unit's end. A suite's times are 0. A case's `elapsed` is what the observer interface carries:
// microseconds of processor time in a serial run (of wall time for a case run in a worker), and 0
// when nothing asked for times. The two named clocks are the same figures in seconds, each
// negative when it was not measured.
struct unit_finish_event {
    test_unit const& unit;
    unsigned long elapsed;
    double cpu_seconds;
    double wall_seconds;
};

// A unit that does not run because a unit it depends on did not pass; its members get no event.
struct unit_skipped_event {
    test_unit const& unit;
};

// A test case that started and then asked to be skipped at `file`(`line`); its finish follows.
struct case_skip_event {
    test_unit const& unit;
    const_string reason;
    const_string file;
    std::size_t line;
};

// The running test case was abandoned (a failed requirement, a caught error).
struct unit_aborted_event {
    test_unit const& unit;
};

// One line of what surrounds a failure: an open context scope, the last checkpoint, a section.
struct context_line {
    enum kind_type { scope, checkpoint, section };

    kind_type kind;
    std::string file;
    std::size_t line;
    std::string message;
};

// An operand of a check, as written and as its value was printed (empty when not printed).
struct event_operand {
    const_string expression;
    const_string value;
};

// What is composed only when a listener asks for it: the texts of a failure are made on demand,
// so an event costs no string until someone reads one.
class VARNO_TEST_DECL event_details {
public:
    // The entry text the log shows for the event ("check a == b failed [1 != 2]").
    virtual std::string message() const = 0;
    // The check as written: its predicate, its description, or empty when its operands say it.
    virtual std::string expression() const;
    virtual std::size_t operand_count() const;
    virtual event_operand operand(std::size_t i) const;
    // The open context scopes, outermost first, then the last checkpoint.
    virtual std::vector<context_line> context() const;
    // The path of sections (names joined by '/') the event happened in; empty outside sections.
    virtual std::string section_path() const;

protected:
    ~event_details() = default;
};

// A check whose outcome counts: passed, or failed at the check or requirement level.
// `level` is the log level of its entry (log_successful_tests, log_all_errors, log_fatal_errors).
// `details` is null when the outcome came without them (the observer relay's bare outcome).
struct VARNO_TEST_DECL assertion_event {
    bool passed;
    log_level level;
    const_string file;
    std::size_t line;
    event_details const* details;

    std::string message() const;
    std::string expression() const;
    std::vector<context_line> context() const;
    std::string section_path() const;
};

// A message, or a warning (a check at the warning level that failed), which counts as no assertion.
struct VARNO_TEST_DECL message_event {
    log_level level;
    const_string file;
    std::size_t line;
    event_details const* details;

    std::string message() const;
    std::vector<context_line> context() const;
};

// An error the monitor caught while a test case ran, with the checkpoint and sections it happened
// after.
struct VARNO_TEST_DECL error_event {
    execution_exception const& error;
    log_checkpoint_data const* checkpoint; // null or empty when none was set

    // The last checkpoint, then the sections of the run in progress.
    std::vector<context_line> context() const;
};

// A section of the running test case entered, or left, on one run of its body.
struct section_event {
    section_info const& section;
};

// Hears the events of a run. Every operation has an empty default, so a listener overrides what it
// needs. Listeners are told in the order they were registered, on the thread that made the event
// (checks on other threads of a case are reported under the library's report lock).
class VARNO_TEST_DECL test_event_listener {
public:
    virtual ~test_event_listener();

    virtual void on_run_start(run_start_event const& ev);
    virtual void on_run_finish(run_finish_event const& ev);
    virtual void on_run_aborted(run_aborted_event const& ev);
    virtual void on_unit_start(unit_start_event const& ev);
    virtual void on_unit_finish(unit_finish_event const& ev);
    virtual void on_unit_skipped(unit_skipped_event const& ev);
    virtual void on_case_skip(case_skip_event const& ev);
    virtual void on_unit_aborted(unit_aborted_event const& ev);
    virtual void on_assertion(assertion_event const& ev);
    virtual void on_message(message_event const& ev);
    virtual void on_error(error_event const& ev);
    virtual void on_section_start(section_event const& ev);
    virtual void on_section_finish(section_event const& ev);

    // A passing check is counted and nothing more unless a listener asks to hear each one; true
    // here makes every pass of the run take the full path. Passes may also reach a listener that
    // did not ask, when another did.
    virtual bool hears_passed_assertions() const;
    // Whether the listener shows the cases' times: they are measured only when one does.
    virtual bool shows_unit_times() const;
    // Whether the listener reads the details of checks that passed (or failed): a check's texts
    // (its values printed, its message composed) are made only when the log or a listener needs
    // them. By default a listener reads those of failures, and of passes when it hears them.
    virtual bool reads_details_of(bool passed) const;
};

} // namespace unit_test
} // namespace varno

#endif
