// Per-assertion workloads for Catch2: a passing integer equality, a passing boolean check and a
// failing equality, each repeated as often as the driver asks.
#include "bench_workload.hpp"

#include <catch2/catch.hpp>

TEST_CASE("passing_int_equal")
{
    long const n = bench::repetitions("passing_int_equal");
    for (long i = 0; i < n; ++i) {
        int const v = bench::g_one;
        CHECK(v == 1);
    }
}

TEST_CASE("passing_bool")
{
    long const n = bench::repetitions("passing_bool");
    for (long i = 0; i < n; ++i) {
        bool const b = bench::g_true;
        CHECK(b);
    }
}

TEST_CASE("failing_int_equal")
{
    long const n = bench::repetitions("failing_int_equal");
    for (long i = 0; i < n; ++i) {
        int const v = bench::g_one;
        CHECK(v == 2);
    }
}

TEST_CASE("passing_int_equal_in_context")
{
    long const n = bench::repetitions("passing_int_equal_in_context");
    for (long i = 0; i < n; ++i) {
        INFO("iteration " << i);
        int const v = bench::g_one;
        CHECK(v == 1);
    }
}
