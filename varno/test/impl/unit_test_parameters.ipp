// The runtime parameters: read once at start-up from the command line and the environment.
#ifndef VARNO_TEST_IMPL_UNIT_TEST_PARAMETERS_IPP
#define VARNO_TEST_IMPL_UNIT_TEST_PARAMETERS_IPP

#include <varno/test/detail/unit_test_parameters.hpp>
#include <varno/test/utils/basic_cstring/compare.hpp>
#include <varno/test/utils/fixed_mapping.hpp>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>

namespace varno {

char const* bad_lexical_cast::what() const noexcept
{
    return "bad lexical cast: source type value could not be interpreted as target";
}

bad_lexical_cast::~bad_lexical_cast() = default;

namespace unit_test {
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

// The value of one parameter: the first "--option=value" argument (removed from argv), else the
// environment variable. An empty value on the command line still counts as given.
const_string retrieve_framework_parameter(const_string parameter_name, int* argc, char** argv)
{
    static fixed_mapping<const_string, const_string> const parameter_2_cla_name_map(
        NO_RESULT_CODE, "--result_code", SAVE_TEST_PATTERN, "--save_pattern", BUILD_INFO, "--build_info",
        SHOW_PROGRESS, "--show_progress", CATCH_SYS_ERRORS, "--catch_system_errors", TESTS_TO_RUN,
        "--run_test", RANDOM_SEED, "--random", LOG_LEVEL, "--log_level", REPORT_LEVEL, "--report_level",
        REPORT_FORMAT, "--report_format", LOG_FORMAT, "--log_format", OUTPUT_FORMAT, "--output_format",
        DETECT_MEM_LEAK, "--detect_memory_leak", COLOR_OUTPUT, "--color_output", "");

    if (argc) {
        const_string const cla_name = parameter_2_cla_name_map[parameter_name];
        if (!cla_name.is_empty()) {
            for (int i = 1; i < *argc; ++i) {
                const_string const arg(argv[i]);
                if (arg.size() <= cla_name.size() || arg[cla_name.size()] != '=' ||
                    const_string(arg.begin(), cla_name.size()) != cla_name)
                    continue;

                const_string const value(arg.begin() + cla_name.size() + 1, arg.end());
                // Moves the terminating null entry down too.
                for (int j = i; j < *argc; ++j)
                    argv[j] = argv[j + 1];
                --*argc;
                return value;
            }
        }
    }

    return const_string(std::getenv(std::string(parameter_name.begin(), parameter_name.size()).c_str()));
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
unsigned int interpret_random_seed(const_string from)
{
    if (from.is_empty())
        return 0;

    std::istringstream is(std::string(from.begin(), from.size()));
    is.unsetf(std::ios::skipws);
    unsigned int seed = 0;
    if (!(is >> seed) || is.get() != std::char_traits<char>::eof())
        throw bad_lexical_cast();
    return seed;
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

    s_no_result_code = retrieve_framework_parameter(NO_RESULT_CODE, argc, argv) == "no";
    s_save_pattern = retrieve_framework_parameter(SAVE_TEST_PATTERN, argc, argv) == "yes";
    s_show_build_info = retrieve_framework_parameter(BUILD_INFO, argc, argv) == "yes";
    s_show_progress = retrieve_framework_parameter(SHOW_PROGRESS, argc, argv) == "yes";
    s_catch_sys_errors = retrieve_framework_parameter(CATCH_SYS_ERRORS, argc, argv) != "no";
    s_tests_to_run = retrieve_framework_parameter(TESTS_TO_RUN, argc, argv);
    s_random_seed = interpret_random_seed(retrieve_framework_parameter(RANDOM_SEED, argc, argv));
    s_log_level = log_level_name[retrieve_framework_parameter(LOG_LEVEL, argc, argv)];
    s_report_level = report_level_name[retrieve_framework_parameter(REPORT_LEVEL, argc, argv)];
    s_report_format = output_format_name[retrieve_framework_parameter(REPORT_FORMAT, argc, argv)];
    s_log_format = output_format_name[retrieve_framework_parameter(LOG_FORMAT, argc, argv)];

    const_string const output_format_text = retrieve_framework_parameter(OUTPUT_FORMAT, argc, argv);
    if (!output_format_text.is_empty()) {
        s_report_format = output_format_name[output_format_text];
        s_log_format = s_report_format;
    }

    const_string const color_text = retrieve_framework_parameter(COLOR_OUTPUT, argc, argv);
    s_color_output = color_text == "yes"  ? output::colour_choice::always
                     : color_text == "no" ? output::colour_choice::never
                                          : output::colour_choice::automatic;

    const_string const mem_leak_text = retrieve_framework_parameter(DETECT_MEM_LEAK, argc, argv);
    s_detect_mem_leaks = mem_leak_text.is_empty() ? 1L : interpret_long(mem_leak_text);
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

} // namespace runtime_config
} // namespace unit_test
} // namespace varno

#endif
