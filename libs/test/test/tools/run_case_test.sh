#!/usr/bin/env bash
# Checks what run_case.sh writes into a golden file for small made-up outputs: the XML streams
# pretty-printed so that two different documents never read alike, line numbers read as L unless
# kept, the library's own line numbers always read as L, and plain streams left as they are.
set -u
run_case=$(dirname "$0")/run_case.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# expect NAME EXPECTED_STDOUT_SECTION [run_case options...] -- printf-format
# The program prints the format on standard output and exits 0.
expect() {
    local name=$1 expected=$2
    shift 2
    local options=()
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    VARNO_E2E_RECORD=1 bash "$run_case" --golden "$work/$name.txt" "${options[@]}" -- printf "$1" >/dev/null 2>&1
    local actual
    actual=$(sed -n '/^--- stdout$/,/^--- stderr$/p' "$work/$name.txt" | sed '1d;$d')
    if [ "$actual" != "$expected" ]; then
        echo "=== $name: expected"
        echo "$expected"
        echo "=== got"
        echo "$actual"
        status=1
    fi
}

expect nested_elements $'<TestLog>\n  <TestSuite name="s">\n    <TestCase name="c">\n      <Error file="t.cpp" line="L">x</Error>\n    </TestCase>\n  </TestSuite>\n</TestLog>' \
    --xml-stdout -- '<TestLog><TestSuite name="s"><TestCase name="c"><Error file="t.cpp" line="7">x</Error></TestCase></TestSuite></TestLog>\n'
# White space the program wrote between two tags stays visible, so it differs from the tags alone.
expect written_white_space $'<TestLog>{{white space "\\x0A  "}}<TestSuite name="s"/>\n</TestLog>' \
    --xml-stdout -- '<TestLog>\n  <TestSuite name="s"/></TestLog>\n'
expect empty_element_on_one_line $'<TestResult>\n  <TestCase name="c" result="passed"></TestCase>\n</TestResult>' \
    --xml-stdout -- '<TestResult><TestCase name="c" result="passed"></TestCase></TestResult>\n'
# Not an XML stream: no line breaks are added.
expect plain_stream_unchanged '<a><b/></a>' -- '<a><b/></a>\n'
expect line_numbers_read_as_l 't.cpp(L): error in "c": x; dir/u.hpp(L); f.cpp:L: assert' \
    -- 't.cpp(12): error in "c": x; dir/u.hpp(3); f.cpp:50: assert\n'
expect line_numbers_kept 't.cpp(12): error; varno/test/impl/framework.ipp(L): info' \
    --keep-line-numbers -- 't.cpp(12): error; varno/test/impl/framework.ipp(345): info\n'
exit $status
