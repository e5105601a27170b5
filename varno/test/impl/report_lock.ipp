// The report lock: a re-entrant spin lock owned by one thread at a time. A spin lock rather than a
// mutex: the test case's own thread takes it for every report that is not a plain pass, and
// uncontended it costs one exchange; a thread that waits yields its processor.
#ifndef VARNO_TEST_IMPL_REPORT_LOCK_IPP
#define VARNO_TEST_IMPL_REPORT_LOCK_IPP

#include <varno/test/detail/report_lock.hpp>

#include <atomic>
#include <thread>

#include <pthread.h>

namespace varno {
namespace unit_test {
namespace ut_detail {

namespace {

// A thread is known by the address of its own copy of this object: unique among running threads
// and found without a call. The library is loaded with the program, so its thread-local objects
// may live in the static block, which is reached without a call to the dynamic linker.
#define VARNO_TEST_STATIC_TLS __attribute__((tls_model("initial-exec")))
thread_local char t_identity VARNO_TEST_STATIC_TLS;
thread_local unsigned t_abort_scopes VARNO_TEST_STATIC_TLS = 0;

// Written only by the holder, except the owner, which is how a thread learns that it holds.
struct report_lock_state {
    std::atomic<void const*> owner{nullptr};
    unsigned scopes = 0;
    bool entry_hold = false;
};

report_lock_state s_lock;

inline void const* this_thread_identity()
{
    return &t_identity;
}

inline bool holds()
{
    return s_lock.owner.load(std::memory_order_relaxed) == this_thread_identity();
}

// Takes the lock unless this thread holds it already; the first attempt answers both at once.
void own()
{
    void const* const me = this_thread_identity();
    for (unsigned attempt = 0;; ++attempt) {
        void const* expected = nullptr;
        if (s_lock.owner.compare_exchange_weak(expected, me, std::memory_order_acquire,
                                               std::memory_order_relaxed) ||
            expected == me)
            return;
        if (attempt >= 64)
            std::this_thread::yield();
    }
}

void release_if_unused()
{
    if (s_lock.scopes == 0 && !s_lock.entry_hold)
        s_lock.owner.store(nullptr, std::memory_order_release);
}

} // namespace

bool report_lock::held_by_this_thread()
{
    return holds();
}

bool report_lock::entry_held_by_this_thread()
{
    return holds() && s_lock.entry_hold;
}

void report_lock::acquire()
{
    own();
    ++s_lock.scopes;
}

void report_lock::release()
{
    if (!holds() || s_lock.scopes == 0)
        return;
    --s_lock.scopes;
    release_if_unused();
}

namespace {

// Gives the lock up when its thread ends in the middle of an entry written by hand: the other
// threads' reports would otherwise wait for ever.
struct release_at_thread_exit {
    ~release_at_thread_exit() { report_lock::forfeit(); }
};

} // namespace

bool report_lock::hold_for_entry()
{
    own();
    bool const newly = !s_lock.entry_hold;
    s_lock.entry_hold = true;
    if (newly) {
        static thread_local release_at_thread_exit const releaser;
        (void)releaser;
    }
    return newly;
}

void report_lock::release_entry_hold()
{
    if (!holds())
        return;
    s_lock.entry_hold = false;
    release_if_unused();
}

void report_lock::drop_abandoned_scopes()
{
    if (!holds())
        return;
    s_lock.scopes = 0;
    release_if_unused();
}

void report_lock::forfeit() noexcept
{
    if (!holds())
        return;
    s_lock.scopes = 0;
    s_lock.entry_hold = false;
    s_lock.owner.store(nullptr, std::memory_order_release);
}

namespace {

void free_the_lock_of_missing_threads()
{
    if (holds())
        return;
    s_lock.scopes = 0;
    s_lock.entry_hold = false;
    s_lock.owner.store(nullptr, std::memory_order_relaxed);
}

} // namespace

void report_lock::reset_in_forked_children()
{
    static bool const registered = ::pthread_atfork(nullptr, nullptr, &free_the_lock_of_missing_threads) == 0;
    (void)registered;
}

bool thread_may_abort()
{
    return t_abort_scopes != 0;
}

abort_scope::abort_scope()
{
    ++t_abort_scopes;
}

abort_scope::~abort_scope()
{
    --t_abort_scopes;
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
