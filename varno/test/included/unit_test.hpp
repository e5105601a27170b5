// Single-file build mode: include this header in exactly one file of a test program, and that
// file compiles the whole library into the program, `main` included. Nothing to build, install or
// link; every other file of the program includes <varno/test/unit_test.hpp> as usual.
//
//     // test_main.cpp
//     #define VARNO_AUTO_TEST_MAIN "my tests"
//     #include <varno/test/included/unit_test.hpp>
//
//     g++ -std=c++17 -I<include dir> test_main.cpp more_tests.cpp
//
// The list below names every implementation file of the library: a new one must be added here
// (the project's test single_file.includes_every_implementation fails until it is).
#ifndef VARNO_TEST_INCLUDED_UNIT_TEST_HPP
#define VARNO_TEST_INCLUDED_UNIT_TEST_HPP

// Tells the implementation files that they are compiled into the test program itself.
#define VARNO_TEST_SINGLE_FILE_BUILD 1

#include <varno/test/unit_test.hpp>

#include <varno/test/impl/assertion_macros.ipp>
#include <varno/test/impl/auto_registration.ipp>
#include <varno/test/impl/body_forks.ipp>
#include <varno/test/impl/build_info.ipp>
#include <varno/test/impl/capture_files.ipp>
#include <varno/test/impl/case_causes.ipp>
#include <varno/test/impl/case_protocol.ipp>
#include <varno/test/impl/case_recorder.ipp>
#include <varno/test/impl/case_replay.ipp>
#include <varno/test/impl/colour.ipp>
#include <varno/test/impl/coloured_log_formatter.ipp>
#include <varno/test/impl/coloured_report_formatter.ipp>
#include <varno/test/impl/counted_ref.ipp>
#include <varno/test/impl/compiler_log_formatter.ipp>
#include <varno/test/impl/death_checks.ipp>
#include <varno/test/impl/debugger_break.ipp>
#include <varno/test/impl/event_fanout.ipp>
#include <varno/test/impl/events.ipp>
#include <varno/test/impl/execution_monitor.ipp>
#include <varno/test/impl/framework.ipp>
#include <varno/test/impl/github_reporter.ipp>
#include <varno/test/impl/html_report_writer.ipp>
#include <varno/test/impl/isolated_runner.ipp>
#include <varno/test/impl/json_reporter.ipp>
#include <varno/test/impl/json_text.ipp>
#include <varno/test/impl/junit_writer.ipp>
#include <varno/test/impl/log_format_reporter.ipp>
#include <varno/test/impl/matchers.ipp>
#include <varno/test/impl/operand_texts.ipp>
#include <varno/test/impl/output_helpers.ipp>
#include <varno/test/impl/output_stream_guard.ipp>
#include <varno/test/impl/output_test_stream.ipp>
#include <varno/test/impl/plain_report_formatter.ipp>
#include <varno/test/impl/predicate_result.ipp>
#include <varno/test/impl/print_log_value.ipp>
#include <varno/test/impl/progress.ipp>
#include <varno/test/impl/progress_monitor.ipp>
#include <varno/test/impl/readable_duration.ipp>
#include <varno/test/impl/repeat_differences_report.ipp>
#include <varno/test/impl/report_format_reporter.ipp>
#include <varno/test/impl/report_lock.ipp>
#include <varno/test/impl/reporter.ipp>
#include <varno/test/impl/results_collector.ipp>
#include <varno/test/impl/results_reporter.ipp>
#include <varno/test/impl/run_guard.ipp>
#include <varno/test/impl/run_reporters.ipp>
#include <varno/test/impl/run_results.ipp>
#include <varno/test/impl/run_test_filter.ipp>
#include <varno/test/impl/section.ipp>
#include <varno/test/impl/shared_fixture.ipp>
#include <varno/test/impl/signal_watch.ipp>
#include <varno/test/impl/slowest_cases_report.ipp>
#include <varno/test/impl/tap_reporter.ipp>
#include <varno/test/impl/test_case_skip.ipp>
#include <varno/test/impl/test_capture.ipp>
#include <varno/test/impl/test_case_template.ipp>
#include <varno/test/impl/test_context.ipp>
#include <varno/test/impl/test_observer.ipp>
#include <varno/test/impl/test_thread.ipp>
#include <varno/test/impl/test_tools.ipp>
#include <varno/test/impl/test_tree_listing.ipp>
#include <varno/test/impl/test_tree_selection.ipp>
#include <varno/test/impl/unit_paths.ipp>
#include <varno/test/impl/unit_test_log.ipp>
#include <varno/test/impl/unit_test_main.ipp>
#include <varno/test/impl/unit_test_monitor.ipp>
#include <varno/test/impl/unit_test_parameters.ipp>
#include <varno/test/impl/unit_test_suite.ipp>
#include <varno/test/impl/worker.ipp>
#include <varno/test/impl/worker_board.ipp>
#include <varno/test/impl/worker_results.ipp>
#include <varno/test/impl/worker_slots.ipp>
#include <varno/test/impl/xml_log_formatter.ipp>
#include <varno/test/impl/xml_printer.ipp>
#include <varno/test/impl/xml_report_formatter.ipp>

#endif
