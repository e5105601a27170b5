# Builds the discovery project against the installed package: the hand-built tree's test cases
# become CTest tests that run and pass; then a program that does not answer --list_content must
# fail the build with a message that says so.
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

file(REMOVE_RECURSE "${VARNO_BINARY_DIR}")
set(project_args "-DCMAKE_PREFIX_PATH=${VARNO_PREFIX}" ${consumer_compiler_args}
    "-DVARNO_FIRST_STEPS_SOURCE=${VARNO_FIRST_STEPS_SOURCE}")
configure_project("the discovery project" "${VARNO_SOURCE_DIR}" "${VARNO_BINARY_DIR}" ${project_args}
                  -DVARNO_NOT_A_LISTING=OFF)
build_project("the discovery project" "${VARNO_BINARY_DIR}")

ctest_test_names(names "${VARNO_BINARY_DIR}")
set(expected "splitting/splits_on_blanks;splitting/empty_text_gives_no_words;splitting/tabs_are_separators;numbers/close_enough")
if(NOT names STREQUAL expected)
    message(FATAL_ERROR "the hand-built tree's tests:\n  expected: ${expected}\n  actual:   ${names}")
endif()
run("${CMAKE_CTEST_COMMAND}" --test-dir "${VARNO_BINARY_DIR}" --output-on-failure)
if(NOT run_result EQUAL 0)
    message(FATAL_ERROR "the hand-built tree's tests did not pass:\n${run_output}")
endif()

run("${CMAKE_COMMAND}" -S "${VARNO_SOURCE_DIR}" -B "${VARNO_BINARY_DIR}" -G "${VARNO_GENERATOR}" ${project_args}
    -DVARNO_NOT_A_LISTING=ON)
run("${CMAKE_COMMAND}" --build "${VARNO_BINARY_DIR}")
if(run_result EQUAL 0)
    message(FATAL_ERROR "the build with a program that does not list its test cases passed:\n${run_output}")
endif()
if(NOT run_output MATCHES "did not answer --list_content with the list of its test cases")
    message(FATAL_ERROR "the failed build does not say why:\n${run_output}")
endif()
message(STATUS "the hand-built tree is discovered; a program that does not list fails the build")
