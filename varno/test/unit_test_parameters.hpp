// The runtime parameters, read once from the command line and the environment. Each is one row of
// the table in impl/unit_test_parameters.ipp, which gives it its storage, its reading, its
// warnings and its --help text; its getter here returns the stored value.
#ifndef VARNO_TEST_UNIT_TEST_PARAMETERS_HPP
#define VARNO_TEST_UNIT_TEST_PARAMETERS_HPP

#include <varno/test/detail/config.hpp>
#include <varno/test/detail/global_typedef.hpp>
#include <varno/test/detail/log_level.hpp>
#include <varno/test/output/colour.hpp>

#include <iosfwd>
#include <string>
#include <typeinfo>
#include <vector>

namespace varno {

// Thrown when a parameter's text cannot be converted to its type.
class VARNO_TEST_DECL bad_lexical_cast : public std::bad_cast {
public:
    char const* what() const noexcept override;
    ~bad_lexical_cast() override;
};

namespace unit_test {
namespace runtime_config {

// Reads every parameter; removes the recognised arguments from argv and lowers *argc. Throws
// bad_lexical_cast for a value that does not convert to its type and std::logic_error for a shard
// not written I/N with 0 <= I < N.
VARNO_TEST_DECL void init(int* argc, char** argv);

VARNO_TEST_DECL unit_test::log_level log_level();
VARNO_TEST_DECL bool no_result_code();
VARNO_TEST_DECL unit_test::report_level report_level();
VARNO_TEST_DECL const_string test_to_run();
VARNO_TEST_DECL bool save_pattern();
VARNO_TEST_DECL bool show_build_info();
VARNO_TEST_DECL bool show_progress();
VARNO_TEST_DECL bool catch_sys_errors();
VARNO_TEST_DECL output_format report_format();
VARNO_TEST_DECL output_format log_format();
VARNO_TEST_DECL long detect_memory_leak();
VARNO_TEST_DECL int random_seed();
// "--color_output=yes|no": colour forced on or off; automatic (by the stream) when not given.
VARNO_TEST_DECL output::colour_choice color_output();
// "--run_section=outer/inner": only the section paths under these sections run, in every test
// case; empty for all.
VARNO_TEST_DECL const_string run_section();

// Files that take the log and the report instead of standard output and error, and the JUnit
// report written in addition; empty when not asked for. The JUnit file defaults to Bazel's
// XML_OUTPUT_FILE when Bazel runs the program.
VARNO_TEST_DECL std::string const& log_file();
VARNO_TEST_DECL std::string const& report_file();
VARNO_TEST_DECL std::string const& junit_file();
// The file of the HTML page of the run; empty when not asked for.
VARNO_TEST_DECL std::string const& html_report();
// How many of the slowest test cases end the plain report; 0 for none.
VARNO_TEST_DECL counter_t show_slowest();
// The outputs added by "--reporter=NAME[:FILE]", one entry each, in the order given (every
// occurrence of the option, or the environment's entries between ';').
VARNO_TEST_DECL std::vector<std::string> const& reporters_asked();
// "--list_reporters" was given: the framework prints the reporters and ends the program.
VARNO_TEST_DECL bool list_reporters();

// The shard of the selected test cases to run: shard_index() of shard_count() (0 of 1 when the
// run is not sharded), from "--shard=I/N" or Bazel's TEST_SHARD_INDEX and TEST_TOTAL_SHARDS.
VARNO_TEST_DECL unsigned long shard_index();
VARNO_TEST_DECL unsigned long shard_count();
// The file by which Bazel learns that the program understands sharding; empty otherwise.
VARNO_TEST_DECL std::string const& shard_status_file();

// "--help" (or "-h") was given: the framework prints the parameters and ends the program.
VARNO_TEST_DECL bool help();
VARNO_TEST_DECL bool short_help();
// "--version" was given: the framework prints the library's version and ends the program.
VARNO_TEST_DECL bool version();
// "--list_content" (or "--list_content=HRF"): the framework prints the test tree, one unit a
// line, and ends the program; "--list_content=json": the tree as one JSON document. none when not
// given.
enum class content_listing { none, plain, json };
VARNO_TEST_DECL content_listing list_content();
// Every parameter with its values, default and environment variable.
VARNO_TEST_DECL void print_help(std::ostream& os);

// Run control. --abort_after=N: the run stops after N failed test cases (0: never).
// --repeat=N: the selection runs N times (0 when not given: once, or with --until_failure until
// a run fails). --until_failure=yes: the repeats end with the first run that fails.
// --break_on_failure=yes: a failed check raises SIGTRAP when a debugger traces the program.
VARNO_TEST_DECL counter_t abort_after();
VARNO_TEST_DECL counter_t repeat();
VARNO_TEST_DECL bool until_failure();
VARNO_TEST_DECL bool break_on_failure();

// Every test case in a worker process: asked for, or implied by more than one job.
VARNO_TEST_DECL bool isolate();
// --isolate=fresh: a worker process of its own for every test case.
VARNO_TEST_DECL bool isolate_each_case();
// How many test cases' processes may run at once; 1 unless asked for.
VARNO_TEST_DECL unsigned int jobs();

} // namespace runtime_config
} // namespace unit_test
} // namespace varno

#endif
