// The assertion engine: check_impl for a passing and for a failing equality, and a passing check
// through the macro, inside a running test case with the library's own observers and the log
// writing to a discarding stream.
#include "running_case.hpp"

#include <benchmark/benchmark.h>
#include <varno/test/unit_test.hpp>

namespace {

using namespace varno::test_tools::tt_detail;
using varno::wrap_stringstream;
using varno::test_tools::predicate_result;

void check_impl_equal(benchmark::State& state, bool passed)
{
    bench::run_inside_test_case([&] {
        wrap_stringstream descr;
        descr << "v == 1";
        for (auto _ : state) {
            predicate_result const pr(passed);
            check_impl(pr, descr, __FILE__, __LINE__, CHECK, CHECK_EQUAL, 4, "v", "1", "1",
                       passed ? "1" : "2");
        }
    });
}

void check_impl_passing(benchmark::State& state)
{
    check_impl_equal(state, true);
}
BENCHMARK(check_impl_passing);

void check_impl_failing(benchmark::State& state)
{
    check_impl_equal(state, false);
}
BENCHMARK(check_impl_failing);

// What a test body pays for a passing check through the macro: the fast path when the log hides
// passes (the default), the full path otherwise (run with --log_level=all to see it).
volatile int s_one = 1;

void check_equal_macro_passing(benchmark::State& state)
{
    bench::run_inside_test_case([&] {
        for (auto _ : state) {
            int const v = s_one;
            VARNO_CHECK_EQUAL(v, 1);
        }
    });
}
BENCHMARK(check_equal_macro_passing);

} // namespace
