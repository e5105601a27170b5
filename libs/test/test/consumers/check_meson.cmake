# Configures, builds and tests the Meson consumer against the installed package, found through
# pkg-config in the moved prefix alone: Meson must list its three tests and see them all as it
# expects (the failing selection fails).
#   cmake -DVARNO_PREFIX=<prefix> -DVARNO_PKGCONFIGDIR=<dir> -DVARNO_MESON=<meson> -DVARNO_SOURCE_DIR=<meson_project>
#         -DVARNO_BINARY_DIR=<dir> -DVARNO_CXX_COMPILER=... -DVARNO_CXX_FLAGS=... -DVARNO_EXE_LINKER_FLAGS=...
#         -P check_meson.cmake
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)
set(meson "${CMAKE_COMMAND}" -E env "PKG_CONFIG_LIBDIR=${VARNO_PREFIX}/${VARNO_PKGCONFIGDIR}" --unset=PKG_CONFIG_PATH
    "CXX=${VARNO_CXX_COMPILER}" "CXXFLAGS=${VARNO_CXX_FLAGS}" "LDFLAGS=${VARNO_EXE_LINKER_FLAGS}" "${VARNO_MESON}")

file(REMOVE_RECURSE "${VARNO_BINARY_DIR}")
run(${meson} setup "${VARNO_BINARY_DIR}" "${VARNO_SOURCE_DIR}")
must_succeed("meson setup")
run(${meson} compile -C "${VARNO_BINARY_DIR}")
must_succeed("meson compile")
run(${meson} test -C "${VARNO_BINARY_DIR}" --list)
string(REGEX MATCHALL "[a-z_]+ *\n" listed "${run_output}")
string(REGEX REPLACE "[ \n]" "" listed "${listed}")
if(NOT listed STREQUAL "passes;vectors;fails")
    message(FATAL_ERROR "meson test --list gives '${listed}':\n${run_output}")
endif()
run(${meson} test -C "${VARNO_BINARY_DIR}" --print-errorlogs)
if(NOT run_result EQUAL 0 OR NOT run_output MATCHES "\nOk: +2 *\n" OR NOT run_output MATCHES "\nExpected Fail: +1 *\n"
   OR NOT run_output MATCHES "\nFail: +0 *\n")
    message(FATAL_ERROR "meson test did not see two passes and one expected failure:\n${run_output}")
endif()
message(STATUS "the Meson consumer builds through pkg-config and its tests run as expected")
