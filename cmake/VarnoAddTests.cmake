# Test discovery for Varno.Test programs: asks a built test program for its test cases
# (--list_content) and writes a CTest file with one test per test case, run with --run_test=PATH.
# Run as a script (cmake -D VARNO_DISCOVERY_PARAMS=FILE -P VarnoAddTests.cmake) after the build,
# or included from the CTest include file with VARNO_DISCOVERY_PARAMS set; included without it,
# it only defines its helpers.

# A bracket argument holding `value` exactly, whatever brackets and equals signs it contains.
function(_varno_bracket out value)
    set(eq "=")
    string(FIND "${value}" "]${eq}]" at)
    while(NOT at EQUAL -1)
        string(APPEND eq "=")
        string(FIND "${value}" "]${eq}]" at)
    endwhile()
    set(${out} "[${eq}[${value}]${eq}]" PARENT_SCOPE)
endfunction()

# The bracket arguments of every element of the list variable `list_var`, separated by blanks.
function(_varno_bracket_list out list_var)
    set(result "")
    foreach(item IN LISTS ${list_var})
        _varno_bracket(quoted "${item}")
        string(APPEND result " ${quoted}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The line `encoded` of the listing as it was, from the encoding made before the split.
function(_varno_decode_line out encoded escape)
    string(REPLACE "${escape}4" ";" line "${encoded}")
    string(REPLACE "${escape}3" "\\" line "${line}")
    string(REPLACE "${escape}2" "]" line "${line}")
    string(REPLACE "${escape}1" "[" line "${line}")
    string(REPLACE "${escape}0" "${escape}" line "${line}")
    set(${out} "${line}" PARENT_SCOPE)
endfunction()

function(_varno_discover_tests)
    set(executable "${VARNO_DISCOVERY_EXECUTABLE}")
    if(NOT EXISTS "${executable}")
        message(FATAL_ERROR "Varno.Test discovery: the test program ${executable} does not exist")
    endif()
    # An empty --run_test on the command line hides a VARNO_TESTS_TO_RUN in the environment, so
    # that the listing always holds every test case.
    execute_process(
        COMMAND ${VARNO_DISCOVERY_EMULATOR} "${executable}" --list_content --run_test=
        WORKING_DIRECTORY "${VARNO_DISCOVERY_WORKING_DIRECTORY}"
        TIMEOUT ${VARNO_DISCOVERY_TIMEOUT}
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR
            "Varno.Test discovery: '${executable} --list_content' failed (${result})\n"
            "Standard output:\n${output}\nStandard error:\n${errors}")
    endif()
    # A program that answers lists its test cases on standard output and writes nothing else but
    # Varno.Test's warnings; one that ran its tests instead printed its report on standard error.
    string(REGEX REPLACE "(^|\n)Varno\\.Test warning: [^\n]*" "" unexpected_errors "${errors}")
    string(STRIP "${unexpected_errors}" unexpected_errors)
    if(NOT unexpected_errors STREQUAL "")
        message(FATAL_ERROR
            "Varno.Test discovery: ${executable} did not answer --list_content with the list of its "
            "test cases (it wrote to standard error, as a test run does; is it a Varno.Test program "
            "with the library's main?)\nStandard output:\n${output}\nStandard error:\n${errors}")
    endif()

    # A list of lines would take a '[' or ']' in a name as the start or end of a group, within
    # which no ';' ends an element, and a '\' as an escape: one such name would merge the lines
    # after it. So each of these characters is encoded before the split (the escape byte E as
    # E0, then '[' ']' '\' ';' as E1 to E4) and decoded in each line.
    string(ASCII 1 escape)
    string(REPLACE "${escape}" "${escape}0" output "${output}")
    string(REPLACE "[" "${escape}1" output "${output}")
    string(REPLACE "]" "${escape}2" output "${output}")
    string(REPLACE "\\" "${escape}3" output "${output}")
    string(REPLACE ";" "${escape}4" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")

    _varno_bracket_list(extra_args VARNO_DISCOVERY_EXTRA_ARGS)
    _varno_bracket(working_directory "${VARNO_DISCOVERY_WORKING_DIRECTORY}")
    # The caller's properties but LABELS, which is merged with each test case's own labels.
    set(properties "")
    set(caller_labels "")
    math(EXPR last_property "${VARNO_DISCOVERY_PROPERTY_COUNT} - 1")
    if(VARNO_DISCOVERY_PROPERTY_COUNT GREATER 0)
        foreach(i RANGE ${last_property})
            if(VARNO_DISCOVERY_PROPERTY_NAME_${i} STREQUAL "LABELS")
                list(APPEND caller_labels ${VARNO_DISCOVERY_PROPERTY_VALUE_${i}})
                continue()
            endif()
            _varno_bracket(name "${VARNO_DISCOVERY_PROPERTY_NAME_${i}}")
            _varno_bracket(value "${VARNO_DISCOVERY_PROPERTY_VALUE_${i}}")
            string(APPEND properties " ${name} ${value}")
        endforeach()
    endif()
    set(command "")
    foreach(part IN LISTS VARNO_DISCOVERY_EMULATOR ITEMS "${executable}")
        _varno_bracket(quoted "${part}")
        string(APPEND command " ${quoted}")
    endforeach()

    set(content "# Generated by Varno.Test discovery from ${executable}\n")
    # A case skipped at run time says so in the short report (or the XML report), which the
    # tests ask for unless the caller chose a report level of their own.
    set(report_level "")
    if(NOT VARNO_DISCOVERY_EXTRA_ARGS MATCHES "(^|;)--report_level=")
        set(report_level " [=[--report_level=short]=]")
    endif()
    _varno_bracket(skipped "1 test case out of 1 skipped|test_cases_skipped=\"1\"")
    set(open_suites 0)
    set(names "")
    set(line_number 0)
    foreach(line IN LISTS lines)
        math(EXPR line_number "${line_number} + 1")
        if(line STREQUAL "")
            continue()
        endif()
        _varno_decode_line(line "${line}" "${escape}")
        string(REGEX MATCH "^ +" indentation "${line}")
        string(LENGTH "${indentation}" width)
        math(EXPR depth "${width} / 4")
        math(EXPR rest "${width} % 4")
        string(SUBSTRING "${line}" ${width} -1 name)
        # A disabled case ends its line with " (disabled...)", after its labels.
        set(disabled FALSE)
        string(FIND "${name}" " (disabled" at)
        if(NOT at EQUAL -1)
            set(disabled TRUE)
            string(SUBSTRING "${name}" 0 ${at} name)
        endif()
        # Labels follow the name, each as " @label"; a suite's labels reach every case beneath it.
        set(own_labels "")
        string(FIND "${name}" " @" at)
        if(NOT at EQUAL -1)
            math(EXPR labels_start "${at} + 2")
            string(SUBSTRING "${name}" ${labels_start} -1 own_labels)
            string(SUBSTRING "${name}" 0 ${at} name)
            string(REPLACE " @" ";" own_labels "${own_labels}")
        endif()
        if(NOT rest EQUAL 0 OR depth GREATER open_suites OR name STREQUAL "" OR name STREQUAL "/")
            message(FATAL_ERROR
                "Varno.Test discovery: line ${line_number} of the listing of ${executable} is not a "
                "test unit: '${line}'")
        endif()
        set(open_suites ${depth})
        if(depth EQUAL 0)
            set(inherited_labels "")
            set(parent_path "")
            set(parent_selection "")
        else()
            math(EXPR parent "${depth} - 1")
            set(inherited_labels ${labels_below_${parent}})
            set(parent_path "${path_below_${parent}}/")
            set(parent_selection "${selection_below_${parent}}")
        endif()
        set(is_suite FALSE)
        if(name MATCHES "/$")
            set(is_suite TRUE)
            string(REGEX REPLACE "/$" "" name "${name}")
        endif()
        # The selection names each level exactly: the characters that the run-test syntax reads
        # (',' '/' '*' '\', and '!' or '@' where a pattern starts) are escaped, and a leading '/'
        # keeps a top-level case's name from matching test cases of that name further down.
        string(REPLACE "\\" "\\\\" escaped "${name}")
        foreach(special IN ITEMS , / *)
            string(REPLACE "${special}" "\\${special}" escaped "${escaped}")
        endforeach()
        string(REGEX REPLACE "^([!@])" "\\\\\\1" escaped "${escaped}")
        set(path "${parent_path}${name}")
        if(depth GREATER 0)
            set(selection "${parent_selection}/${escaped}")
        elseif(is_suite)
            set(selection "${escaped}")
        else()
            set(selection "/${escaped}")
        endif()
        if(is_suite)
            math(EXPR open_suites "${depth} + 1")
            set(labels_below_${depth} ${inherited_labels} ${own_labels})
            set(path_below_${depth} "${path}")
            set(selection_below_${depth} "${selection}")
            continue()
        endif()
        set(test_name "${VARNO_DISCOVERY_PREFIX}${path}${VARNO_DISCOVERY_SUFFIX}")
        _varno_bracket(quoted_name "${test_name}")
        _varno_bracket(run_test "--run_test=${selection}")
        string(APPEND content
            "add_test(${quoted_name}${command} ${run_test}${report_level}${extra_args})\n"
            "set_tests_properties(${quoted_name} PROPERTIES WORKING_DIRECTORY ${working_directory}"
            " SKIP_REGULAR_EXPRESSION ${skipped}")
        if(disabled)
            string(APPEND content " DISABLED TRUE")
        endif()
        string(APPEND content "${properties}")
        set(case_labels ${caller_labels} ${inherited_labels} ${own_labels})
        if(case_labels)
            list(REMOVE_DUPLICATES case_labels)
            _varno_bracket(quoted_labels "${case_labels}")
            string(APPEND content " LABELS ${quoted_labels}")
        endif()
        string(APPEND content ")\n")
        string(APPEND names " ${quoted_name}")
    endforeach()
    string(APPEND content "set(${VARNO_DISCOVERY_TEST_LIST}${names})\n")
    file(WRITE "${VARNO_DISCOVERY_TESTS_FILE}" "${content}")
endfunction()

if(DEFINED VARNO_DISCOVERY_PARAMS)
    include("${VARNO_DISCOVERY_PARAMS}")
    _varno_discover_tests()
endif()
