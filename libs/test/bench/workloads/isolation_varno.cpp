// Workloads of the isolated and parallel runs, one program each (chosen at compile time):
//   BENCH_ISOLATION_CPU      120 test cases of about 50 ms of CPU work each
//   otherwise                trivial test cases, one passing check each, as many as the
//                            environment variable BENCH_ISOLATION_CASES says (1,000 if unset)
// The tree is built by hand, so that its size is the run's choice and the cases are alike.
#include <varno/test/unit_test.hpp>

#include <ctime>
#include <cstdlib>
#include <string>

using namespace varno::unit_test;

namespace {

#ifdef BENCH_ISOLATION_CPU
// Volatile, so that the spin is really done and nothing is proven about it.
unsigned long volatile s_sink = 0;

void spends_50_ms_of_cpu()
{
    std::clock_t const end = std::clock() + CLOCKS_PER_SEC / 20;
    unsigned long n = 0;
    while (std::clock() < end)
        for (int i = 0; i < 1000; ++i)
            n = n * 31 + static_cast<unsigned long>(i);
    s_sink = n;
    VARNO_CHECK(true);
}
#else
int volatile s_one = 1;

void trivial()
{
    VARNO_CHECK(s_one == 1);
}
#endif

} // namespace

test_suite* init_unit_test_suite(int, char*[])
{
    test_suite* suite = VARNO_TEST_SUITE("isolation");
#ifdef BENCH_ISOLATION_CPU
    unsigned const count = 120;
    callback0<> const body(&spends_50_ms_of_cpu);
#else
    char const* wanted = std::getenv("BENCH_ISOLATION_CASES");
    unsigned const count = wanted != nullptr ? static_cast<unsigned>(std::strtoul(wanted, nullptr, 10)) : 1000;
    callback0<> const body(&trivial);
#endif
    for (unsigned i = 0; i < count; ++i)
        suite->add(new test_case("case_" + std::to_string(i), body), 0, 0);
    return suite;
}
