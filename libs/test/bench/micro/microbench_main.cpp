// The microbenchmark program: sets the framework up as a test program would (runtime parameters,
// the library's own observers, log and report to a discarding stream), then runs the benchmarks.
#include "null_stream.hpp"
#include "running_case.hpp"

#include <benchmark/benchmark.h>
#include <varno/test/framework.hpp>
#include <varno/test/results_reporter.hpp>
#include <varno/test/unit_test_log.hpp>
#include <varno/test/unit_test_suite.hpp>

#include <functional>

using namespace varno::unit_test;

namespace bench {

std::ostream& null_stream()
{
    static null_buffer buffer;
    static std::ostream stream(&buffer);
    return stream;
}

namespace {
std::function<void()> const* s_body = nullptr;

void call_body()
{
    (*s_body)();
}
} // namespace

void run_inside_test_case(std::function<void()> const& body)
{
    // One case serves every benchmark: registering a unit per call would grow the registry.
    static test_case* const runner = new test_case("microbenchmark", &call_body);
    s_body = &body;
    framework::run(runner);
    s_body = nullptr;
}

} // namespace bench

test_suite* init_unit_test_suite(int, char*[])
{
    return new test_suite("microbenchmarks");
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // What Google Benchmark did not take are the framework's own parameters (--log_level=...).
    framework::init(argc, argv);
    unit_test_log.set_stream(bench::null_stream());
    results_reporter::set_stream(bench::null_stream());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
