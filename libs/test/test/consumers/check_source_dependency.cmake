# Builds the source consumer project with Varno.Test taken as source (MODE fetch_content: a git
# repository made from the library's files, reached by a local URL; MODE add_subdirectory: the
# same files as a plain directory), and checks what CTest sees: the consumer's test cases and
# nothing of the library's own suite, exactly the failing case failing, nothing installed.
#   cmake -DMODE=fetch_content|add_subdirectory -DVARNO_REPOSITORY=<source root> -DVARNO_WORK=<dir>
#         -DVARNO_PROJECT=<source_project> -DVARNO_SOURCES=<dir of the program> -DVARNO_GENERATOR=<generator>
#         -DVARNO_CXX_COMPILER=... -DVARNO_CXX_FLAGS=... -DVARNO_EXE_LINKER_FLAGS=... -P check_source_dependency.cmake
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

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
        must_succeed("git ${step}")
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
configure_project("the consumer (${MODE})" "${VARNO_PROJECT}" "${build}" ${consumer_compiler_args}
                  "-DCMAKE_SHARED_LINKER_FLAGS=${VARNO_EXE_LINKER_FLAGS}" "-DVARNO_CONSUMER_SOURCE_DIR=${VARNO_SOURCES}"
                  "-DCMAKE_INSTALL_PREFIX=${VARNO_WORK}/never_installed" ${dependency_args})
build_project("the consumer (${MODE})" "${build}")

# One CTest test per test case of the consumer, and none of the library's own suite.
ctest_test_names(names "${build}")
list(SORT names)
expect_equal("the consumer's tests (${MODE})" "group/fails;group/nested/deep;group/sees_environment;passes" "${names}")

ctest_failed_tests(failed "${build}")
expect_equal("the failed tests (${MODE})" "group/fails" "${failed}")
if(EXISTS "${VARNO_WORK}/never_installed")
    message(FATAL_ERROR "the build installed something into ${VARNO_WORK}/never_installed")
endif()
message(STATUS "${MODE}: the library built with the consumer, its test cases discovered; only group/fails fails")
