# The library's start-up path: the functions that a test program's start, an empty run and the
# program's end execute (cmake/start_path.list, one section a function, recorded by
# libs/test/bench/record_start_path.py) are placed together at the start of the library's code, so
# that a start faults in a few pages of code instead of a page in each corner of half a megabyte.
#
# The linker script is the linker's own default one for a shared library, as the compiler drives
# it with this build's flags, with the recorded sections named first in its .text output section:
# everything else is laid out exactly as without it, and the code stays one .text section (which
# valgrind and other tools expect). A linker that does not print its default script (gold, lld)
# links the library as it is, without the ordering.
#
# varno_start_path_script(<var>) sets <var> to the generated script, or to "" where the linker
# gives no script to start from.
function(varno_start_path_script out)
    set(${out} "" PARENT_SCOPE)
    set(list_file ${PROJECT_SOURCE_DIR}/cmake/start_path.list)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    set(work ${CMAKE_BINARY_DIR}/varno_start_path)
    file(MAKE_DIRECTORY ${work})
    separate_arguments(compile_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
    separate_arguments(link_flags UNIX_COMMAND "${CMAKE_SHARED_LINKER_FLAGS}")
    execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} ${compile_flags} ${link_flags} -shared -x c++ /dev/null
                -o ${work}/probe.so -Wl,--verbose
        OUTPUT_VARIABLE verbose ERROR_QUIET RESULT_VARIABLE failed)
    set(rule "==================================================")
    string(FIND "${verbose}" "${rule}" first)
    string(FIND "${verbose}" "${rule}" last REVERSE)
    if(failed OR first EQUAL -1 OR last LESS_EQUAL first)
        message(STATUS "Start-up path: the linker printed no default script; the library's code is not ordered")
        return()
    endif()
    string(LENGTH "${rule}" rule_length)
    math(EXPR begin "${first} + ${rule_length}")
    math(EXPR length "${last} - ${begin}")
    string(SUBSTRING "${verbose}" ${begin} ${length} script)

    file(STRINGS ${list_file} sections REGEX "^\\.text\\.")
    # The compiler's and the C library's own pieces that every start and end runs (frame_dummy,
    # the registration of the library's destructors, atexit) come first, and the static
    # initialisers that a compiler puts in one start-up section per object (clang).
    set(patterns "    *crtbeginS.o(.text .text.*)\n    *libc_nonshared.a:*(.text .text.*)\n    *(.text.startup)\n")
    foreach(section IN LISTS sections)
        # A function that one compiler puts in a section of its own, another may put in its
        # start-up or hot section (GCC's main is in .text.startup.main, clang's in .text.main).
        if(section MATCHES "^\\.text\\.(startup|hot)\\.(.+)$")
            set(function ${CMAKE_MATCH_2})
        elseif(section MATCHES "^\\.text\\.unlikely\\.")
            string(APPEND patterns "    *(${section})\n")
            continue()
        else()
            string(REGEX REPLACE "^\\.text\\." "" function "${section}")
        endif()
        string(APPEND patterns "    *(.text.${function} .text.startup.${function} .text.hot.${function})\n")
    endforeach()
    # The opening of the .text output section: "  .text  :\n  {\n".
    string(REGEX MATCH "\n  \\.text[ \t]*:[ \t]*\n  {\n" opening "${script}")
    if(opening STREQUAL "" OR NOT sections)
        message(STATUS "Start-up path: no .text output section in the linker's default script; the library's code is not ordered")
        return()
    endif()
    string(REPLACE "${opening}" "${opening}    /* The library's start-up path (cmake/start_path.list). */\n${patterns}"
           script "${script}")
    # Written only when it changed, so that a new configure does not relink the library.
    file(WRITE ${work}/start_path.ld.new "${script}")
    configure_file(${work}/start_path.ld.new ${work}/start_path.ld COPYONLY)
    set(${out} ${work}/start_path.ld PARENT_SCOPE)
endfunction()
