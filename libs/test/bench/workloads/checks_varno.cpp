// Per-assertion workloads for Varno.Test: a passing integer equality, a passing boolean check and
// a failing equality, each repeated as often as the driver asks.
#include "bench_workload.hpp"

#if VARNO_BENCH_AUTO_REGISTRATION
#define VARNO_AUTO_TEST_MAIN "checks"
#endif
#include <varno/test/unit_test.hpp>

#if VARNO_BENCH_AUTO_REGISTRATION
#define VARNO_BENCH_CASE(name) VARNO_AUTO_TEST_CASE(name)
#else
#define VARNO_BENCH_CASE(name) static void name()
#endif

VARNO_BENCH_CASE(passing_int_equal)
{
    long const n = bench::repetitions("passing_int_equal");
    for (long i = 0; i < n; ++i) {
        int const v = bench::g_one;
        VARNO_CHECK_EQUAL(v, 1);
    }
}

VARNO_BENCH_CASE(passing_bool)
{
    long const n = bench::repetitions("passing_bool");
    for (long i = 0; i < n; ++i) {
        bool const b = bench::g_true;
        VARNO_CHECK(b);
    }
}

VARNO_BENCH_CASE(failing_int_equal)
{
    long const n = bench::repetitions("failing_int_equal");
    for (long i = 0; i < n; ++i) {
        int const v = bench::g_one;
        VARNO_CHECK_EQUAL(v, 2);
    }
}

#if !VARNO_BENCH_AUTO_REGISTRATION
varno::unit_test::test_suite* init_unit_test_suite(int, char*[])
{
    varno::unit_test::test_suite* master = VARNO_TEST_SUITE("checks");
    master->add(VARNO_TEST_CASE(&passing_int_equal));
    master->add(VARNO_TEST_CASE(&passing_bool));
    master->add(VARNO_TEST_CASE(&failing_int_equal));
    return master;
}
#endif
