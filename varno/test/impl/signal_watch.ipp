// The signal watch: the program's calls of sigaction, signal, bsd_signal, sysv_signal, sigset,
// sigaltstack, sigprocmask and pthread_sigmask pass through here on their way to the C library, and
// leave a mark that the execution monitor reads after each test case. Nothing else about the calls
// changes. At the start of the first run the watch checks that the program's calls do reach it;
// where they do not (the C library found before this library, as with LD_PRELOAD=libc.so.6 or a
// library loaded with dlopen), it says so and every case is taken for one that changed the signal
// handling. Only the raw system call, and sigvec, go unseen.
#ifndef VARNO_TEST_IMPL_SIGNAL_WATCH_IPP
#define VARNO_TEST_IMPL_SIGNAL_WATCH_IPP

#include <varno/test/detail/signal_watch.hpp>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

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

#if !defined(VARNO_TEST_NO_SIGNAL_WATCH)
extern "C" {
// The C library's own entry for sigaction, under a name no program takes: what the watch passes
// the calls on to in a statically linked program, where there is no next definition to look up.
int __sigaction(int sig, struct sigaction const* act, struct sigaction* old_act);
// Declared by <signal.h> for some standards only.
sighandler_t bsd_signal(int sig, sighandler_t handler) noexcept;
}
#endif

// sigset is deprecated, and still called by programs: the watch takes its address and defines it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

using sigaction_function = int (*)(int, struct sigaction const*, struct sigaction*);
using signal_function = sighandler_t (*)(int, sighandler_t);
using sigaltstack_function = int (*)(stack_t const*, stack_t*);
using sigmask_function = int (*)(int, sigset_t const*, sigset_t*);

std::atomic<bool> s_action_changed{false};
std::atomic<bool> s_alternate_stack_changed{false};
std::atomic<bool> s_mask_changed{false};

#if !defined(VARNO_TEST_NO_SIGNAL_WATCH)
// Set when the watch found at the start that it does not see all of the program's calls: every
// case then counts as one that changed everything.
std::atomic<bool> s_blind{false};

// The signals whose actions the execution monitor installs.
bool watched(int sig)
{
    return sig == SIGFPE || sig == SIGTRAP || sig == SIGSEGV || sig == SIGBUS || sig == SIGABRT ||
           sig == SIGALRM;
}

