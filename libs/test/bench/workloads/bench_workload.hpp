// What a workload program is asked to repeat, and the values its checks read: shared by the
// Varno.Test, GoogleTest, Catch2, doctest and plain-loop versions so that they do the same work.
#ifndef VARNO_BENCH_WORKLOAD_HPP
#define VARNO_BENCH_WORKLOAD_HPP

#include <cstdlib>
#include <cstring>

namespace bench {

// Read through a volatile so that no compiler can decide a check's outcome at compile time: every
// repetition loads the value and compares it, as a real check of a computed value would.
inline volatile int g_one = 1;
inline volatile bool g_true = true;

// BENCH_WORKLOAD names the workload to repeat and BENCH_N how often; every other workload of the
// program runs zero times. A run with BENCH_N=0 is the baseline that the driver subtracts, so
// start-up, registration and reporting cancel out and only the checks remain.
inline long repetitions(char const* workload)
{
    char const* const asked = std::getenv("BENCH_WORKLOAD");
    char const* const count = std::getenv("BENCH_N");
    if (asked == nullptr || count == nullptr || std::strcmp(asked, workload) != 0)
        return 0;
    return std::strtol(count, nullptr, 10);
}

} // namespace bench

#endif
