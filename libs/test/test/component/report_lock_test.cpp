// Component tests of the report lock: mutual exclusion between threads, re-entry by its holder,
// the entry hold that outlives a scope, the recovery of scopes left by a jump, and the lock in a
// child made by fork.
#include <varno/test/detail/report_lock.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using varno::unit_test::ut_detail::abort_scope;
using varno::unit_test::ut_detail::report_lock;
using varno::unit_test::ut_detail::report_lock_guard;
using varno::unit_test::ut_detail::thread_may_abort;

namespace {

// A plain counter that only the lock protects: a lost update or a data race (under
// ThreadSanitizer) shows a broken exclusion.
TEST(ReportLock, ThreadsUpdateUnderItOneAtATime)
{
    unsigned long count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&count] {
            for (int i = 0; i < 20000; ++i) {
                report_lock_guard const outer;
                report_lock_guard const inner; // its holder may take it again
                ++count;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(count, 8ul * 20000ul);
    EXPECT_FALSE(report_lock::held_by_this_thread());
}

// An entry hold keeps the lock after every scope has closed, until the hold is given up; the
// other thread's report can only come after it.
TEST(ReportLock, AnEntryHoldKeepsOtherThreadsOutUntilItEnds)
{
    std::vector<std::string> order;
    {
        report_lock_guard const scope;
        report_lock::hold_for_entry();
    }
    EXPECT_TRUE(report_lock::held_by_this_thread());
    std::thread other([&order] {
        report_lock_guard const scope;
        order.push_back("other thread's report");
    });
    order.push_back("end of the held entry");
    report_lock::release_entry_hold();
    other.join();
    EXPECT_EQ(order, (std::vector<std::string>{"end of the held entry", "other thread's report"}));
    EXPECT_FALSE(report_lock::held_by_this_thread());
}

// Scopes left without their release (a jump out of a time-out) are forgotten; an entry hold
// stays for the log to end the entry.
TEST(ReportLock, AbandonedScopesAreDroppedAndTheEntryHoldKept)
{
    report_lock::acquire();
    report_lock::acquire();
    report_lock::drop_abandoned_scopes();
    EXPECT_FALSE(report_lock::held_by_this_thread());
    std::thread([] { report_lock_guard const scope; }).join();

    report_lock::acquire();
    report_lock::hold_for_entry();
    report_lock::drop_abandoned_scopes();
    EXPECT_TRUE(report_lock::held_by_this_thread());
    report_lock::release_entry_hold();
    EXPECT_FALSE(report_lock::held_by_this_thread());
    std::thread([] { report_lock_guard const scope; }).join();
}

// A release by a thread that does not hold the lock changes nothing.
TEST(ReportLock, AReleaseWithoutAHoldIsIgnored)
{
    report_lock::release();
    report_lock::release_entry_hold();
    report_lock_guard const scope;
    std::thread([] {
        report_lock::release();
        report_lock::release_entry_hold();
    }).join();
    EXPECT_TRUE(report_lock::held_by_this_thread());
}

// May a failed requirement throw here: only inside an abort scope, and only on its own thread.
TEST(ReportLock, AbortScopesBelongToTheirThread)
{
    EXPECT_FALSE(thread_may_abort());
    {
        abort_scope const outer;
        abort_scope const inner;
        EXPECT_TRUE(thread_may_abort());
        bool elsewhere = true;
        std::thread([&elsewhere] { elsewhere = thread_may_abort(); }).join();
        EXPECT_FALSE(elsewhere);
    }
    EXPECT_FALSE(thread_may_abort());
}

} // namespace

// A child made by fork while another thread holds the lock finds it free (that thread does not
// exist there); the thread that forks keeps what it holds. Outside the ThreadSanitizer job's
// tests: a fork of a process with threads is what it refuses to follow.
TEST(ReportLockInAForkedChild, IsFreeWhenAnotherThreadHeldIt)
{
    report_lock::reset_in_forked_children();
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        report_lock_guard const scope;
        held = true;
        while (!done)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    pid_t const child = fork();
    if (child == 0) {
        // Bounded: a lock still held would keep the child here until its alarm ends it.
        alarm(10);
        report_lock_guard const scope;
        _exit(report_lock::held_by_this_thread() ? 0 : 1);
    }
    done = true;
    holder.join();
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    report_lock_guard const own;
    pid_t const keeper = fork();
    if (keeper == 0)
        _exit(report_lock::held_by_this_thread() ? 0 : 1);
    ASSERT_GT(keeper, 0);
    ASSERT_EQ(waitpid(keeper, &status, 0), keeper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}
