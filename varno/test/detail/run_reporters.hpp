// The reporters of one run: those the parameters ask for (--junit_file, --html_report,
// --show_slowest and every --reporter), made from the table of reporters, each on a stream of its
// own, heard through the fan-out, finished after the final report and closed at the end.
#ifndef VARNO_TEST_DETAIL_RUN_REPORTERS_HPP
#define VARNO_TEST_DETAIL_RUN_REPORTERS_HPP

#include <varno/test/detail/config.hpp>

#include <iosfwd>
#include <string>

namespace varno {
namespace unit_test {
namespace ut_detail {

// Checks that `file` is an output's own; throws std::logic_error when an earlier output has it.
// `description` names the output as the messages do ("the JUnit file \"j.xml\"").
using claim_output_file = void (*)(void* context, std::string const& file, std::string const& description);

// Claims, before any output is opened, the file of every reporter asked for that names one, in
// the order they are made; also refuses an unknown name or a reporter that needs a file and has
// none (std::logic_error), so that a refused run truncates no file.
VARNO_TEST_DECL void claim_run_reporter_files(claim_output_file claim, void* context);
// Makes every reporter asked for, in the order: the JUnit report, the HTML page, the slowest
// cases, then the --reporter entries in their order. An unknown name, a reporter that needs a
// file and has none, or a file that cannot be opened is a std::logic_error.
// The slowest cases of --show_slowest go to `report_stream`, after the final report.
VARNO_TEST_DECL void open_run_reporters(std::ostream& report_stream, claim_output_file claim, void* context);
// Whether a reporter reads the run's records (the run results model must be registered).
VARNO_TEST_DECL bool run_reporters_read_records();
// Registers every reporter with the framework, after the library's own listeners.
VARNO_TEST_DECL void register_run_reporters();
// After the final report: what each reporter writes last. `report_is_plain`: the slowest cases
// of --show_slowest end a plain report only.
VARNO_TEST_DECL void finish_run_reporters(bool report_is_plain);
// Flushes and closes the reporters' files; a file that could not be written whole is noted as
// an output failure.
VARNO_TEST_DECL void close_run_reporters();

} // namespace ut_detail
} // namespace unit_test
} // namespace varno

#endif
