// The test program's entry point, supplied by the library: initialise, run, report, and turn
// the master suite's results into the exit code.
#ifndef VARNO_TEST_IMPL_UNIT_TEST_MAIN_IPP
#define VARNO_TEST_IMPL_UNIT_TEST_MAIN_IPP

#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/results_collector.hpp>
#include <varno/test/results_reporter.hpp>
#include <varno/test/unit_test_suite.hpp>
#include <varno/test/utils/output_stream_guard.hpp>

#include <cstdio>
#include <iostream>
#include <new>
#include <stdexcept>

VARNO_TEST_DECL int main(int argc, char* argv[])
{
    using namespace varno::unit_test;

    try {
        framework::init(argc, argv);

        framework::run(INV_TEST_UNIT_ID, true);

        results_reporter::make_report(INV_REPORT_LEVEL, INV_TEST_UNIT_ID);
        ut_detail::finish_report();
        ut_detail::flush_output_files();

        // A run whose log or report could not be written is never a success.
        if (ut_detail::report_output_failures())
            return varno::exit_exception_failure;
        if (runtime_config::no_result_code())
            return varno::exit_success;
        return ut_detail::worst_repeat_result_code(
            results_collector.results(framework::master_test_suite().p_id).result_code());
    } catch (std::logic_error const& ex) {
        // Misuse of the framework: the user's tree could not be built or run as given.
        std::cerr << "Varno.Test internal framework error: " << ex.what() << std::endl;
        if (ut_detail::tree_function_missing())
            std::cerr << "Varno.Test: the program defines no init_unit_test_suite; #define VARNO_AUTO_TEST_MAIN "
                         "before including <varno/test/unit_test.hpp> in one of its files to make the "
                         "master test suite of its test cases"
                      << std::endl;
    } catch (std::bad_alloc const&) {
        // Written without allocating; what the log and the report had not written is lost.
        std::fputs(
            "Varno.Test internal framework error: out of memory; the log and the report are incomplete\n",
            stderr);
    } catch (...) {
        std::cerr << "Varno.Test internal framework error: unknown reason" << std::endl;
    }
    return varno::exit_exception_failure;
}

#endif
