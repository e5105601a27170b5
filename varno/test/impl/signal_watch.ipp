// The signal watch: the program's calls of sigaction, signal, sigaltstack, sigprocmask and
// pthread_sigmask pass through here on their way to the C library, and leave a mark that the execution
// monitor reads after each test case. Nothing else about the calls changes. Calls that do not go through
// these names (the raw system call, sigset, sysv_signal, sigvec) are not seen.
#ifndef VARNO_TEST_IMPL_SIGNAL_WATCH_IPP
#define VARNO_TEST_IMPL_SIGNAL_WATCH_IPP

#include <varno/test/detail/signal_watch.hpp>

#include <atomic>
#include <cerrno>

#include <dlfcn.h>

// Under ThreadSanitizer the watch is left out: the sanitizer's runtime calls sigaltstack before it
// is initialised, and would enter the watch's instrumented code. The library then calls the
// functions by their names (the sanitizer's own interceptors) and takes every case for one that
// changed the signal handling, so the monitor puts its own back after each.
#if defined(__SANITIZE_THREAD__)
#define VARNO_TEST_NO_SIGNAL_WATCH 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARNO_TEST_NO_SIGNAL_WATCH 1
#endif
#endif

namespace varno {
namespace detail {

namespace {

using sigaction_function = int (*)(int, struct sigaction const*, struct sigaction*);
using signal_function = sighandler_t (*)(int, sighandler_t);
using sigaltstack_function = int (*)(stack_t const*, stack_t*);
using sigmask_function = int (*)(int, sigset_t const*, sigset_t*);

std::atomic<bool> s_action_changed{false};
std::atomic<bool> s_alternate_stack_changed{false};
std::atomic<bool> s_mask_changed{false};

#if !defined(VARNO_TEST_NO_SIGNAL_WATCH)
// The signals whose actions the execution monitor installs.
bool watched(int sig)
{
    return sig == SIGFPE || sig == SIGTRAP || sig == SIGSEGV || sig == SIGBUS || sig == SIGABRT ||
           sig == SIGALRM;
}
#endif

template <typename Function> Function next_definition(char const* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Looked up before main, so that a signal handler never has to look them up itself.
#if defined(VARNO_TEST_NO_SIGNAL_WATCH)
struct real_functions {
    sigaction_function sigaction_fn = &::sigaction;
    signal_function signal_fn = &::signal;
    sigaltstack_function sigaltstack_fn = &::sigaltstack;
    sigmask_function sigprocmask_fn = &::sigprocmask;
    sigmask_function pthread_sigmask_fn = &::pthread_sigmask;
};
#else
struct real_functions {
    sigaction_function sigaction_fn = next_definition<sigaction_function>("sigaction");
    signal_function signal_fn = next_definition<signal_function>("signal");
    sigaltstack_function sigaltstack_fn = next_definition<sigaltstack_function>("sigaltstack");
    sigmask_function sigprocmask_fn = next_definition<sigmask_function>("sigprocmask");
    sigmask_function pthread_sigmask_fn = next_definition<sigmask_function>("pthread_sigmask");
};
#endif

real_functions const& real()
{
    static real_functions const functions;
    return functions;
}

real_functions const& s_looked_up_at_load = real();

} // namespace

int real_sigaction(int sig, struct sigaction const* act, struct sigaction* old_act)
{
    if (real().sigaction_fn == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real().sigaction_fn(sig, act, old_act);
}

int real_sigaltstack(stack_t const* ss, stack_t* old_ss)
{
    if (real().sigaltstack_fn == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real().sigaltstack_fn(ss, old_ss);
}

int real_pthread_sigmask(int how, sigset_t const* set, sigset_t* old_set)
{
    if (real().pthread_sigmask_fn == nullptr)
        return ENOSYS;
    return real().pthread_sigmask_fn(how, set, old_set);
}

bool take_signal_mask_change()
{
#if defined(VARNO_TEST_NO_SIGNAL_WATCH)
    return true;
#endif
    return s_mask_changed.load(std::memory_order_relaxed) && s_mask_changed.exchange(false);
}

bool take_signal_action_change()
{
#if defined(VARNO_TEST_NO_SIGNAL_WATCH)
    return true;
#endif
    return s_action_changed.load(std::memory_order_relaxed) && s_action_changed.exchange(false);
}

bool take_alternate_stack_change()
{
#if defined(VARNO_TEST_NO_SIGNAL_WATCH)
    return true;
#endif
    return s_alternate_stack_changed.load(std::memory_order_relaxed) &&
           s_alternate_stack_changed.exchange(false);
}

} // namespace detail
} // namespace varno

#if !defined(VARNO_TEST_NO_SIGNAL_WATCH)
// The program's own calls. They keep the C library's declarations exactly.
extern "C" {

__attribute__((visibility("default"))) int sigaction(int sig, struct sigaction const* __restrict act,
                                                     struct sigaction* __restrict old_act) noexcept
{
    if (act != nullptr && varno::detail::watched(sig))
        varno::detail::s_action_changed.store(true);
    return varno::detail::real_sigaction(sig, act, old_act);
}

__attribute__((visibility("default"))) sighandler_t signal(int sig, sighandler_t handler) noexcept
{
    if (varno::detail::watched(sig))
        varno::detail::s_action_changed.store(true);
    if (varno::detail::real().signal_fn == nullptr) {
        errno = ENOSYS;
        return SIG_ERR;
    }
    return varno::detail::real().signal_fn(sig, handler);
}

__attribute__((visibility("default"))) int sigaltstack(stack_t const* __restrict ss,
                                                       stack_t* __restrict old_ss) noexcept
{
    if (ss != nullptr)
        varno::detail::s_alternate_stack_changed.store(true);
    return varno::detail::real_sigaltstack(ss, old_ss);
}

__attribute__((visibility("default"))) int sigprocmask(int how, sigset_t const* __restrict set,
                                                       sigset_t* __restrict old_set) noexcept
{
    if (set != nullptr)
        varno::detail::s_mask_changed.store(true);
    if (varno::detail::real().sigprocmask_fn == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return varno::detail::real().sigprocmask_fn(how, set, old_set);
}

__attribute__((visibility("default"))) int pthread_sigmask(int how, sigset_t const* __restrict set,
                                                           sigset_t* __restrict old_set) noexcept
{
    if (set != nullptr)
        varno::detail::s_mask_changed.store(true);
    return varno::detail::real_pthread_sigmask(how, set, old_set);
}
}
#endif

#endif
