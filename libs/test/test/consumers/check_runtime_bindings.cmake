# How the shared library binds its own symbols: every writable object it exports (state a test
# program reads and writes inline, one-per-program statics) is reached through a binding made at
# program start, so that the program and the library share one copy; its own vtables and type
# information are bound inside the library, so that a program's start looks none of them up.
cmake_minimum_required(VERSION 3.25)
foreach(var IN ITEMS VARNO_LIBRARY VARNO_READELF)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_runtime_bindings.cmake needs ${var}")
    endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

# readelf's output for the library, one line a list item.
function(readelf out)
    run_apart("${VARNO_READELF}" -W ${ARGN} "${VARNO_LIBRARY}")
    must_succeed("readelf ${ARGN}")
    string(REPLACE ";" "," text "${run_output}")
    string(REPLACE "\n" ";" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The sections of data that stays writable while the program runs (not the relocated read-only
# data, which is write-protected once the program has started).
readelf(sections -S)
set(writable_sections)
foreach(line IN LISTS sections)
    if(NOT line MATCHES "^ *\\[ *([0-9]+)\\] +([^ ]+) ")
        continue()
    endif()
    set(index ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(name MATCHES "^\\.(t?data|t?bss)(\\.|$)" AND NOT name MATCHES "^\\.data\\.rel\\.ro")
        list(APPEND writable_sections ${index})
    endif()
endforeach()

# The symbols named by the library's dynamic relocations: what it binds when a program starts.
readelf(relocations -r)
set(bound)
foreach(line IN LISTS relocations)
    if(line MATCHES "^[0-9a-f]+ +[0-9a-f]+ +R_[A-Z0-9_]+ +[0-9a-f]+ +([^ ]+)")
        list(APPEND bound ${CMAKE_MATCH_1})
    endif()
endforeach()

readelf(symbols --dyn-syms)
set(unbound_writable)
set(writable_count 0)
set(bound_read_only)
foreach(line IN LISTS symbols)
    if(NOT line MATCHES "^ *[0-9]+: +[0-9a-f]+ +[0-9]+ +(OBJECT|TLS) +[A-Z_]+ +[A-Z_]+ +([0-9]+) +([^ ]+)$")
        continue()
    endif()
    set(section ${CMAKE_MATCH_2})
    set(name ${CMAKE_MATCH_3})
    if(section IN_LIST writable_sections)
        math(EXPR writable_count "${writable_count} + 1")
        if(NOT name IN_LIST bound)
            list(APPEND unbound_writable ${name})
        endif()
    elseif(name MATCHES "^_ZT[VIS]" AND name IN_LIST bound)
        list(APPEND bound_read_only ${name})
    endif()
endforeach()

if(writable_count LESS 3)
    message(FATAL_ERROR "found ${writable_count} writable exported objects in ${VARNO_LIBRARY}; "
                        "the fast path's state alone is three (is the readelf output read right?)")
endif()
if(unbound_writable)
    list(JOIN unbound_writable "\n  " names)
    message(FATAL_ERROR "writable objects the library binds inside itself, so that a program's copy "
                        "and the library's differ (add them to cmake/runtime_bound_symbols.dynlist):\n  ${names}")
endif()
if(bound_read_only)
    list(JOIN bound_read_only "\n  " names)
    message(FATAL_ERROR "vtables or type information of the library looked up at every program "
                        "start:\n  ${names}")
endif()
message(STATUS "${writable_count} writable exported objects, each bound at program start; "
               "no vtable or type information of the library looked up")
