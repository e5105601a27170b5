// Per-assertion workloads for GoogleTest: a passing integer equality, a passing boolean check and
// a failing equality, each repeated as often as the driver asks.
#include "bench_workload.hpp"

#include <gtest/gtest.h>

TEST(checks, passing_int_equal)
{
    long const n = bench::repetitions("passing_int_equal");
    for (long i = 0; i < n; ++i) {
        int const v = bench::g_one;
        EXPECT_EQ(v, 1);
    }
}

TEST(checks, passing_bool)
{
    long const n = bench::repetitions("passing_bool");
    for (long i = 0; i < n; ++i) {
        bool const b = bench::g_true;
        EXPECT_TRUE(b);
    }
}

TEST(checks, failing_int_equal)
{
    long const n = bench::repetitions("failing_int_equal");
    for (long i = 0; i < n; ++i) {
        int const v = bench::g_one;
        EXPECT_EQ(v, 2);
    }
}

TEST(checks, passing_int_equal_in_context)
{
    long const n = bench::repetitions("passing_int_equal_in_context");
    for (long i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        int const v = bench::g_one;
        EXPECT_EQ(v, 1);
    }
}
