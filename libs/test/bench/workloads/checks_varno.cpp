// Per-assertion workloads for Varno.Test: a passing integer equality (as VARNO_CHECK_EQUAL and as
// VARNO_CHECK(a == b)), a passing boolean check and a failing equality, each repeated as often as
// the driver asks.
#include "bench_workload.hpp"

#define VARNO_AUTO_TEST_MAIN "checks"
#include <varno/test/unit_test.hpp>

VARNO_AUTO_TEST_CASE(passing_int_equal)
{
    long const n = bench::repetitions("passing_int_equal");
    for (long i = 0; i < n; ++i) {
        int const v = bench::g_one;
        VARNO_CHECK_EQUAL(v, 1);
    }
}

VARNO_AUTO_TEST_CASE(passing_int_expression)
{
    long const n = bench::repetitions("passing_int_expression");
    for (long i = 0; i < n; ++i) {
        int const v = bench::g_one;
        VARNO_CHECK(v == 1);
    }
}

VARNO_AUTO_TEST_CASE(passing_bool)
{
    long const n = bench::repetitions("passing_bool");
    for (long i = 0; i < n; ++i) {
        bool const b = bench::g_true;
        VARNO_CHECK(b);
    }
}

VARNO_AUTO_TEST_CASE(failing_int_equal)
{
    long const n = bench::repetitions("failing_int_equal");
    for (long i = 0; i < n; ++i) {
        int const v = bench::g_one;
        VARNO_CHECK_EQUAL(v, 2);
    }
}

// The passing equality inside a context scope opened on every repetition: its message is made
// only on a failure.
VARNO_AUTO_TEST_CASE(passing_int_equal_in_context)
{
    long const n = bench::repetitions("passing_int_equal_in_context");
    for (long i = 0; i < n; ++i) {
        VARNO_TEST_INFO("iteration " << i);
        int const v = bench::g_one;
        VARNO_CHECK_EQUAL(v, 1);
    }
}
