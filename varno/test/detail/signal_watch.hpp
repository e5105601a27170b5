// The signal watch: notices when the program changes a signal action, its alternate signal
// stack or its signal mask, so that a test run can keep its own signal handling installed from one test case
// to the next and put it back only after a case that changed it, instead of installing and removing it around
// every case.
#ifndef VARNO_TEST_DETAIL_SIGNAL_WATCH_HPP
#define VARNO_TEST_DETAIL_SIGNAL_WATCH_HPP

#include <signal.h>

namespace varno {
namespace detail {

// The C library's own functions, for the library's calls: these are never taken for changes.
int real_sigaction(int sig, struct sigaction const* act, struct sigaction* old_act);
int real_sigaltstack(stack_t const* ss, stack_t* old_ss);
int real_pthread_sigmask(int how, sigset_t const* set, sigset_t* old_set);

// True when the program has changed the action of a signal, or its alternate signal stack, through
// sigaction, signal or sigaltstack since the last call; the call forgets it.
bool take_signal_action_change();
bool take_alternate_stack_change();
// The same for the signal mask, changed through sigprocmask or pthread_sigmask.
bool take_signal_mask_change();

} // namespace detail
} // namespace varno

#endif
