// One test case with one passing check, through the unit test monitor alone and through the whole
// run loop (observers, timer, monitor), with the library's own observers.
#include "running_case.hpp"

#include <benchmark/benchmark.h>
#include <varno/test/unit_test.hpp>
#include <varno/test/unit_test_monitor.hpp>

namespace {

using namespace varno::unit_test;

volatile int s_one = 1;

void one_passing_check()
{
    int const v = s_one;
    VARNO_CHECK_EQUAL(v, 1);
}

test_case& the_case()
{
    // Owned by the framework's registry, like every test unit.
    static test_case* const tc = new test_case("one_passing_check", &one_passing_check);
    return *tc;
}

// The monitor alone runs inside a test case, as the run loop would call it: the check in the body
// reports to the running case.
void unit_test_monitor_one_case(benchmark::State& state)
{
    test_case const& tc = the_case();
    bench::run_inside_test_case([&] {
        for (auto _ : state)
            benchmark::DoNotOptimize(unit_test_monitor.execute_and_translate(tc));
    });
}
BENCHMARK(unit_test_monitor_one_case);

void run_loop_one_case(benchmark::State& state)
{
    test_case const& tc = the_case();
    for (auto _ : state)
        framework::run(&tc);
}
BENCHMARK(run_loop_one_case);

} // namespace
