# varno_discover_tests(): one CTest test per test case of a Varno.Test program.
#
#   varno_discover_tests(<target>
#       [EXTRA_ARGS <arg>...]            arguments added to every test's command line
#       [WORKING_DIRECTORY <dir>]        where the tests (and the discovery) run; default: the
#                                        current binary directory
#       [TEST_PREFIX <prefix>]           put before each test's name
#       [TEST_SUFFIX <suffix>]           put after each test's name
#       [PROPERTIES <name> <value>...]   test properties set on every test
#       [TEST_LIST <variable>]           variable that lists the tests in CTest; default:
#                                        <target>_TESTS
#       [DISCOVERY_TIMEOUT <seconds>]    how long the listing may take; default: 5
#       [DISCOVERY_MODE POST_BUILD|PRE_TEST])
#
# The program is asked for its test cases with --list_content, either right after it is built
# (POST_BUILD, the default, or the value of VARNO_DISCOVERY_MODE) or when CTest reads the tests
# (PRE_TEST, for programs that cannot run on the build machine at build time). Each test case
# becomes the test "<prefix><suite>/<case><suffix>" running the program with --run_test=<suite>/<case>.
# Values may hold semicolons and generator expressions.
include_guard(GLOBAL)

include("${CMAKE_CURRENT_LIST_DIR}/VarnoAddTests.cmake")

