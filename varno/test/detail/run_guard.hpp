// What keeps a run from ending unseen: SIGTERM and SIGINT stop the running test case as an error
// and end the run through its usual end (log, reports and exit code), a call of exit or
// quick_exit while the run is under way ends it as an error of the running test case with exit
// code 200, and Bazel's premature-exit file tells of what no process can catch about itself.
#ifndef VARNO_TEST_DETAIL_RUN_GUARD_HPP
#define VARNO_TEST_DETAIL_RUN_GUARD_HPP

#include <varno/test/detail/config.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

// The signal that interrupted the run (SIGTERM or SIGINT); 0 while none has.
VARNO_TEST_DECL int interrupt_signal();

// The text of the error that an interrupt by `sig` is reported as.
VARNO_TEST_DECL char const* interrupt_message(int sig);

// Ends the run that exit or quick_exit cut short: `what` names the call. Supplied by the
// framework; it reports the running test case as an error and writes the run's end.
using premature_end_handler = void (*)(char const* what);

// In a worker process (an isolated run): the run belongs to the parent process, so an exit
// here ends this process alone, and Bazel's file is the parent's to remove.
VARNO_TEST_DECL void leave_run_to_parent();

// Lives for the length of a top-level run. Installs the interrupt actions (where the signals are
// not already handled or ignored by the program) and puts back what was there; arms the
// premature-exit handlers; creates Bazel's premature-exit file and removes it at a normal end.
class VARNO_TEST_DECL run_guard {
public:
    explicit run_guard(premature_end_handler on_premature_end);
    ~run_guard();

    // Arms the premature-exit handlers; called once the run has started. The C library runs exit
    // handlers in the reverse order of their registration, destructors of function-local statics
    // among them: armed after the start, the handlers run before the destructors of everything the
    // start created (the results, the progress bar's state), which they need.
    void arm_exit_handlers();

    run_guard(run_guard const&) = delete;
    run_guard& operator=(run_guard const&) = delete;

private:
    premature_end_handler m_on_premature_end;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
