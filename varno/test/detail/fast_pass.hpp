// The fast path of a passing assertion: when nothing but counting can come of a pass, the
// assertion macros add one to the running test case's count and do nothing else. The thread that
// runs the case counts in a slot of its own with an ordinary increment; any other thread of the
// case adds to the case's record with an atomic increment. The slot is added to the record when
// the case's counter changes and whenever the record is read, so passes made on any thread while
// the case runs are all counted, and the common case pays no locked instruction.
#ifndef VARNO_TEST_DETAIL_FAST_PASS_HPP
#define VARNO_TEST_DETAIL_FAST_PASS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

// The slot of the thread that runs the case (set by set_counter, on that thread). `gate` is the
// case's record while a pass may take the fast path, null otherwise: the one word a passing check
// of that thread reads. It is written by whichever thread changes the state (under the report
// lock) and read by the slot's thread, both through the compiler's atomic built-ins (relaxed).
// `record` and `passes` are the slot's thread's alone: the record it counts for and the passes not
// yet added to it. Every other thread's slot stays all zero.
struct own_pass_slot {
    counter_t* gate;
    counter_t* record;
    counter_t passes;
};

// Exported, mutable and read inline by every check a test program compiles: the fast path of a
// passing check counts into it without a call into the library. The exported mutable globals are
// these two and the context scope's g_innermost_context, all on the fast path of a check; each is
// named in cmake/runtime_bound_symbols.dynlist, so that the library binds it when the program
// starts to the one copy that the program holds (consumers.runtime_bindings checks it).
VARNO_TEST_DECL extern VARNO_TEST_THREAD_LOCAL own_pass_slot g_own_passes;

// `counter` points at the passed-assertion counter of the running test case's results record
// (set by the results collector when the case starts, cleared when it finishes or is aborted).
// `blockers` holds one bit per reason that a pass must take the full path: each owner sets and
// clears only its own bit. Both are changed only through the members below, with the library's
// report lock held (report_lock.hpp), which keep `pass_counter` (for the case's other threads)
// and the gate of the case thread's slot equal to `counter` while no blocker is set and null
// otherwise. The words that checks read are read and written only through the compiler's atomic
// built-ins (relaxed), which is what std::atomic would do here, without making every test file
// parse <atomic>.
struct VARNO_TEST_DECL fast_pass_state {
    counter_t* pass_counter;
    counter_t* counter;
    unsigned blockers;
    own_pass_slot* owner; // the slot of the thread that set `counter`; null while there is none

    enum blocker : unsigned {
        foreign_observers = 1u << 0, // an observer other than the library's own is registered
        log_shows_passes = 1u << 1,  // the log threshold admits successful assertions
        log_entry_open = 1u << 2     // test code left a log entry in progress
    };

    void block(blocker b)
    {
        blockers |= b;
        publish();
    }
    void unblock(blocker b)
    {
        blockers &= ~unsigned(b);
        publish();
    }

    // Called by the thread that runs the case: its slot becomes the one that counts the case's
    // passes by itself. A null counter (the case is over) gives the slot up, so that no state
    // refers to a thread's slot once its case has ended.
    void set_counter(counter_t* c)
    {
        settle_own_passes();
        if (owner != nullptr)
            __atomic_store_n(&owner->gate, static_cast<counter_t*>(nullptr), __ATOMIC_RELAXED);
        counter = c;
        own_pass_slot& own = g_own_passes;
        own.record = c;
        owner = c != nullptr ? &own : nullptr;
        publish();
    }

    // Adds what the calling thread counted by itself to its record; a reader of the record calls it
    // first. A thread other than the case's has nothing there.
    static void settle_own_passes()
    {
        own_pass_slot& own = g_own_passes;
        if (own.passes != 0) {
            __atomic_fetch_add(own.record, own.passes, __ATOMIC_RELAXED);
            own.passes = 0;
        }
    }

private:
    void publish()
    {
        counter_t* const open = blockers == 0 ? counter : nullptr;
        __atomic_store_n(&pass_counter, open, __ATOMIC_RELAXED);
        if (owner != nullptr)
            __atomic_store_n(&owner->gate, open, __ATOMIC_RELAXED);
    }
};

// Exported and read inline by every check, for the same reason as g_own_passes.
VARNO_TEST_DECL extern fast_pass_state g_fast_pass;

// Counts a pass the cheap way when allowed; false means the caller must take the full path.
// The case's own thread reads its slot's gate and counts in the slot, which no other thread
// touches; another thread of the case adds to the record with an atomic increment (the
// collector's full path does the same), so threads may pass checks at the same time.
inline bool fast_pass(bool passed)
{
    // Marked unlikely, so that the compiler lays the caller's full path out of the way and keeps
    // no registers busy for it in a loop of checks.
    if (__builtin_expect(!passed, 0))
        return false;
    own_pass_slot& own = g_own_passes;
    if (__builtin_expect(__atomic_load_n(&own.gate, __ATOMIC_RELAXED) != nullptr, 1)) {
        ++own.passes;
        return true;
    }
    counter_t* const counter = __atomic_load_n(&g_fast_pass.pass_counter, __ATOMIC_RELAXED);
    if (__builtin_expect(counter == nullptr, 0))
        return false;
    __atomic_fetch_add(counter, 1, __ATOMIC_RELAXED);
    return true;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
