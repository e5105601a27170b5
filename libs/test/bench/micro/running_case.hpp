// Runs a microbenchmark's timing loop inside a running test case, for the hot paths that only
// make sense there (a check reports to the current test case, an error entry names it).
#ifndef VARNO_BENCH_RUNNING_CASE_HPP
#define VARNO_BENCH_RUNNING_CASE_HPP

#include <functional>

namespace bench {

// Calls `body` once from inside a test case run by the framework's run loop with the library's
// own observers. The run's own cost falls outside the caller's timing loop.
void run_inside_test_case(std::function<void()> const& body);

} // namespace bench

#endif
