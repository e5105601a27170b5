#!/usr/bin/env bash
# Runs a test program whose outputs go to files: its exit code, standard output, standard error
# and every file it wrote into the case's own directory (named by @W@ in the arguments) are
# compared with a golden file (recorded when VARNO_E2E_RECORD=1); @SEMICOLON@ in an --env value
# is a ';'. Every *.xml file must be well-formed for xmllint; with --junit-counts JUNIT REPORT, the JUnit file read by Debian's
# python3-junitparser must give the counts of the short plain report in REPORT.
# Every *.jsonl file must be JSON Lines for jq: one object a line, each with its "event".
# With --prove FILE, the TAP stream in FILE is read by prove (Debian's perl), whose summary joins
# the golden file: its counts, the failed and skipped points, any parse error. Debian's prove knows
# TAP up to version 13, so the stream is also read by a reader of TAP version 14, node-tap-parser
# in strict mode, whose summary joins the golden too: version, plan, counts, the failed points,
# every parse error and every line that is not TAP.
# With --signal SIG FILE TEXT, the program is sent SIG as soon as FILE (in the case's directory)
# holds TEXT, so that it is stopped in the middle of its run at a known point.
# Only what varies is normalised: times (a case's processor time, which a worker does not measure,
# left out), timestamps, the host name, and source line numbers (of the
# library and of the test program, which move with every edit and are not what these cases check).
#
# usage: output_case.sh --golden FILE [--env NAME=VALUE]... [--junit-counts JUNIT REPORT]
#                       [--prove FILE] [--signal SIG FILE TEXT] -- PROGRAM [ARG]...
set -u
here=$(cd "$(dirname "$0")" && pwd)
golden=""
envs=()
junit_counts=()
signal=()
prove_files=()
while [ $# -gt 0 ]; do
    case "$1" in
    --golden) golden="$2"; shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    --junit-counts) junit_counts=("$2" "$3"); shift 3 ;;
    --signal) signal=("$2" "$3" "$4"); shift 4 ;;
    --prove) prove_files+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "output_case.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"

args=()
for a in "$@"; do args+=("${a//@W@/$work/files}"); done
envs_expanded=()
# @SEMICOLON@ stands for a ';', which a CMake list cannot hold.
for e in "${envs[@]}"; do e="${e//@W@/$work/files}"; envs_expanded+=("${e//@SEMICOLON@/;}"); done

clean_env=()
while IFS= read -r name; do
    clean_env+=(-u "$name")
done < <(env | sed -n 's/^\(VARNO_[A-Z_]*\|TEST_[A-Z_]*\|XML_OUTPUT_FILE\|TESTBRIDGE_[A-Z_]*\)=.*/\1/p')

if [ ${#signal[@]} -eq 0 ]; then
    (cd "$work/files" && env "${clean_env[@]}" "${envs_expanded[@]}" "${args[@]}" >"$work/stdout" 2>"$work/stderr" </dev/null)
    code=$?
else
    (cd "$work/files" && exec env "${clean_env[@]}" "${envs_expanded[@]}" "${args[@]}" >"$work/stdout" 2>"$work/stderr" </dev/null) &
    pid=$!
    # Waits for the point, however long the machine takes to reach it (the test's own time
    # limit bounds the wait).
    until grep -q -F -- "${signal[2]}" "$work/files/${signal[1]}" 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill "-${signal[0]}" "$pid" 2>/dev/null
    wait "$pid"
    code=$?
fi

normalise() {
    sed -E \
        -e "s#$work/files/##g" \
        -e 's/; testing time: [0-9]+(ms|mks)//' \
        -e 's#<TestingTime>[0-9]+</TestingTime>#<TestingTime>T</TestingTime>#g' \
        -e 's#([A-Za-z0-9_./-]+\.(ipp|cpp))\(([0-9]+)\)#\1(L)#g' \
        -e 's#(file="[A-Za-z0-9_./-]+\.(ipp|cpp)" line=")[0-9]+"#\1L"#g' \
        -e 's/ time="[0-9]+\.[0-9]{3}"/ time="T"/g' \
        -e 's/ timestamp="[0-9T:-]+"/ timestamp="TS"/g' \
        -e 's/ hostname="[^"]*"/ hostname="H"/g' \
        -e 's/ +>$/>/' \
        -e 's/^( +line: )[0-9]+$/\1L/' \
        -e 's/^(::[a-z]+ file=[A-Za-z0-9_./-]+\.(ipp|cpp),line=)[0-9]+/\1L/' \
        -e 's/("file":"[A-Za-z0-9_./-]+\.(ipp|cpp)","line":)[0-9]+/\1L/g' \
        -e 's/"cpu_us":[0-9]+,//g' \
        -e 's/"wall_us":[0-9]+/"wall_us":T/g' \
        "$1"
}

{
    echo "--- exit code"
    echo "$code"
    echo "--- stdout"
    normalise "$work/stdout"
    echo "--- stderr"
    normalise "$work/stderr"
    for f in $(cd "$work/files" && ls); do
        echo "--- file $f"
        normalise "$work/files/$f"
    done
    for f in "${prove_files[@]}"; do
        echo "--- prove $f"
        # The timing line says how long prove took.
        (cd "$work/files" && prove -e cat "$f" 2>&1; echo "exit $?") | sed -E 's/^(Files=[0-9]+, Tests=[0-9]+), .*/\1/'
        echo "--- tap-parser $f"
        # Debian's modules are where its own node looks; another node is told.
        NODE_PATH=/usr/share/nodejs tap-parser --strict -j 0 <"$work/files/$f" >"$work/tap.json"
        tap_status=$?
        jq -r -f "$here/tap_summary.jq" "$work/tap.json"
        echo "exit $tap_status"
    done
} >"$work/actual"

status=0
for f in "$work"/files/*.xml; do
    [ -e "$f" ] || continue
    if ! xmllint --noout "$f"; then
        echo "$(basename "$f") is not well-formed XML" >&2
        status=1
    fi
done
for f in "$work"/files/*.jsonl; do
    [ -e "$f" ] || continue
    if ! jq -e -s 'all(.[]; (.event | type) == "string")' "$f" >/dev/null ||
        [ "$(jq -c . "$f" | wc -l)" != "$(wc -l <"$f")" ]; then
        echo "$(basename "$f") is not JSON Lines of events" >&2
        status=1
    fi
done
if [ ${#junit_counts[@]} -gt 0 ]; then
    /usr/bin/python3 "$here/junit_counts.py" "$work/files/${junit_counts[0]}" "$work/files/${junit_counts[1]}" || status=1
fi

if [ "${VARNO_E2E_RECORD:-0}" = 1 ]; then
    cp "$work/actual" "$golden"
    echo "recorded $golden"
elif [ ! -f "$golden" ]; then
    echo "no golden file $golden (record it with libs/test/test/tools/record.sh)" >&2
    cat "$work/actual" >&2
    status=1
elif ! diff -a -u "$golden" "$work/actual"; then
    echo "output differs from $golden" >&2
    status=1
fi
exit $status
