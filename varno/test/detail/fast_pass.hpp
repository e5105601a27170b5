// The fast path of a passing assertion: when nothing but counting can come of a pass, the
// assertion macros add one to the running test case's counter and do nothing else.
#ifndef VARNO_TEST_DETAIL_FAST_PASS_HPP
#define VARNO_TEST_DETAIL_FAST_PASS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>

namespace varno {
namespace unit_test {
namespace ut_detail {

// `counter` points at the passed-assertion counter of the running test case's results record
// (set by the results collector when the case starts, cleared when it finishes or is aborted).
// `blockers` holds one bit per reason that a pass must take the full path: each owner sets and
// clears only its own bit.
struct VARNO_TEST_DECL fast_pass_state {
    counter_t* counter;
    unsigned blockers;

    enum blocker : unsigned {
        foreign_observers = 1u << 0, // an observer other than the library's own is registered
        log_shows_passes = 1u << 1,  // the log threshold admits successful assertions
        log_entry_open = 1u << 2     // test code left a log entry in progress
    };

    void block(blocker b) { blockers |= b; }
    void unblock(blocker b) { blockers &= ~unsigned(b); }
};

VARNO_TEST_DECL extern fast_pass_state g_fast_pass;

// Counts a pass the cheap way when allowed; false means the caller must take the full path.
inline bool fast_pass(bool passed)
{
    if (!passed || g_fast_pass.blockers != 0 || g_fast_pass.counter == nullptr)
        return false;
    ++*g_fast_pass.counter;
    return true;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
