// Test bodies that change the fault signals' handling through the older interfaces (sigset,
// sysv_signal, bsd_signal), each followed by a case that meets the fault: the monitor must have
// put its own handling back, so the fault is reported and the run goes on. Run as well with the C
// library found before the test library (LD_PRELOAD=libc.so.6), where the watch cannot see the
// calls and must say so, linked statically, and in the single-file mode.
#define VARNO_AUTO_TEST_MAIN "signal watch"
#if defined(RELIABILITY_SINGLE_FILE)
#include <varno/test/included/unit_test.hpp>
#else
#include <varno/test/unit_test.hpp>
#endif

#include <cstdlib>

#include <signal.h>

// Not declared by <signal.h> for every standard.
extern "C" sighandler_t bsd_signal(int sig, sighandler_t handler) noexcept;

#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // sigset, as programs still call it

namespace {

int volatile* volatile s_nowhere = nullptr;

} // namespace

VARNO_AUTO_TEST_SUITE(older_interfaces)

VARNO_AUTO_TEST_CASE(sigset_default)
{
    VARNO_CHECK(sigset(SIGABRT, SIG_DFL) != SIG_ERR);
}

VARNO_AUTO_TEST_CASE(abort_after_sigset)
{
    std::abort();
}

VARNO_AUTO_TEST_CASE(sysv_signal_default)
{
    VARNO_CHECK(sysv_signal(SIGABRT, SIG_DFL) != SIG_ERR);
}

VARNO_AUTO_TEST_CASE(abort_after_sysv_signal)
{
    std::abort();
}

VARNO_AUTO_TEST_CASE(bsd_signal_ignore)
{
    VARNO_CHECK(bsd_signal(SIGFPE, SIG_IGN) != SIG_ERR);
}

VARNO_AUTO_TEST_CASE(raise_after_bsd_signal)
{
    raise(SIGFPE);
}

// Blocks the signal of a memory fault: the kernel would end the process at the next one.
VARNO_AUTO_TEST_CASE(sigset_hold)
{
    VARNO_CHECK(sigset(SIGSEGV, SIG_HOLD) != SIG_ERR);
}

VARNO_AUTO_TEST_CASE(user_action_then_null_write)
{
    struct sigaction own {};
    own.sa_handler = SIG_DFL;
    VARNO_CHECK(sigaction(SIGBUS, &own, nullptr) == 0);
    *s_nowhere = 1;
}

VARNO_AUTO_TEST_SUITE_END()

#if defined(RELIABILITY_SINGLE_FILE) && defined(__has_feature)
#if __has_feature(address_sanitizer)
// In the single-file mode the watch's sigaction is the program's: the sanitizer's own, which it
// displaced, must still get the program's calls. Told to keep memory faults to itself
// (ASAN_OPTIONS=allow_user_segv_handler=0), the sanitizer leaves the program's action unset.
VARNO_AUTO_TEST_SUITE(sanitizer_in_the_chain)

namespace {

void own_handler(int) {}

} // namespace

VARNO_AUTO_TEST_CASE(memory_fault_action_kept_by_the_sanitizer)
{
    struct sigaction own {};
    own.sa_handler = &own_handler;
    struct sigaction before {};
    VARNO_CHECK(sigaction(SIGSEGV, &own, &before) == 0);
    struct sigaction now {};
    VARNO_CHECK(sigaction(SIGSEGV, nullptr, &now) == 0);
    VARNO_CHECK(now.sa_handler != &own_handler);
}

VARNO_AUTO_TEST_SUITE_END()
#endif
#endif
