# The single-file build mode as a user meets it: a two-file program compiled with nothing but the
# compiler and one include directory (the installed prefix's, or the source tree), its whole output
# for several runs compared with the same program linked against the installed shared library.
# Only the testing times, and the directory in which the library's own files were found (it names
# them in its source positions), are normalised.
foreach(var IN ITEMS VARNO_INCLUDE_DIR VARNO_PREFIX VARNO_LIBDIR VARNO_PROGRAM_DIR VARNO_BINARY_DIR
                     VARNO_CXX_COMPILER)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_single_file.cmake needs ${var}")
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

file(REMOVE_RECURSE "${VARNO_BINARY_DIR}")
file(MAKE_DIRECTORY "${VARNO_BINARY_DIR}")
separate_arguments(cxx_flags UNIX_COMMAND "${VARNO_CXX_FLAGS}")
separate_arguments(linker_flags UNIX_COMMAND "${VARNO_EXE_LINKER_FLAGS}")
# The sources are named relative to their folder in both builds, so both programs name them alike.
set(sources main.cpp more.cpp)
set(warnings -Wall -Wextra -Wpedantic -Werror)

set(single "${VARNO_BINARY_DIR}/single_file")
run_apart(IN "${VARNO_PROGRAM_DIR}" "${VARNO_CXX_COMPILER}" -std=c++17 ${warnings} ${cxx_flags}
          "-I${VARNO_INCLUDE_DIR}" ${sources} ${linker_flags} -o "${single}")
must_succeed("the single-file build with -I${VARNO_INCLUDE_DIR}")

set(linked "${VARNO_BINARY_DIR}/linked")
set(libdir "${VARNO_PREFIX}/${VARNO_LIBDIR}")
run_apart(IN "${VARNO_PROGRAM_DIR}" "${VARNO_CXX_COMPILER}" -std=c++17 ${warnings} ${cxx_flags} -DVARNO_CONSUMER_LINKED
          "-I${VARNO_PREFIX}/include" ${sources} ${linker_flags} "-L${libdir}" -lvarno_unit_test_framework
          "-Wl,-rpath,${libdir}" -o "${linked}")
must_succeed("the linked build")

# Also the directory in which the library's own files were found.
function(normalised out text)
    without_testing_times(text "${text}")
    string(REGEX REPLACE "[^\n \"]*/(varno/test/impl/)" "\\1" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(runs
    "--log_level=nothing"
    "--log_level=all --report_level=detailed"
    "--output_format=XML --log_level=all --report_level=detailed"
    "--run_test=group/collections --log_level=test_suite"
    "--list_content")
foreach(arguments IN LISTS runs)
    separate_arguments(argument_list UNIX_COMMAND "${arguments}")
    foreach(build IN ITEMS single linked)
        run_apart(IN "${VARNO_PROGRAM_DIR}" "${${build}}" ${argument_list})
        normalised(${build}_output "exit code ${run_result}\n--- stdout\n${run_output}\n--- stderr\n${run_errors}")
    endforeach()
    if(NOT single_output STREQUAL linked_output)
        file(WRITE "${VARNO_BINARY_DIR}/single_file.txt" "${single_output}")
        file(WRITE "${VARNO_BINARY_DIR}/linked.txt" "${linked_output}")
        execute_process(COMMAND diff -u "${VARNO_BINARY_DIR}/linked.txt" "${VARNO_BINARY_DIR}/single_file.txt"
                        OUTPUT_VARIABLE difference)
        message(FATAL_ERROR "with ${arguments} the single-file program's output differs from the linked one's:\n"
                            "${difference}")
    endif()
    if(NOT single_output MATCHES "^exit code (0|201)\n")
        message(FATAL_ERROR "with ${arguments} an unexpected run:\n${single_output}")
    endif()
endforeach()
message(STATUS "the single-file build from ${VARNO_INCLUDE_DIR} runs as the linked one")
