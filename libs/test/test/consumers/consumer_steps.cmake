# The steps the consumer tests share, for scripts run with cmake -P: running a command and stopping
# with its output when it fails, configuring and building an outside project as a user would, and
# reading what that project's CTest holds.

# Runs a command: its exit code in run_result, its standard output and error in one text in
# run_output (run_errors empty).
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(run_result "${result}" PARENT_SCOPE)
    set(run_output "${output}" PARENT_SCOPE)
    set(run_errors "" PARENT_SCOPE)
endfunction()

# The same with the two streams apart, run_output and run_errors; `run_apart(IN dir command...)`
# runs it in that directory.
function(run_apart)
    set(directory "")
    if(ARGV0 STREQUAL "IN")
        set(directory WORKING_DIRECTORY "${ARGV1}")
        list(REMOVE_AT ARGN 0 1)
    endif()
    execute_process(COMMAND ${ARGN} ${directory} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(run_result "${result}" PARENT_SCOPE)
    set(run_output "${output}" PARENT_SCOPE)
    set(run_errors "${errors}" PARENT_SCOPE)
endfunction()

# Stops the test when the command run last failed, with what it wrote.
function(must_succeed what)
    if(NOT run_result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${run_result}):\n${run_output}${run_errors}")
    endif()
endfunction()

function(expect_equal what expected actual)
    if(NOT "${expected}" STREQUAL "${actual}")
        message(FATAL_ERROR "${what}:\n  expected: ${expected}\n  actual:   ${actual}")
    endif()
endfunction()

# The compiler and flags the library was built with, for an outside CMake project (a sanitized
# library needs sanitized programs).
set(consumer_compiler_args "-DCMAKE_CXX_COMPILER=${VARNO_CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${VARNO_CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${VARNO_EXE_LINKER_FLAGS}")

# Configures an outside project with the generator of the build (and the arguments after the
# directories), then builds it; `what` names it in a failure.
macro(configure_project what source binary)
    run("${CMAKE_COMMAND}" -S "${source}" -B "${binary}" -G "${VARNO_GENERATOR}" ${ARGN})
    must_succeed("configuring ${what}")
endmacro()
macro(build_project what binary)
    run("${CMAKE_COMMAND}" --build "${binary}" ${ARGN})
    must_succeed("building ${what}")
endmacro()

# The names of the CTest tests of a build tree, in CTest's order.
function(ctest_test_names out binary)
    run("${CMAKE_CTEST_COMMAND}" --test-dir "${binary}" --show-only=json-v1)
    must_succeed("listing the tests of ${binary}")
    string(JSON count LENGTH "${run_output}" tests)
    set(names "")
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON name GET "${run_output}" tests ${i} name)
            list(APPEND names "${name}")
        endforeach()
    endif()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Runs the CTest tests of a build tree (run_result says whether all passed) and gives the names of
# those that failed, sorted.
function(ctest_failed_tests out binary)
    run("${CMAKE_CTEST_COMMAND}" --test-dir "${binary}" --output-on-failure)
    set(failed "")
    if(EXISTS "${binary}/Testing/Temporary/LastTestsFailed.log")
        file(STRINGS "${binary}/Testing/Temporary/LastTestsFailed.log" failed)
        list(TRANSFORM failed REPLACE "^[0-9]+:" "")
        list(SORT failed)
    endif()
    set(${out} "${failed}" PARENT_SCOPE)
    set(run_result "${run_result}" PARENT_SCOPE)
    set(run_output "${run_output}" PARENT_SCOPE)
endfunction()

# A program's output with its testing times (the only part that varies from run to run) replaced.
function(without_testing_times out text)
    string(REGEX REPLACE "testing time: [0-9]+mks" "testing time: Tmks" text "${text}")
    string(REGEX REPLACE "<TestingTime>[0-9]+</TestingTime>" "<TestingTime>T</TestingTime>" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
