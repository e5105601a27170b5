// The runtime parameters: read once at start-up from the command line and the environment.
#ifndef VARNO_TEST_IMPL_UNIT_TEST_PARAMETERS_IPP
#define VARNO_TEST_IMPL_UNIT_TEST_PARAMETERS_IPP

#include <varno/test/detail/unit_test_parameters.hpp>
#include <varno/test/detail/section_runs.hpp>
#include <varno/test/utils/basic_cstring/compare.hpp>
#include <varno/test/utils/fixed_mapping.hpp>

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

// Each parameter is known by the name of its environment variable.
literal_string const NO_RESULT_CODE = "VARNO_TEST_RESULT_CODE";
literal_string const SAVE_TEST_PATTERN = "VARNO_TEST_SAVE_PATTERN";
literal_string const BUILD_INFO = "VARNO_TEST_BUILD_INFO";
literal_string const SHOW_PROGRESS = "VARNO_TEST_SHOW_PROGRESS";
literal_string const CATCH_SYS_ERRORS = "VARNO_TEST_CATCH_SYSTEM_ERRORS";
literal_string const TESTS_TO_RUN = "VARNO_TESTS_TO_RUN";
literal_string const RANDOM_SEED = "VARNO_TEST_RANDOM";
literal_string const LOG_LEVEL = "VARNO_TEST_LOG_LEVEL";
literal_string const REPORT_LEVEL = "VARNO_TEST_REPORT_LEVEL";
literal_string const REPORT_FORMAT = "VARNO_TEST_REPORT_FORMAT";
literal_string const LOG_FORMAT = "VARNO_TEST_LOG_FORMAT";
literal_string const OUTPUT_FORMAT = "VARNO_TEST_OUTPUT_FORMAT";
literal_string const DETECT_MEM_LEAK = "VARNO_TEST_DETECT_MEMORY_LEAK";
literal_string const COLOR_OUTPUT = "VARNO_TEST_COLOR_OUTPUT";
literal_string const LOG_FILE = "VARNO_TEST_LOG_FILE";
literal_string const REPORT_FILE = "VARNO_TEST_REPORT_FILE";
literal_string const JUNIT_FILE = "VARNO_TEST_JUNIT_FILE";
literal_string const HTML_REPORT = "VARNO_TEST_HTML_REPORT";
literal_string const SHOW_SLOWEST = "VARNO_TEST_SHOW_SLOWEST";
literal_string const SHARD = "VARNO_TEST_SHARD";
literal_string const RUN_SECTION = "VARNO_TEST_RUN_SECTION";
literal_string const ISOLATE = "VARNO_TEST_ISOLATE";
literal_string const JOBS = "VARNO_TEST_JOBS";

// How a parameter's text is checked; what it means is decided where it is stored.
enum class value_kind {
    flag,   // "yes" or "no"
    names,  // one of the names listed in `values`, in any case
    number, // a decimal integer
    seed,   // an unsigned decimal number
    text    // anything
};

// One row per runtime parameter, in the order init reads them. --help and the check of
// misspelt arguments read this table alone, so a new parameter is one more row here.
struct parameter_entry {
    literal_string const* name; // the environment variable
    char const* option;         // the command-line option
    value_kind kind;
    char const* values; // for names: the accepted names, ", " apart; else how to write it
    char const* default_text;
    char const* meaning;
};

