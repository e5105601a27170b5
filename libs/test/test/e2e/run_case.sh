#!/usr/bin/env bash
# Runs one end-to-end case: a test program with given arguments and environment. Its exit code,
# standard output and standard error, normalised only where they truly vary (testing times and
# build-information values), are compared with a golden file, or recorded into it when
# VARNO_E2E_RECORD=1. XML streams are also checked for well-formedness with xmllint.
#
# usage: run_case.sh --golden FILE [--xml-stdout] [--xml-stderr] [--env NAME=VALUE]... -- PROGRAM [ARG]...
set -u

golden=""
xml_stdout=0
xml_stderr=0
envs=()
while [ $# -gt 0 ]; do
    case "$1" in
    --golden) golden="$2"; shift 2 ;;
    --xml-stdout) xml_stdout=1; shift ;;
    --xml-stderr) xml_stderr=1; shift ;;
    --env) envs+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "run_case.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -n "$golden" ] && [ $# -gt 0 ] || { echo "usage: run_case.sh --golden FILE [...] -- PROGRAM [ARG]..." >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A clean environment for the program: no runtime parameter leaks in from the caller's shell.
clean_env=()
while IFS= read -r name; do
    clean_env+=(-u "$name")
done < <(env | sed -n 's/^\(VARNO_[A-Z_]*\)=.*/\1/p')

env "${clean_env[@]}" "${envs[@]}" "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
code=$?

normalise() {
    sed -E \
        -e 's/; testing time: [0-9]+(ms|mks)//' \
        -e 's#<TestingTime>[0-9]+</TestingTime>#<TestingTime>T</TestingTime>#g' \
        -e 's/^(Platform|Compiler|STL     ): .*/\1: <build information>/' \
        -e 's/<BuildInfo platform="[^"]*" compiler="[^"]*" stl="[^"]*"/<BuildInfo platform="P" compiler="C" stl="S"/' \
        "$1"
}

{
    echo "--- exit code"
    echo "$code"
    echo "--- stdout"
    normalise "$work/stdout"
    echo "--- stderr"
    normalise "$work/stderr"
} >"$work/actual"

status=0
check_xml() {
    if ! command -v xmllint >/dev/null; then
        echo "xmllint is missing (Debian package libxml2-utils)" >&2
        status=1
    elif ! xmllint --noout "$1"; then
        echo "$2 is not well-formed XML" >&2
        status=1
    fi
}
[ $xml_stdout -eq 1 ] && check_xml "$work/stdout" "standard output"
[ $xml_stderr -eq 1 ] && check_xml "$work/stderr" "standard error"

if [ "${VARNO_E2E_RECORD:-0}" = 1 ]; then
    mkdir -p "$(dirname "$golden")"
    cp "$work/actual" "$golden"
    echo "recorded $golden"
elif [ ! -f "$golden" ]; then
    echo "no golden file $golden (record it with libs/test/test/e2e/record.sh)" >&2
    cat "$work/actual" >&2
    status=1
elif ! diff -u "$golden" "$work/actual"; then
    echo "output differs from $golden" >&2
    status=1
fi
exit $status
