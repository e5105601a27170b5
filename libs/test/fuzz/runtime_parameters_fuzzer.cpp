// Fuzz target of the runtime parameters: an argument vector and an environment built from the
// input go through runtime_config::init, which may reject its input only in the documented ways
// (bad_lexical_cast for a value of the wrong type, std::logic_error for a malformed shard), compact
// argv correctly (what is left keeps its order and ends with a null entry), and leave every
// getter with a value of its range.
//
// Input: entries separated by NUL bytes. An entry starting with '$' sets an environment
// variable: the byte after '$' picks one of the library's variables, the rest is the value.
// Any other entry is a command-line argument.
#include <varno/test/detail/runtime_parameter_table.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/utils/basic_cstring/basic_cstring.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc = varno::unit_test::runtime_config;

namespace {

// Every parameter's variable, from the table of parameters, and Bazel's shard variables.
std::vector<std::string> all_variables()
{
    std::vector<std::string> names;
    for (varno::unit_test::ut_detail::parameter_row const& row :
         varno::unit_test::ut_detail::runtime_parameter_rows())
        if (row.variable)
            names.push_back(row.variable);
    names.push_back("TEST_TOTAL_SHARDS");
    names.push_back("TEST_SHARD_INDEX");
    return names;
}
std::vector<std::string> const s_variables = all_variables();
std::size_t const s_variable_count = s_variables.size();

[[noreturn]] void fail(char const* why)
{
    std::fprintf(stderr, "runtime parameters: %s\n", why);
    std::abort();
}

bool views_into(varno::unit_test::const_string view, char const* text, std::size_t length)
{
    return view.begin() >= text && view.end() <= text + length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::vector<std::string> arguments{"fuzz_runtime_parameters"};
    std::vector<std::string> values(s_variable_count);
    std::vector<bool> is_set(s_variable_count, false);

    std::string const input(reinterpret_cast<char const*>(data), size);
    for (std::size_t begin = 0; begin <= input.size();) {
        std::size_t end = input.find('\0', begin);
        if (end == std::string::npos)
            end = input.size();
        std::string const entry = input.substr(begin, end - begin);
        if (!entry.empty() && entry[0] == '$') {
            if (entry.size() >= 2) {
                std::size_t const which = static_cast<unsigned char>(entry[1]) % s_variable_count;
                values[which] = entry.substr(2);
                is_set[which] = true;
            }
        } else if (begin < input.size()) {
            arguments.push_back(entry);
        }
        begin = end + 1;
    }

    for (std::size_t i = 0; i < s_variable_count; ++i) {
        if (is_set[i])
            setenv(s_variables[i].c_str(), values[i].c_str(), 1);
        else
            unsetenv(s_variables[i].c_str());
    }

    // init works on a copy: the argument texts stay where they are, only the vector changes.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    std::vector<char*> const original = argv;
    int argc = static_cast<int>(arguments.size());

    bool converted = true;
    try {
        rc::init(&argc, argv.data());
    } catch (varno::bad_lexical_cast const&) {
        converted = false;
    } catch (std::logic_error const&) {
        // A shard not written I/N with 0 <= I < N; anything else thrown is a fault and crashes.
        converted = false;
    }

    if (argc < 1 || argc > static_cast<int>(arguments.size()))
        fail("argc out of range");
    if (argv[argc] != nullptr)
        fail("argv does not end with a null entry");
    if (argv[0] != original[0])
        fail("argv[0] was touched");
    // What is left is a subsequence of the original arguments, in their order.
    std::size_t next = 1;
    for (int i = 1; i < argc; ++i) {
        while (next < arguments.size() && original[next] != argv[i])
            ++next;
        if (next == arguments.size())
            fail("argv holds an argument out of order or twice");
        ++next;
    }

    if (converted) {
        int const level = rc::log_level();
        if (level < -1 || level > 8)
            fail("log level out of range");
        int const report = rc::report_level();
        if (report < 0 || report > 4)
            fail("report level out of range");
        if (rc::log_format() != varno::unit_test::CLF && rc::log_format() != varno::unit_test::XML)
            fail("log format out of range");
        if (rc::report_format() != varno::unit_test::CLF && rc::report_format() != varno::unit_test::XML)
            fail("report format out of range");
        (void)rc::random_seed();
        (void)rc::detect_memory_leak();

        // The run-test value views the text it was found in: an argument or the variable.
        varno::unit_test::const_string const tests = rc::test_to_run();
        if (!tests.is_empty()) {
            bool found = false;
            for (std::string const& argument : arguments)
                found = found || views_into(tests, argument.data(), argument.size());
            char const* env = std::getenv("VARNO_TESTS_TO_RUN");
            found = found || (env && views_into(tests, env, std::string(env).size()));
            if (!found)
                fail("the run-test value views text that is not an argument or the variable");
        }
    }

    for (std::string const& variable : s_variables)
        unsetenv(variable.c_str());
    return 0;
}