parameter_entry const s_parameters[] = {
    {&NO_RESULT_CODE, "--result_code", value_kind::flag, "yes, no", "yes",
     "no: the program exits with 0 whatever the results"},
    {&SAVE_TEST_PATTERN, "--save_pattern", value_kind::flag, "yes, no", "no",
     "yes: output test streams record their pattern files instead of comparing"},
    {&BUILD_INFO, "--build_info", value_kind::flag, "yes, no", "no",
     "yes: the log starts with the platform, compiler and library versions"},
    {&SHOW_PROGRESS, "--show_progress", value_kind::flag, "yes, no", "no", "yes: draws a progress bar"},
    {&CATCH_SYS_ERRORS, "--catch_system_errors", value_kind::flag, "yes, no", "yes",
     "no: fault signals end the program instead of failing the test case"},
    {&TESTS_TO_RUN, "--run_test", value_kind::text, "suite/case paths, * wildcards, @label, ',' between paths", "all",
     "the test units to run"},
    {&RANDOM_SEED, "--random", value_kind::seed, "0, 1 or a seed", "0",
     "1: shuffled with a time-based seed; any other number is the seed"},
    {&LOG_LEVEL, "--log_level", value_kind::names,
     "all, success, test_suite, message, warning, error, cpp_exception, system_error, fatal_error, nothing",
     "error", "the lowest level the test log shows"},
    {&REPORT_LEVEL, "--report_level", value_kind::names, "confirm, short, detailed, no", "confirm",
     "how much the final report shows"},
    {&REPORT_FORMAT, "--report_format", value_kind::names, "HRF, CLF, XML", "HRF", "the report's format"},
    {&LOG_FORMAT, "--log_format", value_kind::names, "HRF, CLF, XML", "HRF", "the log's format"},
    {&OUTPUT_FORMAT, "--output_format", value_kind::names, "HRF, CLF, XML", "none",
     "sets the log's and the report's format at once"},
    {&COLOR_OUTPUT, "--color_output", value_kind::flag, "yes, no", "colour on a terminal only",
     "yes colours the human-readable log and report even into a file or a pipe; no never colours"},
    {&DETECT_MEM_LEAK, "--detect_memory_leak", value_kind::number, "an allocation number", "1",
     "accepted; no effect on this platform"},
    {&LOG_FILE, "--log_file", value_kind::text, "a file name", "standard output",
     "the file the test log is written to"},
    {&REPORT_FILE, "--report_file", value_kind::text, "a file name", "standard error",
     "the file the final report is written to"},
    {&JUNIT_FILE, "--junit_file", value_kind::text, "a file name", "none (XML_OUTPUT_FILE under Bazel)",
     "a JUnit XML report is also written to this file"},
    {&HTML_REPORT, "--html_report", value_kind::text, "a file name", "none",
     "a self-contained HTML page of the whole run is also written to this file"},
    {&SHOW_SLOWEST, "--show_slowest", value_kind::number, "a number of test cases", "0",
     "the plain report ends with that many of the slowest test cases and the run's wall time"},
    {&SHARD, "--shard", value_kind::text, "I/N, 0 <= I < N",
     "0/1 (TEST_SHARD_INDEX/TEST_TOTAL_SHARDS under Bazel)",
     "runs the I-th of N shards: the selected test cases dealt round robin"},
    {&RUN_SECTION, "--run_section", value_kind::text, "section names, '/' between nested ones", "all",
     "runs only the section paths under these sections, in every test case run"},
    {&ISOLATE, "--isolate", value_kind::names, "no, yes, fresh", "no",
     "yes: test cases run in worker processes; a crash or an exit fails that case alone; fresh: a new process for every test case"},
    {&JOBS, "--jobs", value_kind::text, "a number of at least 1, or auto", "1",
     "how many test cases run at once, each in a worker process; auto: one per core"},
};

// Arguments of ours that take no value.
char const* const s_valueless_options[] = {"--help", "--list_content"};

// Zero until init runs, so that an early getter sees false, 0 or an empty text.
unit_test::log_level s_log_level;
bool s_no_result_code;
unit_test::report_level s_report_level;
const_string s_tests_to_run;
bool s_save_pattern;
bool s_show_build_info;
bool s_show_progress;
bool s_catch_sys_errors;
output_format s_report_format;
output_format s_log_format;
long s_detect_mem_leaks;
unsigned int s_random_seed;
output::colour_choice s_color_output;
bool s_isolate;
bool s_isolate_each_case;
unsigned int s_jobs;
std::string s_log_file;
std::string s_report_file;
std::string s_junit_file;
std::string s_html_report;
counter_t s_show_slowest;
unsigned long s_shard_index;
unsigned long s_shard_count;
const_string s_run_section;
std::string s_shard_status_file;
bool s_help;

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

