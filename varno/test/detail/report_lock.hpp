// The report lock: makes what test code reports from several threads at once (checks, messages,
// checkpoints, log entries) reach the observers and the log one report at a time, so that every
// report is counted and every log entry written whole.
#ifndef VARNO_TEST_DETAIL_REPORT_LOCK_HPP
#define VARNO_TEST_DETAIL_REPORT_LOCK_HPP

#include <varno/test/detail/config.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

// One process-wide lock, re-entrant for the thread that holds it (an observer may report while a
// report is in progress). Besides nested scopes the holder may keep one entry hold: a log entry
// that test code opened and has not yet ended keeps the log to its thread until it is ended, so
// that no other thread's entry lands in the middle of it.
//
// A test case's thread may leave a scope without unwinding (the execution monitor jumps out of
// a time-out or a fatal signal); the run loop then calls drop_abandoned_scopes(), which forgets
// that thread's scopes and keeps its entry hold for the log to end.
class VARNO_TEST_DECL report_lock {
public:
    static void acquire();
    static void release();

    // True when this thread did not hold an entry already. A thread that ends while it holds one
    // gives the lock up as it goes (its entry is then ended by the next thread that starts one).
    static bool hold_for_entry();
    static void release_entry_hold();

    static bool held_by_this_thread();
    static bool entry_held_by_this_thread();
    static void drop_abandoned_scopes();

    // For a thread that will never run again (the monitor stops a thread that met a fatal
    // signal): whatever it holds is given up, so that the case's own thread can still report.
    // Safe in a signal handler.
    static void forfeit() noexcept;

    // From now on a child made by fork finds the lock free unless its own thread held it: the
    // thread that held it does not exist there, and would never give it up.
    static void reset_in_forked_children();
};

class report_lock_guard {
public:
    report_lock_guard() { report_lock::acquire(); }
    ~report_lock_guard() { report_lock::release(); }

    report_lock_guard(report_lock_guard const&) = delete;
    report_lock_guard& operator=(report_lock_guard const&) = delete;
};

// Whether a failed requirement on this thread may end its function by throwing: true on the
// thread that runs a test case (its monitor catches the abort) and inside a test thread body
// (test_thread.hpp). Elsewhere a failed requirement is reported and the thread goes on.
VARNO_TEST_DECL bool thread_may_abort();

// Marks the calling thread as one whose failed requirements may throw, for its lifetime.
class VARNO_TEST_DECL abort_scope {
public:
    abort_scope();
    ~abort_scope();

    abort_scope(abort_scope const&) = delete;
    abort_scope& operator=(abort_scope const&) = delete;
};

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
