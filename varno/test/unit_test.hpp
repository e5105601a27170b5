// The one header a test program includes: the test tree, the framework, the assertion macros,
// the output test stream, the runtime parameters, auto-registration, sections and scenarios.
#ifndef VARNO_TEST_UNIT_TEST_HPP
#define VARNO_TEST_UNIT_TEST_HPP

#include <varno/test/assertion_macros.hpp>
#include <varno/test/auto_registration.hpp>
#include <varno/test/unit_test_parameters.hpp>
#include <varno/test/framework.hpp>
#include <varno/test/output_test_stream.hpp>
#include <varno/test/scenario.hpp>
#include <varno/test/section.hpp>
#include <varno/test/test_capture.hpp>
#include <varno/test/test_case_skip.hpp>
#include <varno/test/test_context.hpp>
#include <varno/test/unit_test_suite.hpp>

#endif

// A precompiled header includes this header ahead of a file's own first line, so the file's
// `#define VARNO_AUTO_TEST_MAIN` comes after it; including the header again after the definition
// still gives that file the master suite.
#if defined(VARNO_AUTO_TEST_MAIN) && !defined(VARNO_TEST_AUTO_MAIN_DEFINED)
#include <varno/test/auto_registration.hpp>
#endif