parameter_entry const* find_parameter(const_string parameter_name)
{
    for (parameter_entry const& e : s_parameters)
        if (*e.name == parameter_name)
            return &e;
    return nullptr;
}

// A parameter's text and where it came from, for the warnings.
struct parameter_value {
    const_string text;
    bool found = false;
    std::string source; // "--option=text" or "VARIABLE=text"
};

// The value of one parameter: the first "--option=value" argument (removed from argv), else the
// environment variable. An empty value on the command line still counts as given.
parameter_value retrieve_framework_parameter(parameter_entry const& entry, int* argc, char** argv)
{
    parameter_value v;
    const_string const cla_name(entry.option);
    if (argc) {
        for (int i = 1; i < *argc; ++i) {
            const_string const arg(argv[i]);
            if (arg.size() <= cla_name.size() || arg[cla_name.size()] != '=' ||
                const_string(arg.begin(), cla_name.size()) != cla_name)
                continue;

            v.text = const_string(arg.begin() + cla_name.size() + 1, arg.end());
            v.found = true;
            v.source = as_string(cla_name) + "=" + shown(as_string(v.text));
            // Moves the terminating null entry down too.
            for (int j = i; j < *argc; ++j)
                argv[j] = argv[j + 1];
            --*argc;
            return v;
        }
    }

    std::string const variable = as_string(*entry.name);
    if (char const* env = std::getenv(variable.c_str())) {
        v.text = const_string(env);
        v.found = true;
        v.source = variable + "=" + shown(env);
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

unsigned int interpret_random_seed(const_string from)
{
    if (from.is_empty())
        return 0;
    unsigned int seed = 0;
    if (!read_unsigned(from, seed))
        throw bad_lexical_cast();
    return seed;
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

// Says what is wrong with a value given for `entry`; the design's reading of it still applies.
void check_value(parameter_entry const& entry, parameter_value const& v)
{
    if (!v.found || v.text.is_empty())
        return;
    switch (entry.kind) {
    case value_kind::flag:
        if (v.text != "yes" && v.text != "no")
            warn(v.source + ": a flag is yes or no, in lower case; the default (" + entry.default_text +
                 ") applies");
        break;
    case value_kind::names:
        if (!is_listed(entry.values, v.text))
            warn(v.source + ": not one of " + entry.values + "; the default (" + entry.default_text +
                 ") applies");
        break;
    case value_kind::number:
        if (!is_decimal_integer(v.text))
            warn(v.source + ": not a decimal integer");
        break;
    case value_kind::seed: {
        unsigned int seed = 0;
        if (!read_unsigned(v.text, seed))
            warn(v.source + ": could not be read as an unsigned decimal number");
        break;
    }
    case value_kind::text:
        break;
    }
}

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
            std::find_if(std::begin(s_valueless_options), std::end(s_valueless_options),
                         [&](char const* o) { return option == o; }) != std::end(s_valueless_options);
        if (valueless)
            continue;
        std::string const name = plain_name(option);
        parameter_entry const* exact = nullptr;
        parameter_entry const* close = nullptr;
        for (parameter_entry const& e : s_parameters) {
            if (option == e.option)
                exact = &e;
            else if (!close && name.size() >= 4 &&
                     (name == plain_name(e.option) || edit_distance(name, plain_name(e.option)) <= 2))
                close = &e;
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
        }
    }
}

// A number of jobs of at least 1, or "auto" for as many as this process may run on at once.
unsigned int read_jobs(parameter_value const& v)
{
    if (v.text.is_empty())
        return 1;
    if (v.text == "auto") {
        cpu_set_t cpus;
        if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
            return static_cast<unsigned int>(CPU_COUNT(&cpus));
        long const online = sysconf(_SC_NPROCESSORS_ONLN);
        return online > 0 ? static_cast<unsigned int>(online) : 1;
    }
    unsigned int jobs = 0;
    if (!read_unsigned(v.text, jobs) || jobs == 0) {
        warn(v.source + ": not a number of at least 1, nor auto; the default (1) applies");
        return 1;
    }
    return jobs;
}

unsigned long read_shard_number(std::string const& text, std::string const& source)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::logic_error(source + ": the shard must be written I/N, with 0 <= I < N");
    return std::stoul(text);
}

