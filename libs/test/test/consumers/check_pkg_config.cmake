# Builds a test program with the flags pkg-config gives for the installed package and the
# compiler alone, then runs it: its listing and its run.
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

# Only the installed package's directory is searched, so nothing else on the machine can stand in.
set(pkg_config "${CMAKE_COMMAND}" -E env "PKG_CONFIG_LIBDIR=${VARNO_PREFIX}/${VARNO_PKGCONFIGDIR}"
    --unset=PKG_CONFIG_PATH "${VARNO_PKG_CONFIG}")
run_apart(${pkg_config} --cflags --libs varno-unit-test-framework)
must_succeed("pkg-config")
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run_apart(${pkg_config} --variable=libdir varno-unit-test-framework)
string(STRIP "${run_output}" libdir)
get_filename_component(libdir "${libdir}" REALPATH)
if(NOT EXISTS "${libdir}/libvarno_unit_test_framework.so")
    message(FATAL_ERROR "pkg-config's libdir ${libdir} does not hold the library")
endif()

file(REMOVE_RECURSE "${VARNO_BINARY_DIR}")
file(MAKE_DIRECTORY "${VARNO_BINARY_DIR}")
separate_arguments(cxx_flags UNIX_COMMAND "${VARNO_CXX_FLAGS}")
separate_arguments(linker_flags UNIX_COMMAND "${VARNO_EXE_LINKER_FLAGS}")
set(program "${VARNO_BINARY_DIR}/plain")
run_apart("${VARNO_CXX_COMPILER}" -std=c++17 ${cxx_flags} "${VARNO_SOURCE}" ${flags} ${linker_flags}
          "-Wl,-rpath,${libdir}" -o "${program}")
must_succeed("compiling with the pkg-config flags")

run_apart("${program}" --list_content)
if(NOT run_result EQUAL 0 OR NOT run_output STREQUAL "vectors/\n    grows\n")
    message(FATAL_ERROR "unexpected listing (${run_result}):\n${run_output}${run_errors}")
endif()
run_apart("${program}")
if(NOT run_result EQUAL 0 OR NOT run_errors MATCHES "No errors detected")
    message(FATAL_ERROR "unexpected run (${run_result}):\n${run_output}${run_errors}")
endif()
message(STATUS "built with pkg-config flags: ${flags}")
