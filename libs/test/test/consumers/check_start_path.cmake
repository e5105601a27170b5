# How the shared library is laid out for a program's start: the functions that a start, an empty
# run and the program's end execute (cmake/start_path.list) lie together at the start of its code,
# the program's entry among them; with GCC the signal handlers' alternate stack lies after the small
# zero-initialised objects (in .lbss). Without that a start touches a page of code in every corner
# of the library, and nothing else would notice the loss.
cmake_minimum_required(VERSION 3.25)
foreach(var IN ITEMS VARNO_LIBRARY VARNO_READELF VARNO_START_PATH_LIST VARNO_COMPILER_ID)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_start_path.cmake needs ${var}")
    endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

# The function symbols of the recorded sections: .text.NAME, .text.startup.NAME and .text.hot.NAME
# hold NAME, .text.unlikely.NAME holds NAME.cold.
file(STRINGS ${VARNO_START_PATH_LIST} recorded REGEX "^\\.text\\.")
set(wanted)
foreach(section IN LISTS recorded)
    if(section MATCHES "^\\.text\\.unlikely\\.(.+)$")
        list(APPEND wanted "${CMAKE_MATCH_1}.cold")
    elseif(section MATCHES "^\\.text\\.(startup|hot)\\.(.+)$")
        list(APPEND wanted "${CMAKE_MATCH_2}")
    elseif(section MATCHES "^\\.text\\.(.+)$")
        list(APPEND wanted "${CMAKE_MATCH_1}")
    endif()
endforeach()

read_library_elf(sections -S)
set(text_index "")
set(lbss_index "")
foreach(line IN LISTS sections)
    if(line MATCHES "^ *\\[ *([0-9]+)\\] +\\.text +PROGBITS +([0-9a-f]+) ")
        set(text_index ${CMAKE_MATCH_1})
        math(EXPR text_start "0x${CMAKE_MATCH_2}")
    elseif(line MATCHES "^ *\\[ *([0-9]+)\\] +\\.lbss +NOBITS ")
        set(lbss_index ${CMAKE_MATCH_1})
    endif()
endforeach()
if(text_index STREQUAL "")
    message(FATAL_ERROR "no .text section found in ${VARNO_LIBRARY} (is the readelf output read right?)")
endif()

read_library_elf(symbols -s)
set(found 0)
set(found_bytes 0)
set(seen_addresses)
set(path_end ${text_start})
set(main_on_path FALSE)
set(stack_apart FALSE)
foreach(line IN LISTS symbols)
    if(NOT line MATCHES "^ *[0-9]+: +([0-9a-f]+) +([0-9]+) +FUNC +[A-Z_]+ +[A-Z_]+ +${text_index} +([^ ]+)$")
        if(line MATCHES " +([0-9]+) +([^ ]*s_alternate_stack[^ ]*)$" AND CMAKE_MATCH_1 STREQUAL lbss_index)
            set(stack_apart TRUE)
        endif()
        continue()
    endif()
    set(name ${CMAKE_MATCH_3})
    set(address ${CMAKE_MATCH_1})
    # An alias (a complete-object constructor of a base-object one) shares its function's bytes.
    if(NOT name IN_LIST wanted OR address IN_LIST seen_addresses)
        continue()
    endif()
    list(APPEND seen_addresses ${address})
    math(EXPR end "0x${CMAKE_MATCH_1} + ${CMAKE_MATCH_2}")
    if(end GREATER path_end)
        set(path_end ${end})
    endif()
    math(EXPR found "${found} + 1")
    math(EXPR found_bytes "${found_bytes} + ${CMAKE_MATCH_2}")
    if(name STREQUAL "main")
        set(main_on_path TRUE)
    endif()
endforeach()

# A recording holds about three hundred functions; one whose names mostly no longer match the
# library's functions would order nothing (record it again: libs/test/bench/record_start_path.py).
if(found LESS 100)
    message(FATAL_ERROR "only ${found} of the ${VARNO_START_PATH_LIST} functions found in ${VARNO_LIBRARY}")
endif()
if(NOT main_on_path)
    message(FATAL_ERROR "the library's main is not among the recorded start-up functions")
endif()
# Together: from the start of the code to the end of the last recorded function there is little
# more than the recorded functions themselves (their alignment, and what the compiler keeps apart,
# such as the linker's own code at the very start). Spread over the library, the span would be
# several times their size.
math(EXPR span "${path_end} - ${text_start}")
math(EXPR allowed "${found_bytes} + ${found_bytes} / 4 + 4096")
if(span GREATER allowed)
    message(FATAL_ERROR "the ${found} recorded start-up functions (${found_bytes} bytes) spread over "
                        "${span} bytes of the library's code: are they still placed first (cmake/VarnoStartPath.cmake)?")
endif()
if(VARNO_COMPILER_ID STREQUAL "GNU" AND NOT stack_apart)
    message(FATAL_ERROR "the signal handlers' alternate stack is not in .lbss after the other zero-initialised objects")
endif()
message(STATUS "${found} start-up functions (${found_bytes} bytes) within the first ${span} bytes of the library's code")
