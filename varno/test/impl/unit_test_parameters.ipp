// The runtime parameters: read once at start-up from the command line and the environment.
#ifndef VARNO_TEST_IMPL_UNIT_TEST_PARAMETERS_IPP
#define VARNO_TEST_IMPL_UNIT_TEST_PARAMETERS_IPP

#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/detail/runtime_parameter_table.hpp>
#include <varno/test/detail/section_runs.hpp>
#include <varno/test/utils/basic_cstring/compare.hpp>
#include <varno/test/utils/basic_cstring/io.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace varno {

char const* bad_lexical_cast::what() const noexcept
{
    return "bad lexical cast: source type value could not be interpreted as target";
}

bad_lexical_cast::~bad_lexical_cast() = default;

namespace unit_test {

namespace ut_detail {
// Kept with the parameters, which set it, so that the run loop reads it inline.
bool g_section_filter_given = false;
} // namespace ut_detail

namespace runtime_config {

namespace {

using ut_detail::parameter_kind;
using ut_detail::parameter_value;

// The value of a row that combines with others into the getters (see the end of this file).
enum class isolation { none, shared, fresh };
struct shard_choice {
    unsigned long index;
    unsigned long count;
    std::string status_file;
};

} // namespace

// The table of runtime parameters: one row each, in the order init reads them (which is also the
// order of --help). The columns:
//   getter    the runtime_config function that returns the value, kept in s_<getter>
//   type      the stored type, zero until init runs, so that an early getter sees false, 0 or ""
//   option    the command-line option
//   variable  the environment variable (null for a valueless option)
//   kind      how the text is checked before it is read (parameter_kind)
//   reader    type reader(parameter_value const&): the text as the stored value
//   values, default, help   what --help says
// A new parameter is one more row (and its getter declared in the public header); the storage,
// the getter, the reading, the warnings about bad input, --help and the tests that go through
// every parameter follow from it.
// clang-format off
#define VARNO_TEST_RUNTIME_PARAMETERS(ROW)                                                                     \
    ROW(no_result_code, bool, "--result_code", "VARNO_TEST_RESULT_CODE", flag, is_no,                         \
        "yes, no", "yes", "no: the program exits with 0 whatever the results")                                \
    ROW(save_pattern, bool, "--save_pattern", "VARNO_TEST_SAVE_PATTERN", flag, is_yes,                        \
        "yes, no", "no", "yes: output test streams record their pattern files instead of comparing")          \
    ROW(show_build_info, bool, "--build_info", "VARNO_TEST_BUILD_INFO", flag, is_yes,                         \
        "yes, no", "no", "yes: the log starts with the platform, compiler and library versions")              \
    ROW(show_progress, bool, "--show_progress", "VARNO_TEST_SHOW_PROGRESS", flag, is_yes,                     \
        "yes, no", "no", "yes: draws a progress bar")                                                         \
    ROW(catch_sys_errors, bool, "--catch_system_errors", "VARNO_TEST_CATCH_SYSTEM_ERRORS", flag, is_not_no,   \
        "yes, no", "yes", "no: fault signals end the program instead of failing the test case")               \
    ROW(test_to_run, const_string, "--run_test", "VARNO_TESTS_TO_RUN", text, run_test_or_bazel_filter,       \
        "suite/case paths, * wildcards, @label, ',' between paths", "all", "the test units to run")           \
    ROW(random_seed, int, "--random", "VARNO_TEST_RANDOM", seed, seed_of,                                     \
        "0, 1 or a seed", "0", "1: shuffled with a time-based seed; any other number is the seed")            \
    ROW(log_level, unit_test::log_level, "--log_level", "VARNO_TEST_LOG_LEVEL", names, log_level_named,       \
        "all, success, test_suite, message, warning, error, cpp_exception, system_error, fatal_error, nothing",\
        "error", "the lowest level the test log shows")                                                       \
    ROW(report_level, unit_test::report_level, "--report_level", "VARNO_TEST_REPORT_LEVEL", names,            \
        report_level_named, "confirm, short, detailed, no", "confirm", "how much the final report shows")     \
    ROW(report_format, output_format, "--report_format", "VARNO_TEST_REPORT_FORMAT", names, format_named,    \
        "HRF, CLF, XML", "HRF", "the report's format")                                                        \
    ROW(log_format, output_format, "--log_format", "VARNO_TEST_LOG_FORMAT", names, format_named,             \
        "HRF, CLF, XML", "HRF", "the log's format")                                                           \
    ROW(both_formats, output_format, "--output_format", "VARNO_TEST_OUTPUT_FORMAT", names, both_formats_named,  \
        "HRF, CLF, XML", "none", "sets the log's and the report's format at once")                            \
    ROW(color_output, output::colour_choice, "--color_output", "VARNO_TEST_COLOR_OUTPUT", flag, colour_of,   \
        "yes, no", "colour on a terminal only",                                                               \
        "yes colours the human-readable log and report even into a file or a pipe; no never colours")         \
    ROW(detect_memory_leak, long, "--detect_memory_leak", "VARNO_TEST_DETECT_MEMORY_LEAK", number,           \
        allocation_number, "an allocation number", "1", "accepted; no effect on this platform")               \
    ROW(log_file, std::string, "--log_file", "VARNO_TEST_LOG_FILE", text, as_text,                            \
        "a file name", "standard output", "the file the test log is written to")                              \
    ROW(report_file, std::string, "--report_file", "VARNO_TEST_REPORT_FILE", text, as_text,                   \
        "a file name", "standard error", "the file the final report is written to")                           \
    ROW(junit_file, std::string, "--junit_file", "VARNO_TEST_JUNIT_FILE", text, file_or_bazel_xml,            \
        "a file name", "none (XML_OUTPUT_FILE under Bazel)", "a JUnit XML report is also written to this file")\
    ROW(html_report, std::string, "--html_report", "VARNO_TEST_HTML_REPORT", text, as_text,                   \
        "a file name", "none", "a self-contained HTML page of the whole run is also written to this file")    \
    ROW(show_slowest, counter_t, "--show_slowest", "VARNO_TEST_SHOW_SLOWEST", checked, slowest_count,       \
        "a number of test cases", "0",                                                                        \
        "the plain report ends with that many of the slowest test cases and the run's wall time")             \
    ROW(reporters_asked, std::vector<std::string>, "--reporter", "VARNO_TEST_REPORTER", repeated,            \
        reporter_entries, "NAME or NAME:FILE, the option repeated or ';' between entries", "none",           \
        "adds an output: the reporter NAME writes to FILE, or to standard output (see --list_reporters)")     \
    ROW(shard, shard_choice, "--shard", "VARNO_TEST_SHARD", checked, shard_of,                                \
        "I/N, 0 <= I < N", "0/1 (TEST_SHARD_INDEX/TEST_TOTAL_SHARDS under Bazel)",                            \
        "runs the I-th of N shards: the selected test cases dealt round robin")                               \
    ROW(run_section, const_string, "--run_section", "VARNO_TEST_RUN_SECTION", text, section_filter,          \
        "section names, '/' between nested ones", "all",                                                      \
        "runs only the section paths under these sections, in every test case run")                           \
    ROW(isolation_asked, isolation, "--isolate", "VARNO_TEST_ISOLATE", names, isolation_of,                   \
        "no, yes, fresh", "no",                                                                               \
        "yes: test cases run in worker processes; a crash or an exit fails that case alone; fresh: a new "    \
        "process for every test case")                                                                        \
    ROW(jobs_asked, unsigned int, "--jobs", "VARNO_TEST_JOBS", checked, jobs_of,                              \
        "a number of at least 1, or auto", "1",                                                               \
        "how many test cases run at once, each in a worker process; auto: one per core")                      \
    ROW(abort_after, counter_t, "--abort_after", "VARNO_TEST_ABORT_AFTER", checked, failed_case_count,       \
        "a number of failed test cases", "0 (never)",                                                         \
        "the run stops after that many failed test cases; the cases not run are reported as skipped")         \
    ROW(repeat, counter_t, "--repeat", "VARNO_TEST_REPEAT", checked, repeat_count,                            \
        "a number of runs", "1",                                                                              \
        "the selection runs that many times, in the same order; the report ends with the results that differed")\
    ROW(until_failure, bool, "--until_failure", "VARNO_TEST_UNTIL_FAILURE", flag, is_yes,                    \
        "yes, no", "no", "yes: the selection runs again until a run fails (at most --repeat times, when given)")\
    ROW(break_on_failure, bool, "--break_on_failure", "VARNO_TEST_BREAK_ON_FAILURE", flag, is_yes,           \
        "yes, no", "no", "yes: a failed check stops the program in the debugger that traces it (SIGTRAP)")   \
    ROW(list_content, content_listing, "--list_content", nullptr, optional_name, listing_of,                  \
        "HRF, json", "HRF",                                                                                   \
        "prints the test tree and exits: HRF one unit a line, json one JSON document for IDE test adapters")  \
    ROW(list_reporters, bool, "--list_reporters", nullptr, valueless, is_present,                             \
        "", "", "prints the reporters that --reporter takes, each with what it writes, and exits")           \
    ROW(help, bool, "--help", nullptr, valueless, is_present,                                                 \
        "", "", "prints this text and exits")                                                                 \
    ROW(short_help, bool, "-h", nullptr, valueless, is_present,                                               \
        "", "", "the same as --help")                                                                         \
    ROW(version, bool, "--version", nullptr, valueless, is_present,                                           \
        "", "", "prints the library's version and exits")
// clang-format on

namespace {

// The storage: one variable per row.
#define VARNO_TEST_PARAMETER_STORAGE(getter, type, ...) type s_##getter;
VARNO_TEST_RUNTIME_PARAMETERS(VARNO_TEST_PARAMETER_STORAGE)
#undef VARNO_TEST_PARAMETER_STORAGE

void warn(std::string const& text)
{
    std::cerr << "Varno.Test warning: " << text << std::endl;
}

std::string as_string(const_string s)
{
    return std::string(s.begin(), s.size());
}

// A value as a warning shows it: bytes that are not printable ASCII as \xHH, and no more than
// a line's worth of it.
std::string shown(std::string const& text)
{
    constexpr std::size_t LIMIT = 60;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < LIMIT; ++i) {
        unsigned char const c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    if (text.size() > LIMIT)
        out += "...";
    return out;
}

} // namespace
} // namespace runtime_config

namespace ut_detail {

// A parameter's text and where it came from, for the warnings.
struct parameter_value {
    const_string text;
    // A repeated option's later occurrences on the command line, in their order.
    std::vector<const_string> more;
    bool found = false;
    std::string source; // "--option=text" or "VARIABLE=text"
};

} // namespace ut_detail

namespace runtime_config {
namespace {

using ut_detail::parameter_row;

// The value of one parameter: the first "--option=value" argument (removed from argv), else the
// environment variable. An empty value on the command line still counts as given. A valueless
// option (or one whose value is optional: its first argument) is found anywhere in argv and stays
// there, for the program that answers it.
parameter_value retrieve_framework_parameter(parameter_row const& row, int* argc, char** argv)
{
    parameter_value v;
    const_string const cla_name(row.option);
    // "--option=value": the value after the '='.
    auto value_given = [&cla_name, &v](const_string arg) {
        if (arg.size() <= cla_name.size() || arg[cla_name.size()] != '=' ||
            const_string(arg.begin(), cla_name.size()) != cla_name)
            return false;
        v.text = const_string(arg.begin() + cla_name.size() + 1, arg.end());
        v.found = true;
        v.source = as_string(cla_name) + "=" + shown(as_string(v.text));
        return true;
    };
    if (row.kind == parameter_kind::valueless || row.kind == parameter_kind::optional_name) {
        for (int i = 1; argc && i < *argc && !v.found; ++i) {
            if (std::strcmp(argv[i], row.option) == 0)
                v.found = true;
            else if (row.kind == parameter_kind::optional_name)
                value_given(const_string(argv[i]));
        }
        return v;
    }
    if (argc) {
        for (int i = 1; i < *argc; ++i) {
            if (!v.found) {
                if (!value_given(const_string(argv[i])))
                    continue;
            } else {
                // Only a repeated option gets here with a value: a later occurrence, kept after
                // the first.
                parameter_value const first = v;
                if (!value_given(const_string(argv[i])))
                    continue;
                const_string const later = v.text;
                v = first;
                v.more.push_back(later);
            }
            // Moves the terminating null entry down too.
            for (int j = i; j < *argc; ++j)
                argv[j] = argv[j + 1];
            --*argc;
            // A repeated option takes every occurrence; any other its first.
            if (row.kind != parameter_kind::repeated)
                return v;
            --i;
        }
        if (v.found)
            return v;
    }

    if (char const* env = std::getenv(row.variable)) {
        v.text = const_string(env);
        v.found = true;
        v.source = std::string(row.variable) + "=" + shown(env);
    }
    return v;
}

// Plain multiply-and-add over the characters, no digit check. Unsigned arithmetic wraps where a
// signed one would overflow, so an overlong text still gives a defined value.
long interpret_long(const_string from)
{
    bool const negative = first_char(from) == '-';
    if (negative)
        from.trim_left(1);

    unsigned long res = 0;
    for (char c : from)
        res = res * 10 + static_cast<unsigned long>(static_cast<long>(c) - '0');

    if (negative)
        res = 0 - res;
    // Two's complement conversion of the wrapped value, well-defined for every unsigned value.
    return res <= static_cast<unsigned long>(LONG_MAX) ? static_cast<long>(res)
                                                       : -static_cast<long>(~res) - 1;
}

// A whole-text conversion: no leading white space skipped, nothing left over.
bool read_unsigned(const_string from, unsigned int& value)
{
    std::istringstream is(as_string(from));
    is.unsetf(std::ios::skipws);
    value = 0;
    return (is >> value) && is.get() == std::char_traits<char>::eof();
}

bool is_decimal_integer(const_string text)
{
    if (first_char(text) == '-')
        text.trim_left(1);
    if (text.is_empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool is_listed(char const* names, const_string text)
{
    std::string const list(names);
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t const comma = list.find(", ", at);
        std::string const name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (name.size() == text.size() &&
            ut_detail::case_ins<char const>::compare(name.data(), text.begin(), name.size()) == 0)
            return true;
        if (comma == std::string::npos)
            break;
        at = comma + 2;
    }
    return false;
}

// Says what is wrong with a value given for `row`; the row's reader still reads it.
void check_value(parameter_row const& row, parameter_value const& v)
{
    if (!v.found || v.text.is_empty())
        return;
    switch (row.kind) {
    case parameter_kind::flag:
        if (v.text != "yes" && v.text != "no")
            warn(v.source + ": a flag is yes or no, in lower case; the default (" + row.default_text +
                 ") applies");
        break;
    case parameter_kind::names:
        if (!is_listed(row.values, v.text))
            warn(v.source + ": not one of " + row.values + "; the default (" + row.default_text +
                 ") applies");
        break;
    case parameter_kind::number:
        if (!is_decimal_integer(v.text))
            warn(v.source + ": not a decimal integer");
        break;
    case parameter_kind::seed: {
        unsigned int seed = 0;
        if (!read_unsigned(v.text, seed))
            warn(v.source + ": could not be read as an unsigned decimal number");
        break;
    }
    case parameter_kind::text:
    case parameter_kind::repeated:
    case parameter_kind::checked:
    case parameter_kind::valueless:
    case parameter_kind::optional_name:
        break;
    }
}

// The readers of the table's rows.

bool is_yes(parameter_value const& v)
{
    return v.text == "yes";
}

bool is_no(parameter_value const& v)
{
    return v.text == "no";
}

bool is_not_no(parameter_value const& v)
{
    return v.text != "no";
}

bool is_present(parameter_value const& v)
{
    return v.found;
}

// "--list_content" alone, or with the name of a format. Another name ends the program rather than
// giving its reader a listing in a format that it does not expect.
content_listing listing_of(parameter_value const& v)
{
    if (!v.found)
        return content_listing::none;
    if (v.text.is_empty() || is_listed("HRF", v.text))
        return content_listing::plain;
    if (is_listed("json", v.text))
        return content_listing::json;
    throw std::logic_error(v.source + ": not one of HRF, json; nothing is listed");
}

std::string as_text(parameter_value const& v)
{
    return as_string(v.text);
}

// The entries of a repeated option: every occurrence, each split at ';', empty entries left out.
std::vector<std::string> reporter_entries(parameter_value const& v)
{
    std::vector<std::string> entries;
    std::vector<const_string> texts{v.text};
    texts.insert(texts.end(), v.more.begin(), v.more.end());
    for (const_string const text : texts) {
        std::string const all = as_string(text);
        std::string::size_type at = 0;
        while (at <= all.size()) {
            std::string::size_type const semicolon = std::min(all.find(';', at), all.size());
            if (semicolon > at)
                entries.push_back(all.substr(at, semicolon - at));
            at = semicolon + 1;
        }
    }
    return entries;
}

// What `bazel test --test_filter=` asks for, unless the run-test parameter is given.
const_string run_test_or_bazel_filter(parameter_value const& v)
{
    return v.found ? v.text : const_string(std::getenv("TESTBRIDGE_TEST_ONLY"));
}

// The JUnit file defaults to the one Bazel collects.
std::string file_or_bazel_xml(parameter_value const& v)
{
    if (!v.text.is_empty())
        return as_string(v.text);
    char const* bazel_xml = std::getenv("XML_OUTPUT_FILE");
    return bazel_xml ? bazel_xml : "";
}

// Empty gives 0; otherwise a whole unsigned decimal number, returned by the getter as a signed int.
int seed_of(parameter_value const& v)
{
    if (v.text.is_empty())
        return 0;
    unsigned int seed = 0;
    if (!read_unsigned(v.text, seed))
        throw bad_lexical_cast();
    return static_cast<int>(seed);
}

// A name a parameter's value may give, in any case, and what it stands for.
template <typename Value> struct named_value {
    const_string name;
    Value value;
};

// The value of the entry named `text` (ASCII letters compare without case), else `unknown`.
template <typename Value, std::size_t N>
Value value_named(const_string text, named_value<Value> const (&table)[N], Value unknown)
{
    for (named_value<Value> const& entry : table)
        if (entry.name.size() == text.size() &&
            ut_detail::case_ins<char const>::compare(entry.name.begin(), text.begin(), text.size()) == 0)
            return entry.value;
    return unknown;
}

unit_test::log_level log_level_named(parameter_value const& v)
{
    static named_value<unit_test::log_level> const names[] = {
        {"all", log_successful_tests},   {"success", log_successful_tests},
        {"test_suite", log_test_suites}, {"message", log_messages},
        {"warning", log_warnings},       {"error", log_all_errors},
        {"cpp_exception", log_cpp_exception_errors}, {"system_error", log_system_errors},
        {"fatal_error", log_fatal_errors}, {"nothing", log_nothing}};
    return value_named(v.text, names, invalid_log_level);
}

unit_test::report_level report_level_named(parameter_value const& v)
{
    static named_value<unit_test::report_level> const names[] = {
        {"confirm", CONFIRMATION_REPORT}, {"short", SHORT_REPORT}, {"detailed", DETAILED_REPORT}, {"no", NO_REPORT}};
    return value_named(v.text, names, INV_REPORT_LEVEL);
}

output_format format_named(parameter_value const& v)
{
    static named_value<output_format> const names[] = {{"HRF", CLF}, {"CLF", CLF}, {"XML", XML}};
    return value_named(v.text, names, CLF);
}

// The output format, when given, overrides what the log's and the report's formats gave.
output_format both_formats_named(parameter_value const& v)
{
    if (v.text.is_empty())
        return CLF;
    s_report_format = format_named(v);
    s_log_format = s_report_format;
    return s_report_format;
}

output::colour_choice colour_of(parameter_value const& v)
{
    return v.text == "yes"  ? output::colour_choice::always
           : v.text == "no" ? output::colour_choice::never
                            : output::colour_choice::automatic;
}

long allocation_number(parameter_value const& v)
{
    return v.text.is_empty() ? 1L : interpret_long(v.text);
}

// A count, read whole: a text that is not one (a sign, a letter, more digits than any run
// needs) warns that the default applies and gives 0, rather than as many as its characters add
// up to. `what` names the count in the warning.
counter_t whole_count(parameter_value const& v, char const* what, char const* default_text)
{
    if (v.text.is_empty())
        return 0;
    std::string const text = as_string(v.text);
    if (text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos)
        return std::stoul(text);
    warn(v.source + ": not " + what + "; the default (" + default_text + ") applies");
    return 0;
}

counter_t slowest_count(parameter_value const& v)
{
    return whole_count(v, "a number of test cases", "0");
}

counter_t failed_case_count(parameter_value const& v)
{
    return whole_count(v, "a number of failed test cases", "0");
}

counter_t repeat_count(parameter_value const& v)
{
    return whole_count(v, "a number of runs", "1");
}

// The run loop reads ut_detail::g_section_filter_given inline, for every test case.
const_string section_filter(parameter_value const& v)
{
    ut_detail::g_section_filter_given = !v.text.is_empty();
    return v.text;
}

isolation isolation_of(parameter_value const& v)
{
    return is_listed("fresh", v.text) ? isolation::fresh
           : is_listed("yes", v.text) ? isolation::shared
                                      : isolation::none;
}

// The processors this process may run on.
unsigned int usable_cores()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return static_cast<unsigned int>(CPU_COUNT(&cpus));
    long const online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned int>(online) : 1;
}

// More jobs than this many per core only wait for each other, and each costs a worker process.
constexpr unsigned int JOBS_PER_CORE = 4;

// A number of jobs of at least 1, or "auto" for as many as this process may run on at once;
// at most JOBS_PER_CORE per core. Digits only, fewer than ten of them: a sign, or a number beyond
// any count of processes, would otherwise wrap around to billions of workers.
unsigned int jobs_of(parameter_value const& v)
{
    if (v.text.is_empty())
        return 1;
    unsigned int const cores = usable_cores();
    if (v.text == "auto")
        return cores;
    std::string const text = as_string(v.text);
    std::size_t const first_digit = text.find_first_not_of('0');
    if (text.find_first_not_of("0123456789") != std::string::npos || first_digit == std::string::npos ||
        text.size() - first_digit > 9) {
        warn(v.source + ": not a number of at least 1, nor auto; the default (1) applies");
        return 1;
    }
    unsigned int const most = cores * JOBS_PER_CORE;
    std::string const digits = text.substr(first_digit);
    if (std::stoul(digits) > most) {
        warn(v.source + ": more than " + std::to_string(JOBS_PER_CORE) + " jobs for each of the " +
             std::to_string(cores) + " cores this program may use; " + std::to_string(most) + " jobs run");
        return most;
    }
    return static_cast<unsigned int>(std::stoul(digits));
}

unsigned long read_shard_number(std::string const& text, std::string const& source)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::logic_error(source + ": the shard must be written I/N, with 0 <= I < N");
    return std::stoul(text);
}

shard_choice shard_of(parameter_value const& v)
{
    shard_choice shard{0, 1, std::string()};
    std::string index, count, source;
    if (v.found && !v.text.is_empty()) {
        std::string const text = as_string(v.text);
        std::size_t const slash = text.find('/');
        if (slash == std::string::npos)
            throw std::logic_error(v.source + ": the shard must be written I/N, with 0 <= I < N");
        index = text.substr(0, slash);
        count = text.substr(slash + 1);
        source = v.source;
    } else if (char const* total = std::getenv("TEST_TOTAL_SHARDS")) {
        // Bazel deals the shards out by these; the status file says that the program heard them.
        char const* given = std::getenv("TEST_SHARD_INDEX");
        index = given ? given : "";
        count = total;
        source = "TEST_SHARD_INDEX=" + index + ", TEST_TOTAL_SHARDS=" + count;
        if (char const* status = std::getenv("TEST_SHARD_STATUS_FILE"))
            shard.status_file = status;
    } else {
        return shard;
    }
    shard.index = read_shard_number(index, source);
    shard.count = read_shard_number(count, source);
    if (shard.count == 0 || shard.index >= shard.count)
        throw std::logic_error(source + ": the shard must be written I/N, with 0 <= I < N");
    return shard;
}

// The rows themselves, each reading its text into its storage.
#define VARNO_TEST_PARAMETER_ROW(getter, type, option, variable, kind, reader, values, default_text, help)   \
    {option, variable, parameter_kind::kind, values, default_text, help, [](parameter_value const& v) {      \
         s_##getter = reader(v);                                                                             \
     }},
parameter_row const s_parameters[] = {VARNO_TEST_RUNTIME_PARAMETERS(VARNO_TEST_PARAMETER_ROW)};
#undef VARNO_TEST_PARAMETER_ROW

// The number of single-character edits (insertion, deletion, substitution, swap of neighbours)
// between two short names.
std::size_t edit_distance(std::string const& a, std::string const& b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t const cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// "--Log-Level" as "log_level": the spelling mistakes that do not change what was meant.
std::string plain_name(std::string const& option)
{
    std::size_t at = option.find_first_not_of('-');
    std::string name = at == std::string::npos ? std::string() : option.substr(at);
    for (char& c : name)
        c = c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Looks at the arguments that are left for anything meant for us and not understood: an
// option misspelt, one given with its value in the next argument, one given twice. Each gets a
// warning; the argument itself stays for the test program, as without the check.
void check_remaining_arguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string const arg(shown(argv[i]));
        if (arg.size() < 2 || arg[0] != '-')
            continue;
        std::size_t const eq = arg.find('=');
        std::string const option = arg.substr(0, eq);
        bool const valueless =
            std::any_of(std::begin(s_parameters), std::end(s_parameters), [&](parameter_row const& r) {
                return (r.kind == parameter_kind::valueless || r.kind == parameter_kind::optional_name) &&
                       option == r.option;
            });
        if (valueless)
            continue;
        // What follows a bare "--" is the program's own, by the usual convention.
        if (arg == "--")
            break;
        std::string const name = plain_name(option);
        parameter_row const* exact = nullptr;
        parameter_row const* close = nullptr;
        for (parameter_row const& r : s_parameters) {
            if (r.kind == parameter_kind::valueless || r.kind == parameter_kind::optional_name)
                continue;
            if (option == r.option)
                exact = &r;
            else if (!close && name.size() >= 4 &&
                     (name == plain_name(r.option) || edit_distance(name, plain_name(r.option)) <= 2))
                close = &r;
        }
        if (exact && eq != std::string::npos) {
            warn(arg + " is ignored: " + exact->option + " was given before");
        } else if (exact) {
            std::string next = i + 1 < argc ? std::string(" and \"") + shown(argv[i + 1]) + "\" are" : " is";
            warn(std::string(exact->option) + " takes its value in the same argument (" + exact->option +
                 "=VALUE); \"" + arg + "\"" + next + " passed on to the test program");
        } else if (close) {
            warn(arg + " is not a runtime parameter; did you mean " + close->option +
                 "? It is passed on to the test program");
        } else if (arg.compare(0, 2, "--") == 0) {
            warn(arg + " is not a runtime parameter (--help lists them); it is passed on to the test program");
        }
    }
}

template <typename T> void describe(std::ostream& os, T const& value)
{
    if constexpr (std::is_enum<T>::value)
        os << static_cast<long long>(value);
    else
        os << value;
}

void describe(std::ostream& os, std::vector<std::string> const& entries)
{
    for (std::string const& e : entries)
        os << e << ';';
}

void describe(std::ostream& os, shard_choice const& shard)
{
    os << shard.index << '/' << shard.count << ' ' << shard.status_file;
}

} // namespace

void init(int* argc, char** argv)
{
    // Each value is checked as it is read, so the warnings come in the table's order and a seed
    // that cannot be read is named before init gives up on it.
    for (parameter_row const& row : s_parameters) {
        parameter_value const v = retrieve_framework_parameter(row, argc, argv);
        check_value(row, v);
        row.read(v);
    }
    if (argc)
        check_remaining_arguments(*argc, argv);
}

void print_help(std::ostream& os)
{
    os << "Runtime parameters of a Varno.Test program. Give each as --name=value in one argument, or in\n"
          "its environment variable; the command line wins.\n\n";
    for (parameter_row const& r : s_parameters) {
        if (r.kind == parameter_kind::valueless) {
            os << "  " << r.option << "\n"
               << "      " << r.help << "\n";
        } else if (r.kind == parameter_kind::optional_name) {
            os << "  " << r.option << "[=VALUE]\n"
               << "      " << r.help << "\n"
               << "      values: " << r.values << "; without a value: " << r.default_text << "\n";
        } else {
            os << "  " << r.option << "=VALUE    (" << r.variable << ")\n"
               << "      " << r.help << "\n"
               << "      values: " << r.values << "; default: " << r.default_text << "\n";
        }
    }
}

// The getters: one per row, returning its stored value (a view or a reference for texts).
template <typename T>
using getter_result =
    std::conditional_t<std::is_class<T>::value && !std::is_same<T, const_string>::value, T const&, T>;
#define VARNO_TEST_PARAMETER_GETTER(getter, type, ...)                                                       \
    getter_result<type> getter()                                                                             \
    {                                                                                                        \
        return s_##getter;                                                                                   \
    }
VARNO_TEST_RUNTIME_PARAMETERS(VARNO_TEST_PARAMETER_GETTER)
#undef VARNO_TEST_PARAMETER_GETTER

// The getters that combine rows, or that never say 0 for a count of at least one.
bool isolate()
{
    return isolation_asked() != isolation::none || jobs_asked() > 1;
}
bool isolate_each_case()
{
    return isolation_asked() == isolation::fresh;
}
unsigned int jobs()
{
    return jobs_asked() == 0 ? 1 : jobs_asked();
}
unsigned long shard_index()
{
    return shard().index;
}
unsigned long shard_count()
{
    return shard().count == 0 ? 1 : shard().count;
}
std::string const& shard_status_file()
{
    return shard().status_file;
}

} // namespace runtime_config

namespace ut_detail {

parameter_rows runtime_parameter_rows()
{
    return {runtime_config::s_parameters,
            sizeof runtime_config::s_parameters / sizeof runtime_config::s_parameters[0]};
}

std::string shown_parameter_text(std::string const& text)
{
    return runtime_config::shown(text);
}

void describe_parameter_values(std::ostream& os)
{
#define VARNO_TEST_PARAMETER_DESCRIPTION(getter, type, option, ...)                                          \
    os << option << ' ';                                                                                     \
    runtime_config::describe(os, runtime_config::s_##getter);                                                \
    os << '\n';
    VARNO_TEST_RUNTIME_PARAMETERS(VARNO_TEST_PARAMETER_DESCRIPTION)
#undef VARNO_TEST_PARAMETER_DESCRIPTION
}

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#undef VARNO_TEST_RUNTIME_PARAMETERS

#endif
