# Builds the source consumer project with Varno.Test taken as source (MODE fetch_content: a git
# repository made from the library's files, reached by a local URL; MODE add_subdirectory: the
# same files as a plain directory), and checks what CTest sees: the consumer's test cases and
# nothing of the library's own suite, exactly the failing case failing, nothing installed.
#   cmake -DMODE=fetch_content|add_subdirectory -DVARNO_REPOSITORY=<source root> -DVARNO_WORK=<dir>
#         -DVARNO_PROJECT=<source_project> -DVARNO_SOURCES=<dir of the program> -DVARNO_GENERATOR=<generator>
#         -DVARNO_CXX_COMPILER=... -DVARNO_CXX_FLAGS=... -DVARNO_EXE_LINKER_FLAGS=... -P check_source_dependency.cmake
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(run_result "${result}" PARENT_SCOPE)
    set(run_output "${output}" PARENT_SCOPE)
endfunction()
function(expect_equal what expected actual)
    if(NOT "${expected}" STREQUAL "${actual}")
        message(FATAL_ERROR "${what}:\n  expected: ${expected}\n  actual:   ${actual}")
    endif()
endfunction()

# What a user's checkout of the library holds for building it: the build files, the headers and
# the sources (the project's own tests are not built when it is not the top-level project).
set(source "${VARNO_WORK}/varno-source")
file(REMOVE_RECURSE "${VARNO_WORK}")
file(MAKE_DIRECTORY "${source}/libs/test")
file(COPY "${VARNO_REPOSITORY}/CMakeLists.txt" "${VARNO_REPOSITORY}/cmake" "${VARNO_REPOSITORY}/varno"
     DESTINATION "${source}")
file(COPY "${VARNO_REPOSITORY}/libs/test/src" DESTINATION "${source}/libs/test")

set(dependency_args "")
if(MODE STREQUAL "fetch_content")
    find_program(git git REQUIRED)
    set(git_identity -c user.name=consumer -c user.email=consumer@example.invalid -c init.defaultBranch=main)
    foreach(step IN ITEMS "init -q" "add -A" "commit -q -m library")
        separate_arguments(step UNIX_COMMAND "${step}")
        run("${git}" ${git_identity} -C "${source}" ${step})
        if(NOT run_result EQUAL 0)
            message(FATAL_ERROR "git ${step} failed:\n${run_output}")
        endif()
    endforeach()
    run("${git}" -C "${source}" rev-parse HEAD)
    string(STRIP "${run_output}" commit)
    list(APPEND dependency_args "-DVARNO_GIT_URL=file://${source}" "-DVARNO_GIT_TAG=${commit}")
elseif(MODE STREQUAL "add_subdirectory")
    list(APPEND dependency_args "-DVARNO_SOURCE_TREE=${source}")
else()
    message(FATAL_ERROR "MODE must be fetch_content or add_subdirectory")
endif()

set(build "${VARNO_WORK}/build")
run("${CMAKE_COMMAND}" -S "${VARNO_PROJECT}" -B "${build}" -G "${VARNO_GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${VARNO_CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${VARNO_CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${VARNO_EXE_LINKER_FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${VARNO_EXE_LINKER_FLAGS}"
    "-DVARNO_CONSUMER_SOURCE_DIR=${VARNO_SOURCES}" "-DCMAKE_INSTALL_PREFIX=${VARNO_WORK}/never_installed"
    ${dependency_args})
if(NOT run_result EQUAL 0)
    message(FATAL_ERROR "configuring the consumer (${MODE}) failed:\n${run_output}")
endif()
run("${CMAKE_COMMAND}" --build "${build}")
if(NOT run_result EQUAL 0)
    message(FATAL_ERROR "building the consumer (${MODE}) failed:\n${run_output}")
endif()

# One CTest test per test case of the consumer, and none of the library's own suite.
run("${CMAKE_CTEST_COMMAND}" --test-dir "${build}" --show-only=json-v1)
string(JSON count LENGTH "${run_output}" tests)
set(names "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${run_output}" tests ${i} name)
    list(APPEND names "${name}")
endforeach()
list(SORT names)
expect_equal("the consumer's tests (${MODE})" "group/fails;group/nested/deep;group/sees_environment;passes" "${names}")

run("${CMAKE_CTEST_COMMAND}" --test-dir "${build}" --output-on-failure)
file(STRINGS "${build}/Testing/Temporary/LastTestsFailed.log" failed)
list(TRANSFORM failed REPLACE "^[0-9]+:" "")
expect_equal("the failed tests (${MODE})" "group/fails" "${failed}")
if(EXISTS "${VARNO_WORK}/never_installed")
    message(FATAL_ERROR "the build installed something into ${VARNO_WORK}/never_installed")
endif()
message(STATUS "${MODE}: the library built with the consumer, its test cases discovered; only group/fails fails")
