# The one CMake helper of the golden suites (e2e, e2e_auto, reliability): a test program built
# against the shared library, and a case that runs it through tools/run_case.sh and compares its
# exit code, standard output and standard error with a golden file (re-recorded with
# tools/record.sh). Each suite wraps these in a short function of its own that fixes its names.
set(VARNO_GOLDEN_RUN_CASE ${CMAKE_CURRENT_LIST_DIR}/run_case.sh)
set(VARNO_GOLDEN_TOOLS ${CMAKE_CURRENT_LIST_DIR})

# varno_golden_program(<target> [PREFIX_MAP dir] SOURCES source...)
# Source positions in the log name the program's files relative to `dir` (default: the
# repository), so the golden files do not depend on where the repository is checked out.
function(varno_golden_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX_MAP" "SOURCES")
    if(NOT arg_PREFIX_MAP)
        set(arg_PREFIX_MAP ${PROJECT_SOURCE_DIR})
    endif()
    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE varno_unit_test_framework varno_test_warnings)
    target_compile_options(${target} PRIVATE -fmacro-prefix-map=${arg_PREFIX_MAP}/=)
endfunction()

# varno_golden_case(<test name> GOLDEN file PROGRAM target [XML_STDOUT] [XML_STDERR]
#                   [KEEP_LINE_NUMBERS] [TERMINAL] [CHECKS run_case-option...] [ENV NAME=VALUE...]
#                   [ARGS arg...] [LABELS label...] [TIMEOUT seconds])
# KEEP_LINE_NUMBERS: the case is about the program's line numbers, which are otherwise read as L.
# TERMINAL: the program runs on a pseudo-terminal, which takes both of its streams.
function(varno_golden_case name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "XML_STDOUT;XML_STDERR;KEEP_LINE_NUMBERS;TERMINAL" "GOLDEN;PROGRAM;TIMEOUT"
                          "CHECKS;ENV;ARGS;LABELS")
    set(options --golden ${arg_GOLDEN} ${arg_CHECKS})
    if(arg_XML_STDOUT)
        list(APPEND options --xml-stdout)
    endif()
    if(arg_XML_STDERR)
        list(APPEND options --xml-stderr)
    endif()
    if(arg_KEEP_LINE_NUMBERS)
        list(APPEND options --keep-line-numbers)
    endif()
    if(arg_TERMINAL)
        list(APPEND options --terminal)
    endif()
    foreach(assignment IN LISTS arg_ENV)
        list(APPEND options --env ${assignment})
    endforeach()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 60)
    endif()
    add_test(NAME ${name} COMMAND bash ${VARNO_GOLDEN_RUN_CASE} ${options} -- $<TARGET_FILE:${arg_PROGRAM}> ${arg_ARGS})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    if(arg_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
    endif()
endfunction()

# varno_discovery_case(<test name> <golden file> <program target> [RUN]): varno_discover_tests on the
# program, the CTest file it writes compared with the golden file and read back by CTest
# (tools/check_discovery.cmake); with RUN, CTest also runs the tests and their outcomes are part
# of the golden file.
function(varno_discovery_case name golden program)
    cmake_parse_arguments(PARSE_ARGV 3 arg "RUN" "" "")
    set(run 0)
    if(arg_RUN)
        set(run 1)
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DGOLDEN=${golden}
                     -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name} -DRUN=${run}
                     -DADD_TESTS=${PROJECT_SOURCE_DIR}/cmake/VarnoAddTests.cmake
                     -P ${VARNO_GOLDEN_TOOLS}/check_discovery.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# varno_listing_json_check(<test name> <program target> [arg...]): the program's JSON listing read
# by jq as an IDE test adapter reads it, each test case's path selecting that case alone
# (tools/check_listing_json.sh).
function(varno_listing_json_check name program)
    add_test(NAME ${name} COMMAND bash ${VARNO_GOLDEN_TOOLS}/check_listing_json.sh $<TARGET_FILE:${program}> ${ARGN})
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()
