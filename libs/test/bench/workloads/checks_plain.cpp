// The same per-assertion workloads with no framework at all: the floor that a check's cost is
// compared with (one load, one comparison, one count of failures).
#include "bench_workload.hpp"

#include <cstdio>

namespace {
long s_failures = 0;
}

int main()
{
    long n = bench::repetitions("passing_int_equal");
    for (long i = 0; i < n; ++i) {
        int const v = bench::g_one;
        if (v != 1)
            ++s_failures;
    }
    n = bench::repetitions("passing_bool");
    for (long i = 0; i < n; ++i) {
        bool const b = bench::g_true;
        if (!b)
            ++s_failures;
    }
    std::printf("%ld failures\n", s_failures);
    return s_failures == 0 ? 0 : 1;
}