void read_shard(parameter_value const& v)
{
    s_shard_index = 0;
    s_shard_count = 1;
    s_shard_status_file.clear();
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
        char const* shard = std::getenv("TEST_SHARD_INDEX");
        index = shard ? shard : "";
        count = total;
        source = "TEST_SHARD_INDEX=" + index + ", TEST_TOTAL_SHARDS=" + count;
        if (char const* status = std::getenv("TEST_SHARD_STATUS_FILE"))
            s_shard_status_file = status;
    } else {
        return;
    }
    s_shard_index = read_shard_number(index, source);
    s_shard_count = read_shard_number(count, source);
    if (s_shard_count == 0 || s_shard_index >= s_shard_count)
        throw std::logic_error(source + ": the shard must be written I/N, with 0 <= I < N");
}

} // namespace

void init(int* argc, char** argv)
{
    fixed_mapping<const_string, unit_test::log_level, case_ins_less<char const>> const log_level_name(
        "all", log_successful_tests, "success", log_successful_tests, "test_suite", log_test_suites,
        "message", log_messages, "warning", log_warnings, "error", log_all_errors, "cpp_exception",
        log_cpp_exception_errors, "system_error", log_system_errors, "fatal_error", log_fatal_errors,
        "nothing", log_nothing, invalid_log_level);

    fixed_mapping<const_string, unit_test::report_level, case_ins_less<char const>> const report_level_name(
        "confirm", CONFIRMATION_REPORT, "short", SHORT_REPORT, "detailed", DETAILED_REPORT, "no", NO_REPORT,
        INV_REPORT_LEVEL);

    fixed_mapping<const_string, output_format, case_ins_less<char const>> const output_format_name(
        "HRF", CLF, "CLF", CLF, "XML", XML, CLF);

    // Each value is checked as it is read, so the warnings come in the table's order and a seed
    // that cannot be read is named before init gives up on it.
    auto param = [&](literal_string const& name) {
        parameter_entry const& entry = *find_parameter(name);
        parameter_value v = retrieve_framework_parameter(entry, argc, argv);
        check_value(entry, v);
        return v;
    };

    s_no_result_code = param(NO_RESULT_CODE).text == "no";
    s_save_pattern = param(SAVE_TEST_PATTERN).text == "yes";
    s_show_build_info = param(BUILD_INFO).text == "yes";
    s_show_progress = param(SHOW_PROGRESS).text == "yes";
    s_catch_sys_errors = param(CATCH_SYS_ERRORS).text != "no";
    parameter_value const tests_to_run = param(TESTS_TO_RUN);
    s_tests_to_run = tests_to_run.text;
    // What `bazel test --test_filter=` asks for, unless the run-test parameter is given.
    if (!tests_to_run.found)
        s_tests_to_run = const_string(std::getenv("TESTBRIDGE_TEST_ONLY"));
    s_random_seed = interpret_random_seed(param(RANDOM_SEED).text);
    s_log_level = log_level_name[param(LOG_LEVEL).text];
    s_report_level = report_level_name[param(REPORT_LEVEL).text];
    s_report_format = output_format_name[param(REPORT_FORMAT).text];
    s_log_format = output_format_name[param(LOG_FORMAT).text];

    const_string const output_format_text = param(OUTPUT_FORMAT).text;
    if (!output_format_text.is_empty()) {
        s_report_format = output_format_name[output_format_text];
        s_log_format = s_report_format;
    }

    const_string const color_text = param(COLOR_OUTPUT).text;
    s_color_output = color_text == "yes"  ? output::colour_choice::always
                     : color_text == "no" ? output::colour_choice::never
                                          : output::colour_choice::automatic;

    const_string const mem_leak_text = param(DETECT_MEM_LEAK).text;
    s_detect_mem_leaks = mem_leak_text.is_empty() ? 1L : interpret_long(mem_leak_text);

    s_log_file = as_string(param(LOG_FILE).text);
    s_report_file = as_string(param(REPORT_FILE).text);
    s_junit_file = as_string(param(JUNIT_FILE).text);
    if (s_junit_file.empty()) {
        if (char const* bazel_xml = std::getenv("XML_OUTPUT_FILE"))
            s_junit_file = bazel_xml;
    }
    s_html_report = as_string(param(HTML_REPORT).text);
    long const slowest = interpret_long(param(SHOW_SLOWEST).text);
    s_show_slowest = slowest > 0 ? counter_t(slowest) : 0;
    read_shard(param(SHARD));
    s_run_section = param(RUN_SECTION).text;
    ut_detail::g_section_filter_given = !s_run_section.is_empty();
    const_string const isolate_text = param(ISOLATE).text;
    s_isolate_each_case = is_listed("fresh", isolate_text);
    s_isolate = s_isolate_each_case || is_listed("yes", isolate_text);
    s_jobs = read_jobs(param(JOBS));

    s_help = false;
    if (argc) {
        for (int i = 1; i < *argc; ++i)
            if (std::strcmp(argv[i], "--help") == 0)
                s_help = true;
        check_remaining_arguments(*argc, argv);
    }
}

