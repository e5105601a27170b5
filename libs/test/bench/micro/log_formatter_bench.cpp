// One log entry (start, one value, finish) through each log formatter, into a discarding stream:
// an informational entry, and an error entry, which names the running test case.
#include "null_stream.hpp"
#include "running_case.hpp"

#include <benchmark/benchmark.h>
#include <varno/test/output/compiler_log_formatter.hpp>
#include <varno/test/output/xml_log_formatter.hpp>
#include <varno/test/unit_test_log_formatter.hpp>

namespace {

using namespace varno::unit_test;

// Calls the formatter directly instead of going through the unit test log, so no log level filters
// the entry. For one formatter, only `let` differs between its two benchmarks.
template <typename Formatter>
void one_entry(benchmark::State& state, unit_test_log_formatter::log_entry_types let)
{
    bench::run_inside_test_case([&] {
        // Built once, outside the timing loop: construction is not measured, and any state the
        // formatter keeps carries over between iterations.
        Formatter formatter;
        log_entry_data entry;
        entry.m_file = "libs/test/bench/micro/log_formatter_bench.cpp";
        entry.m_line = 42;
        entry.m_level = log_all_errors;
        std::ostream& out = bench::null_stream();
        for (auto _ : state) {
            formatter.log_entry_start(out, entry, let);
            // The text has no markup characters or quotes, so the XML timings include no entity
            // replacement; xml_escape_bench.cpp covers that.
            formatter.log_entry_value(out, "check v == 1 failed [1 != 2]");
            formatter.log_entry_finish(out);
        }
    });
}

void compiler_log_info_entry(benchmark::State& state)
{
    one_entry<output::compiler_log_formatter>(state, unit_test_log_formatter::VARNO_UTL_ET_INFO);
}
// Registers during static initialization, before main runs the benchmarks.
BENCHMARK(compiler_log_info_entry);

void compiler_log_error_entry(benchmark::State& state)
{
    one_entry<output::compiler_log_formatter>(state, unit_test_log_formatter::VARNO_UTL_ET_ERROR);
}
BENCHMARK(compiler_log_error_entry);

void xml_log_info_entry(benchmark::State& state)
{
    one_entry<output::xml_log_formatter>(state, unit_test_log_formatter::VARNO_UTL_ET_INFO);
}
BENCHMARK(xml_log_info_entry);

// Same entry and text as xml_log_info_entry, so the gap between the two timings comes from the
// entry type alone.
void xml_log_error_entry(benchmark::State& state)
{
    one_entry<output::xml_log_formatter>(state, unit_test_log_formatter::VARNO_UTL_ET_ERROR);
}
BENCHMARK(xml_log_error_entry);

} // namespace
