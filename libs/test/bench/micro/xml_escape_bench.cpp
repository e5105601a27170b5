// XML escaping of a long text, as the XML log and report write every message: mostly plain
// text, with the characters that need entities and a few that XML cannot carry.
#include "null_stream.hpp"

#include <benchmark/benchmark.h>
#include <varno/test/utils/xml_printer.hpp>

#include <string>

namespace {

using namespace varno::unit_test;

std::string long_text(std::size_t size)
{
    std::string const piece = "check a < b && c > \"d\" failed ['x' != 'y'] \x01 caf\xc3\xa9\n";
    std::string text;
    while (text.size() < size)
        text += piece;
    text.resize(size);
    return text;
}

void xml_escape_long_text(benchmark::State& state)
{
    std::string const text = long_text(static_cast<std::size_t>(state.range(0)));
    std::ostream& out = bench::null_stream();
    for (auto _ : state)
        print_escaped(out, const_string(text.data(), text.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(xml_escape_long_text)->Arg(64 * 1024);

// Plain text only: the common case, where nothing needs an entity.
void xml_escape_plain_text(benchmark::State& state)
{
    std::string const text(static_cast<std::size_t>(state.range(0)), 'a');
    std::ostream& out = bench::null_stream();
    for (auto _ : state)
        print_escaped(out, const_string(text.data(), text.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(xml_escape_plain_text)->Arg(64 * 1024);

} // namespace