function(varno_discover_tests target)
    # Found from this file's place, not from a variable of the scope that included it: a project
    # that takes the library by add_subdirectory or FetchContent calls this from its own scope.
    set(_VARNO_ADD_TESTS_SCRIPT "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VarnoAddTests.cmake")
    cmake_parse_arguments(PARSE_ARGV 1 arg ""
        "WORKING_DIRECTORY;TEST_PREFIX;TEST_SUFFIX;TEST_LIST;DISCOVERY_TIMEOUT;DISCOVERY_MODE"
        "EXTRA_ARGS;PROPERTIES")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "varno_discover_tests: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT TARGET ${target})
        message(FATAL_ERROR "varno_discover_tests: ${target} is not a target")
    endif()
    get_property(type TARGET ${target} PROPERTY TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
        message(FATAL_ERROR "varno_discover_tests: ${target} is not an executable")
    endif()
    if(NOT arg_WORKING_DIRECTORY)
        set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    if(NOT arg_TEST_LIST)
        set(arg_TEST_LIST "${target}_TESTS")
    endif()
    if(NOT arg_DISCOVERY_TIMEOUT)
        set(arg_DISCOVERY_TIMEOUT 5)
    endif()
    if(NOT arg_DISCOVERY_MODE)
        if(VARNO_DISCOVERY_MODE)
            set(arg_DISCOVERY_MODE "${VARNO_DISCOVERY_MODE}")
        else()
            set(arg_DISCOVERY_MODE POST_BUILD)
        endif()
    endif()
    if(NOT arg_DISCOVERY_MODE MATCHES "^(POST_BUILD|PRE_TEST)$")
        message(FATAL_ERROR "varno_discover_tests: DISCOVERY_MODE must be POST_BUILD or PRE_TEST")
    endif()
    list(LENGTH arg_PROPERTIES property_items)
    math(EXPR odd "${property_items} % 2")
    if(odd)
        message(FATAL_ERROR "varno_discover_tests: PROPERTIES needs a value for every name")
    endif()

    # Several calls for one target (with other arguments, say) get files of their own.
    get_property(calls TARGET ${target} PROPERTY VARNO_DISCOVERY_CALLS)
    if(NOT calls)
        set(calls 0)
    endif()
    math(EXPR calls "${calls} + 1")
    set_property(TARGET ${target} PROPERTY VARNO_DISCOVERY_CALLS ${calls})
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_varno_${calls}")
    set(placeholder "${target}_NOT_BUILT")
    if(calls GREATER 1)
        string(APPEND placeholder "_${calls}")
    endif()

    # Multi-configuration generators build and test each configuration on its own.
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    if(multi_config)
        set(config_suffix "-$<CONFIG>")
        set(ctest_config_suffix "-\${CTEST_CONFIGURATION_TYPE}")
    else()
        set(config_suffix "")
        set(ctest_config_suffix "")
    endif()

    # The parameters go through a file rather than the discovery's command line, so that every
    # value arrives as it was given.
    set(params "")
    foreach(entry IN ITEMS WORKING_DIRECTORY:WORKING_DIRECTORY PREFIX:TEST_PREFIX SUFFIX:TEST_SUFFIX
                           TEST_LIST:TEST_LIST TIMEOUT:DISCOVERY_TIMEOUT)
        string(REPLACE ":" ";" entry "${entry}")
        list(GET entry 0 name)
        list(GET entry 1 argument)
        _varno_bracket(value "${arg_${argument}}")
        string(APPEND params "set(VARNO_DISCOVERY_${name} ${value})\n")
    endforeach()
    _varno_bracket(value "$<TARGET_FILE:${target}>")
    string(APPEND params "set(VARNO_DISCOVERY_EXECUTABLE ${value})\n")
    if(CMAKE_CROSSCOMPILING)
        _varno_bracket(value "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")
    else()
        set(value "")
    endif()
    string(APPEND params "set(VARNO_DISCOVERY_EMULATOR ${value})\n")
    # Each argument as one list element, even when it holds a semicolon.
    set(value "")
    foreach(item IN LISTS arg_EXTRA_ARGS)
        string(REPLACE ";" "\\;" item "${item}")
        _varno_bracket(quoted "${item}")
        string(APPEND value " ${quoted}")
    endforeach()
    string(APPEND params "set(VARNO_DISCOVERY_EXTRA_ARGS${value})\n")
    set(index 0)
    set(pending_name "")
    foreach(item IN LISTS arg_PROPERTIES)
        _varno_bracket(value "${item}")
        if(pending_name STREQUAL "")
            string(APPEND params "set(VARNO_DISCOVERY_PROPERTY_NAME_${index} ${value})\n")
            set(pending_name 1)
        else()
            string(APPEND params "set(VARNO_DISCOVERY_PROPERTY_VALUE_${index} ${value})\n")
            set(pending_name "")
            math(EXPR index "${index} + 1")
        endif()
    endforeach()
    string(APPEND params "set(VARNO_DISCOVERY_PROPERTY_COUNT ${index})\n")
    _varno_bracket(value "${base}_tests${config_suffix}.cmake")
    string(APPEND params "set(VARNO_DISCOVERY_TESTS_FILE ${value})\n")
    file(GENERATE OUTPUT "${base}_params${config_suffix}.cmake" CONTENT "${params}")

    if(arg_DISCOVERY_MODE STREQUAL "POST_BUILD")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DVARNO_DISCOVERY_PARAMS=${base}_params${config_suffix}.cmake"
                    -P "${_VARNO_ADD_TESTS_SCRIPT}"
            COMMENT "Discovering the test cases of ${target}"
            VERBATIM)
        set(refresh "")
    else()
        set(refresh
            "    if(EXISTS \"\${VARNO_DISCOVERY_EXECUTABLE}\" AND\n"
            "       (NOT EXISTS \"\${VARNO_DISCOVERY_TESTS_FILE}\" OR\n"
            "        \"\${VARNO_DISCOVERY_EXECUTABLE}\" IS_NEWER_THAN \"\${VARNO_DISCOVERY_TESTS_FILE}\"))\n"
            "        include(\"${_VARNO_ADD_TESTS_SCRIPT}\")\n"
            "    endif()\n")
        string(JOIN "" refresh ${refresh})
    endif()

    # Read by CTest: the tests of the configuration under test, or one failing placeholder test
    # while the program has not been built (or its test cases have not been discovered).
    set(include_file "${base}_include.cmake")
    file(WRITE "${include_file}"
        "set(VARNO_DISCOVERY_PARAMS \"${base}_params${ctest_config_suffix}.cmake\")\n"
        "if(EXISTS \"\${VARNO_DISCOVERY_PARAMS}\")\n"
        "    include(\"\${VARNO_DISCOVERY_PARAMS}\")\n"
        "${refresh}"
        "endif()\n"
        "if(EXISTS \"\${VARNO_DISCOVERY_PARAMS}\" AND EXISTS \"\${VARNO_DISCOVERY_TESTS_FILE}\")\n"
        "    include(\"\${VARNO_DISCOVERY_TESTS_FILE}\")\n"
        "else()\n"
        "    add_test(${placeholder} ${placeholder})\n"
        "endif()\n"
        "unset(VARNO_DISCOVERY_PARAMS)\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
