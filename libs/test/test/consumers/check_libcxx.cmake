# The library under LLVM's standard library: the source tree built with clang++ -stdlib=libc++
# (warnings as errors) and installed into a prefix, the first example compiled against it running
# exactly as the same example of this build does, and the single-file program compiled with libc++
# running exactly as the same program linked against that prefix.
foreach(var IN ITEMS VARNO_SOURCE_DIR VARNO_BINARY_DIR VARNO_GENERATOR VARNO_CLANGXX VARNO_LIBDIR
                     VARNO_FIRST_STEPS VARNO_FIRST_STEPS_BUILT VARNO_SINGLE_FILE_PROGRAM)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_libcxx.cmake needs ${var}")
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

set(libcxx -stdlib=libc++)
set(library_build "${VARNO_BINARY_DIR}/library")
set(prefix "${VARNO_BINARY_DIR}/prefix")
file(REMOVE_RECURSE "${VARNO_BINARY_DIR}")

# Without optimisation: the point is that every file compiles and links with libc++, and a build
# that takes seconds keeps the suite quick.
configure_project("the library with ${VARNO_CLANGXX} ${libcxx} (Debian: clang, libc++-14-dev, libc++abi-14-dev)"
                  "${VARNO_SOURCE_DIR}" "${library_build}" "-DCMAKE_CXX_COMPILER=${VARNO_CLANGXX}"
                  "-DCMAKE_CXX_FLAGS=${libcxx}" "-DCMAKE_SHARED_LINKER_FLAGS=${libcxx}"
                  "-DCMAKE_EXE_LINKER_FLAGS=${libcxx}" -DVARNO_TEST_BUILD_TESTS=OFF -DVARNO_TEST_WERROR=ON)
build_project("the library with libc++" "${library_build}" --parallel 4)
run_apart("${CMAKE_COMMAND}" --install "${library_build}" --prefix "${prefix}")
must_succeed("installing the libc++ build")

# The example must take its standard library from libc++ alone: a libstdc++ coming in through the
# library would make a program of two standard libraries.
set(first_steps "${VARNO_BINARY_DIR}/first_steps")
set(libdir "${prefix}/${VARNO_LIBDIR}")
run_apart("${VARNO_CLANGXX}" -std=c++17 -Wall -Wextra -Wpedantic -Werror ${libcxx} "-I${prefix}/include"
    "${VARNO_FIRST_STEPS}" ${libcxx} "-L${libdir}" -lvarno_unit_test_framework "-Wl,-rpath,${libdir}"
    -o "${first_steps}")
must_succeed("building the first example with libc++")
run_apart(ldd "${first_steps}")
must_succeed("listing the example's libraries")
if(NOT run_output MATCHES "libc\\+\\+\\.so" OR run_output MATCHES "libstdc\\+\\+")
    message(FATAL_ERROR "the example is not linked with libc++ alone:\n${run_output}")
endif()

set(arguments --log_level=test_suite --report_level=detailed)
foreach(build IN ITEMS first_steps VARNO_FIRST_STEPS_BUILT)
    run_apart("${${build}}" ${arguments})
    without_testing_times(${build}_output "exit code ${run_result}\n--- stdout\n${run_output}\n--- stderr\n${run_errors}")
endforeach()
if(NOT first_steps_output STREQUAL VARNO_FIRST_STEPS_BUILT_output)
    message(FATAL_ERROR "the example built with libc++ runs otherwise than this build's:\n"
                        "libc++:\n${first_steps_output}\nthis build:\n${VARNO_FIRST_STEPS_BUILT_output}")
endif()

# The single-file mode under libc++, compared with the same program linked against the libc++ build.
run_apart("${CMAKE_COMMAND}" "-DVARNO_INCLUDE_DIR=${VARNO_SOURCE_DIR}" "-DVARNO_PREFIX=${prefix}"
    "-DVARNO_LIBDIR=${VARNO_LIBDIR}" "-DVARNO_PROGRAM_DIR=${VARNO_SINGLE_FILE_PROGRAM}"
    "-DVARNO_BINARY_DIR=${VARNO_BINARY_DIR}/single_file" "-DVARNO_CXX_COMPILER=${VARNO_CLANGXX}"
    "-DVARNO_CXX_FLAGS=${libcxx}" "-DVARNO_EXE_LINKER_FLAGS=${libcxx}"
    -P "${CMAKE_CURRENT_LIST_DIR}/check_single_file.cmake")
must_succeed("the single-file mode with libc++")
message(STATUS "the library, the first example and the single-file mode build and run with libc++")
