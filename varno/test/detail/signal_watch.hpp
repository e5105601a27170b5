// The signal watch: notices when the program changes a signal action, its alternate signal
// stack or its signal mask, so that a test run can keep its own signal handling installed from one test case
// to the next and put it back only after a case that changed it, instead of installing and removing it around
// every case.
#ifndef VARNO_TEST_DETAIL_SIGNAL_WATCH_HPP
#define VARNO_TEST_DETAIL_SIGNAL_WATCH_HPP

#include <varno/test/detail/config.hpp>

#include <signal.h>

namespace varno {
namespace unit_test {
namespace ut_detail {

// The C library's own functions, for the library's calls: these are never taken for changes.
int real_sigaction(int sig, struct sigaction const* act, struct sigaction* old_act);
int real_sigaltstack(stack_t const* ss, stack_t* old_ss);
int real_pthread_sigmask(int how, sigset_t const* set, sigset_t* old_set);

// Checks once, at the start of the first test run, that the program's calls of the functions above
// reach the watch. When some do not, says so on the standard error stream, and from then on every
// case counts as one that changed the signal handling (the functions below always say so).
void check_signal_watch();

// True when the program has changed the action of a signal, or its alternate signal stack, through
// sigaction, signal, bsd_signal, sysv_signal, sigset or sigaltstack since the last call; the call forgets it.
bool take_signal_action_change();
bool take_alternate_stack_change();
// The same for the signal mask, changed through sigprocmask, pthread_sigmask or sigset.
bool take_signal_mask_change();

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