// The definition after this library's, the C library's; null when there is none to look up (a
// statically linked program, or the C library found before this library): the fallbacks below
// then serve.
template <typename Function> Function next_definition(char const* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Where the watch passes the program's calls on to: in the single-file mode the program's calls
// reach this definition first, so a sanitizer's interceptor of the name that it displaced still
// gets them (the sanitizer then passes them on to the C library); otherwise, as the library's own
// calls, the C library.
template <typename Function> Function passed_on_to(char const* interceptor, Function real)
{
#if defined(VARNO_TEST_SINGLE_FILE_BUILD)
    if (void* const intercepting = dlsym(RTLD_DEFAULT, interceptor))
        return reinterpret_cast<Function>(intercepting);
#else
    (void)interceptor;
#endif
    return real;
}

// Without a next definition: the system calls themselves, and the C library's sigaction under its
// internal name, on which the functions of the older interfaces are built as the C library builds
// them.
int sigaction_fallback(int sig, struct sigaction const* act, struct sigaction* old_act)
{
    return __sigaction(sig, act, old_act);
}

int sigmask_fallback(int how, sigset_t const* set, sigset_t* old_set)
{
    // The C library keeps its two internal signals (those of thread cancellation and of set*id)
    // unblocked; so does this.
    sigset_t allowed;
    if (set != nullptr) {
        allowed = *set;
        reinterpret_cast<unsigned long*>(&allowed)[0] &= ~(3UL << 31);
        set = &allowed;
    }
    return static_cast<int>(::syscall(SYS_rt_sigprocmask, how, set, old_set, _NSIG / 8));
}

int sigprocmask_fallback(int how, sigset_t const* set, sigset_t* old_set)
{
    return sigmask_fallback(how, set, old_set);
}

int pthread_sigmask_fallback(int how, sigset_t const* set, sigset_t* old_set)
{
    return sigmask_fallback(how, set, old_set) == 0 ? 0 : errno;
}

int sigaltstack_fallback(stack_t const* ss, stack_t* old_ss)
{
    return static_cast<int>(::syscall(SYS_sigaltstack, ss, old_ss));
}

sighandler_t install_handler(int sig, sighandler_t handler, int flags, bool block_during_handler);

// BSD semantics, glibc's signal(): the handler stays, interrupted calls restart, the signal is
// blocked while its handler runs.
sighandler_t bsd_signal_fallback(int sig, sighandler_t handler)
{
    return install_handler(sig, handler, SA_RESTART, true);
}

// System V semantics: the action is reset to the default when the handler is entered, and the
// signal is not blocked during it.
sighandler_t sysv_signal_fallback(int sig, sighandler_t handler)
{
    return install_handler(sig, handler, SA_RESETHAND | SA_NODEFER, false);
}

sighandler_t sigset_fallback(int sig, sighandler_t disposition);
#endif

// Looked up before main, so that a signal handler never has to look them up itself.
#if defined(VARNO_TEST_NO_SIGNAL_WATCH)
struct real_functions {
    sigaction_function sigaction_fn = &::sigaction;
    sigaltstack_function sigaltstack_fn = &::sigaltstack;
    sigmask_function pthread_sigmask_fn = &::pthread_sigmask;
};
#else
template <typename Function> Function or_else(Function found, Function fallback)
{
    return found != nullptr ? found : fallback;
}

struct real_functions {
    sigaction_function sigaction_fn = or_else(next_definition<sigaction_function>("sigaction"), &sigaction_fallback);
    sigaltstack_function sigaltstack_fn =
        or_else(next_definition<sigaltstack_function>("sigaltstack"), &sigaltstack_fallback);
    sigmask_function pthread_sigmask_fn =
        or_else(next_definition<sigmask_function>("pthread_sigmask"), &pthread_sigmask_fallback);
    sigmask_function sigprocmask_fn = or_else(next_definition<sigmask_function>("sigprocmask"), &sigprocmask_fallback);
    signal_function signal_fn = or_else(next_definition<signal_function>("signal"), &bsd_signal_fallback);
    signal_function bsd_signal_fn = or_else(next_definition<signal_function>("bsd_signal"), &bsd_signal_fallback);
    signal_function sysv_signal_fn = or_else(next_definition<signal_function>("sysv_signal"), &sysv_signal_fallback);
    signal_function sigset_fn = or_else(next_definition<signal_function>("sigset"), &sigset_fallback);

    // The program's calls (see passed_on_to).
    sigaction_function program_sigaction_fn = passed_on_to("__interceptor_sigaction", sigaction_fn);
    sigaltstack_function program_sigaltstack_fn = passed_on_to("__interceptor_sigaltstack", sigaltstack_fn);
    sigmask_function program_pthread_sigmask_fn = passed_on_to("__interceptor_pthread_sigmask", pthread_sigmask_fn);
    sigmask_function program_sigprocmask_fn = passed_on_to("__interceptor_sigprocmask", sigprocmask_fn);
    signal_function program_signal_fn = passed_on_to("__interceptor_signal", signal_fn);
    signal_function program_bsd_signal_fn = passed_on_to("__interceptor_bsd_signal", bsd_signal_fn);
    signal_function program_sysv_signal_fn = passed_on_to("__interceptor_sysv_signal", sysv_signal_fn);
    signal_function program_sigset_fn = passed_on_to("__interceptor_sigset", sigset_fn);
};
#endif

real_functions const& real()
{
    static real_functions const functions;
    return functions;
}

real_functions const& s_looked_up_at_load = real();

#if !defined(VARNO_TEST_NO_SIGNAL_WATCH)
sighandler_t install_handler(int sig, sighandler_t handler, int flags, bool block_during_handler)
{
    struct sigaction act {};
    struct sigaction old {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    if (block_during_handler && sigaddset(&act.sa_mask, sig) != 0)
        return SIG_ERR;
    act.sa_flags = flags;
    if (real().sigaction_fn(sig, &act, &old) != 0)
        return SIG_ERR;
    return old.sa_handler;
}

// sigset() as the C library defines it: SIG_HOLD adds the signal to the mask; any other
// disposition is installed and the signal taken out of the mask. Returns SIG_HOLD when the signal
// was blocked, the previous handler otherwise.
sighandler_t sigset_fallback(int sig, sighandler_t disposition)
{
    sigset_t one;
    sigemptyset(&one);
    if (sigaddset(&one, sig) != 0)
        return SIG_ERR;
    sigset_t old_mask;
    struct sigaction old {};
    if (disposition == SIG_HOLD) {
        if (real().sigaction_fn(sig, nullptr, &old) != 0 ||
            real().sigprocmask_fn(SIG_BLOCK, &one, &old_mask) != 0)
            return SIG_ERR;
    } else {
        struct sigaction act {};
        act.sa_handler = disposition;
        sigemptyset(&act.sa_mask);
        if (real().sigaction_fn(sig, &act, &old) != 0 ||
            real().sigprocmask_fn(SIG_UNBLOCK, &one, &old_mask) != 0)
            return SIG_ERR;
    }
    return sigismember(&old_mask, sig) == 1 ? SIG_HOLD : old.sa_handler;
}
#endif

} // namespace

int real_sigaction(int sig, struct sigaction const* act, struct sigaction* old_act)
{
    return real().sigaction_fn(sig, act, old_act);
}

int real_sigaltstack(stack_t const* ss, stack_t* old_ss)
{
    return real().sigaltstack_fn(ss, old_ss);
}

int real_pthread_sigmask(int how, sigset_t const* set, sigset_t* old_set)
{
    return real().pthread_sigmask_fn(how, set, old_set);
}

namespace {

// Reads and forgets one of the marks; every case counts as a change where the watch is left out
// or found blind.
bool take(std::atomic<bool>& mark)
{
#if defined(VARNO_TEST_NO_SIGNAL_WATCH)
    (void)mark;
    return true;
#else
    return s_blind.load(std::memory_order_relaxed) ||
           (mark.load(std::memory_order_relaxed) && mark.exchange(false));
#endif
}

} // namespace

bool take_signal_mask_change()
{
    return take(s_mask_changed);
}

bool take_signal_action_change()
{
    return take(s_action_changed);
}

bool take_alternate_stack_change()
{
    return take(s_alternate_stack_changed);
}

#if !defined(VARNO_TEST_NO_SIGNAL_WATCH)
namespace {

// The function the program's calls of `name` reach: in the single-file mode this one, to which
// they were bound when the program was linked; otherwise the first definition in the program's
// lookup, this library's own unless another is found before it.
template <typename Function> Function programs_definition(char const* name, Function own)
{
#if defined(VARNO_TEST_SINGLE_FILE_BUILD)
    (void)name;
    return own;
#else
    void* const found = dlsym(RTLD_DEFAULT, name);
    return found != nullptr ? reinterpret_cast<Function>(found) : own;
#endif
}

// Calls the program's `name` so that nothing changes (the same action, stack or mask again) and
// tells whether the watch saw the call; restores, through the real functions, what the older
// interfaces change on the way (flags, the mask).
bool sees_action_call(char const* name, signal_function own)
{
    signal_function const programs = programs_definition(name, own);
    if (programs == own)
        return true; // the watch's own definition: seen without a try
    struct sigaction before {};
    sigset_t mask_before;
    if (real_sigaction(SIGABRT, nullptr, &before) != 0 || real_pthread_sigmask(SIG_BLOCK, nullptr, &mask_before) != 0)
        return true; // nothing to try it with
    if (before.sa_flags & SA_SIGINFO)
        return true; // the older interfaces cannot put such an action back
    s_action_changed.store(false);
    programs(SIGABRT, before.sa_handler);
    bool const seen = s_action_changed.exchange(false);
    real_sigaction(SIGABRT, &before, nullptr);
    real_pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
    return seen;
}

void add_name(std::string& names, char const* name)
{
    if (!names.empty())
        names += ", ";
    names += name;
}

} // namespace
#endif

void check_signal_watch()
{
#if !defined(VARNO_TEST_NO_SIGNAL_WATCH)
    static bool checked = false;
    if (checked)
        return;
    checked = true;

    // Every change the check makes is marked and taken back here: the marks from before the check
    // are kept.
    bool const action_mark = s_action_changed.exchange(false);
    bool const stack_mark = s_alternate_stack_changed.exchange(false);
    bool const mask_mark = s_mask_changed.exchange(false);

    // A call that reaches the watch's own definition is seen by construction; only a definition
    // found before it (a preloaded C library, an interceptor) is tried, with a call that changes
    // nothing. So a program in the usual order makes no system call here.
    std::string unseen;
    {
        sigaction_function const programs = programs_definition<sigaction_function>("sigaction", &::sigaction);
        struct sigaction current {};
        if (programs != &::sigaction && real_sigaction(SIGABRT, nullptr, &current) == 0) {
            programs(SIGABRT, &current, nullptr);
            if (!s_action_changed.exchange(false))
                add_name(unseen, "sigaction");
        }
    }
    struct {
        char const* name;
        signal_function own;
    } const older[] = {{"signal", &::signal},
                       {"bsd_signal", &::bsd_signal},
                       {"sysv_signal", &::sysv_signal},
                       {"sigset", &::sigset}};
    for (auto const& f : older)
        if (!sees_action_call(f.name, f.own))
            add_name(unseen, f.name);
    {
        sigaltstack_function const programs =
            programs_definition<sigaltstack_function>("sigaltstack", &::sigaltstack);
        stack_t current{};
        if (programs != &::sigaltstack && real_sigaltstack(nullptr, &current) == 0 &&
            !(current.ss_flags & SS_ONSTACK)) {
            programs(&current, nullptr);
            if (!s_alternate_stack_changed.exchange(false))
                add_name(unseen, "sigaltstack");
        }
    }
    sigset_t none;
    sigemptyset(&none);
    struct {
        char const* name;
        sigmask_function own;
    } const masks[] = {{"sigprocmask", &::sigprocmask}, {"pthread_sigmask", &::pthread_sigmask}};
    for (auto const& f : masks) {
        sigmask_function const programs = programs_definition(f.name, f.own);
        if (programs == f.own)
            continue;
        s_mask_changed.store(false);
        programs(SIG_BLOCK, &none, nullptr);
        if (!s_mask_changed.exchange(false))
            add_name(unseen, f.name);
    }

    if (action_mark)
        s_action_changed.store(true);
    if (stack_mark)
        s_alternate_stack_changed.store(true);
    if (mask_mark)
        s_mask_changed.store(true);

    if (!unseen.empty()) {
        s_blind.store(true);
        std::fprintf(stderr,
                     "Varno.Test warning: the program's calls of %s do not reach the library's signal watch "
                     "(another definition is found first); the execution monitor puts its signal handling "
                     "back after every test case\n",
                     unseen.c_str());
        std::fflush(stderr);
    }
#endif
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#if !defined(VARNO_TEST_NO_SIGNAL_WATCH)
// The program's own calls. They keep the C library's declarations exactly.
extern "C" {

__attribute__((visibility("default"))) int sigaction(int sig, struct sigaction const* __restrict act,
                                                     struct sigaction* __restrict old_act) noexcept
{
    if (act != nullptr && varno::detail::watched(sig))
        varno::detail::s_action_changed.store(true);
    return varno::detail::real().program_sigaction_fn(sig, act, old_act);
}

__attribute__((visibility("default"))) sighandler_t signal(int sig, sighandler_t handler) noexcept
{
    if (varno::detail::watched(sig))
        varno::detail::s_action_changed.store(true);
    return varno::detail::real().program_signal_fn(sig, handler);
}

__attribute__((visibility("default"))) sighandler_t bsd_signal(int sig, sighandler_t handler) noexcept
{
    if (varno::detail::watched(sig))
        varno::detail::s_action_changed.store(true);
    return varno::detail::real().program_bsd_signal_fn(sig, handler);
}

__attribute__((visibility("default"))) sighandler_t sysv_signal(int sig, sighandler_t handler) noexcept
{
    if (varno::detail::watched(sig))
        varno::detail::s_action_changed.store(true);
    return varno::detail::real().program_sysv_signal_fn(sig, handler);
}

// Changes the action and the mask both.
__attribute__((visibility("default"))) sighandler_t sigset(int sig, sighandler_t disposition) noexcept
{
    if (varno::detail::watched(sig)) {
        varno::detail::s_action_changed.store(true);
        varno::detail::s_mask_changed.store(true);
    }
    return varno::detail::real().program_sigset_fn(sig, disposition);
}

__attribute__((visibility("default"))) int sigaltstack(stack_t const* __restrict ss,
                                                       stack_t* __restrict old_ss) noexcept
{
    if (ss != nullptr)
        varno::detail::s_alternate_stack_changed.store(true);
    return varno::detail::real().program_sigaltstack_fn(ss, old_ss);
}

__attribute__((visibility("default"))) int sigprocmask(int how, sigset_t const* __restrict set,
                                                       sigset_t* __restrict old_set) noexcept
{
    if (set != nullptr)
        varno::detail::s_mask_changed.store(true);
    return varno::detail::real().program_sigprocmask_fn(how, set, old_set);
}

__attribute__((visibility("default"))) int pthread_sigmask(int how, sigset_t const* __restrict set,
                                                           sigset_t* __restrict old_set) noexcept
{
    if (set != nullptr)
        varno::detail::s_mask_changed.store(true);
    return varno::detail::real().program_pthread_sigmask_fn(how, set, old_set);
}
}
#endif

#pragma GCC diagnostic pop

#endif