void print_help(std::ostream& os)
{
    os << "Runtime parameters of a Varno.Test program. Give each as --name=value in one argument, or in\n"
          "its environment variable; the command line wins.\n\n";
    for (parameter_entry const& e : s_parameters) {
        os << "  " << e.option << "=VALUE    (" << as_string(*e.name) << ")\n"
           << "      " << e.meaning << "\n"
           << "      values: " << e.values << "; default: " << e.default_text << "\n";
    }
    os << "  --list_content\n"
          "      prints the test tree, one unit a line, and exits\n"
          "  --help\n"
          "      prints this text and exits\n";
}

bool help()
{
    return s_help;
}
bool isolate()
{
    return s_isolate || s_jobs > 1;
}
bool isolate_each_case()
{
    return s_isolate_each_case;
}
unsigned int jobs()
{
    return s_jobs == 0 ? 1 : s_jobs;
}
std::string const& log_file()
{
    return s_log_file;
}
std::string const& report_file()
{
    return s_report_file;
}
std::string const& junit_file()
{
    return s_junit_file;
}
std::string const& html_report()
{
    return s_html_report;
}
counter_t show_slowest()
{
    return s_show_slowest;
}
unsigned long shard_index()
{
    return s_shard_index;
}
unsigned long shard_count()
{
    return s_shard_count == 0 ? 1 : s_shard_count;
}
std::string const& shard_status_file()
{
    return s_shard_status_file;
}

unit_test::log_level log_level()
{
    return s_log_level;
}
bool no_result_code()
{
    return s_no_result_code;
}
unit_test::report_level report_level()
{
    return s_report_level;
}
const_string test_to_run()
{
    return s_tests_to_run;
}
bool save_pattern()
{
    return s_save_pattern;
}
bool show_build_info()
{
    return s_show_build_info;
}
bool show_progress()
{
    return s_show_progress;
}
bool catch_sys_errors()
{
    return s_catch_sys_errors;
}
output_format report_format()
{
    return s_report_format;
}
output_format log_format()
{
    return s_log_format;
}
long detect_memory_leak()
{
    return s_detect_mem_leaks;
}
int random_seed()
{
    return static_cast<int>(s_random_seed);
}
output::colour_choice color_output()
{
    return s_color_output;
}
const_string run_section()
{
    return s_run_section;
}

} // namespace runtime_config
} // namespace unit_test
} // namespace varno

#endif
