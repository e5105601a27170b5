# Builds the discovery project against the installed package: the hand-built tree's test cases
# become CTest tests that run and pass; then a program that does not answer --list_content must
# fail the build with a message that says so.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(run_result "${result}" PARENT_SCOPE)
    set(run_output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${VARNO_BINARY_DIR}")
set(configure "${CMAKE_COMMAND}" -S "${VARNO_SOURCE_DIR}" -B "${VARNO_BINARY_DIR}" -G "${VARNO_GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${VARNO_PREFIX}" "-DCMAKE_CXX_COMPILER=${VARNO_CXX_COMPILER}"
    "-DCMAKE_CXX_FLAGS=${VARNO_CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${VARNO_EXE_LINKER_FLAGS}"
    "-DVARNO_FIRST_STEPS_SOURCE=${VARNO_FIRST_STEPS_SOURCE}")
run(${configure} -DVARNO_NOT_A_LISTING=OFF)
if(NOT run_result EQUAL 0)
    message(FATAL_ERROR "configuring the discovery project failed:\n${run_output}")
endif()
run("${CMAKE_COMMAND}" --build "${VARNO_BINARY_DIR}")
if(NOT run_result EQUAL 0)
    message(FATAL_ERROR "building the discovery project failed:\n${run_output}")
endif()

run("${CMAKE_CTEST_COMMAND}" --test-dir "${VARNO_BINARY_DIR}" --show-only=json-v1)
string(JSON count LENGTH "${run_output}" tests)
set(names "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${run_output}" tests ${i} name)
    list(APPEND names "${name}")
endforeach()
set(expected "splitting/splits_on_blanks;splitting/empty_text_gives_no_words;splitting/tabs_are_separators;numbers/close_enough")
if(NOT names STREQUAL expected)
    message(FATAL_ERROR "the hand-built tree's tests:\n  expected: ${expected}\n  actual:   ${names}")
endif()
run("${CMAKE_CTEST_COMMAND}" --test-dir "${VARNO_BINARY_DIR}" --output-on-failure)
if(NOT run_result EQUAL 0)
    message(FATAL_ERROR "the hand-built tree's tests did not pass:\n${run_output}")
endif()

run(${configure} -DVARNO_NOT_A_LISTING=ON)
run("${CMAKE_COMMAND}" --build "${VARNO_BINARY_DIR}")
if(run_result EQUAL 0)
    message(FATAL_ERROR "the build with a program that does not list its test cases passed:\n${run_output}")
endif()
if(NOT run_output MATCHES "did not answer --list_content with the list of its test cases")
    message(FATAL_ERROR "the failed build does not say why:\n${run_output}")
endif()
message(STATUS "the hand-built tree is discovered; a program that does not list fails the build")
