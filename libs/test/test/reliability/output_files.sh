#!/usr/bin/env bash
# Runs the output_files program with each output file on a full device (/dev/full), on a file
# system too small for it, and with two outputs named to one file. A file that could not be
# written must fail the run with exit code 200 and a line naming it, never crash it or let it
# report success; two outputs on one regular file are refused before any case runs, leaving a
# file that existed as it was.
#
# usage: output_files.sh PROGRAM
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
program="$1"

failed=0
fail() { echo "$*"; failed=1; status=1; }

# description, expected exit code, file of the standard error stream, the lines it must hold...
expect() {
    local what="$1" wanted="$2" code="$3" err="$4"
    shift 4
    failed=0
    if [ "$code" != "$wanted" ]; then
        fail "$what: exit code $code, not $wanted"
    fi
    local line
    for line in "$@"; do
        grep -qxF "$line" "$err" || fail "$what: no line \"$line\""
    done
    if grep -q "^process state changed:" "$err"; then
        fail "$what: the process state changed"
    fi
    if [ "$failed" != 0 ]; then
        echo "--- what it wrote on the standard error stream:"; cat "$err"
    fi
}

lost() { # the output's description
    echo "Varno.Test output error: $1 could not be written; what was written there is incomplete"
}

# ---- Each output file, and two at once, on a full device.
while IFS='|' read -r what args lines; do
    # shellcheck disable=SC2086
    "$program" $args >"$work/out" 2>"$work/err" </dev/null
    code=$?
    IFS=';' read -r -a wanted <<<"$lines"
    expected=()
    for line in "${wanted[@]}"; do expected+=("$(lost "$line")"); done
    expect "$what on /dev/full" 200 "$code" "$work/err" "${expected[@]}"
done <<'CASES'
the log at the success level|--log_file=/dev/full --log_level=success|the log file "/dev/full"
the XML log|--log_file=/dev/full --log_format=XML --log_level=all|the log file "/dev/full"
the report|--report_file=/dev/full --report_level=detailed|the report file "/dev/full"
the JUnit file|--junit_file=/dev/full|the JUnit file "/dev/full"
the HTML report|--html_report=/dev/full|the HTML report file "/dev/full"
the JUnit file and the HTML report|--junit_file=/dev/full --html_report=/dev/full|the HTML report file "/dev/full";the JUnit file "/dev/full"
CASES

# ---- A file system with 16 KiB of room: the file size limit of the process stands in for it
# (its signal ignored, a write past it fails as on a full disk); a real one as well where this
# user may mount a file system in a mount namespace of its own.
for output in "--junit_file" "--log_file"; do
    rm -f "$work/small.out"
    (
        trap '' XFSZ
        ulimit -f 16
        exec "$program" "$output=$work/small.out" --log_level=success
    ) >"$work/out" 2>"$work/err" </dev/null
    code=$?
    case "$output" in
    --junit_file) description="the JUnit file \"$work/small.out\"" ;;
    *) description="the log file \"$work/small.out\"" ;;
    esac
    expect "$output past a 16 KiB file size limit" 200 "$code" "$work/err" "$(lost "$description")"
done
if [ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null; then
    mkdir "$work/small"
    unshare --mount bash -c '
        mount -t tmpfs -o size=16k tmpfs "$2" || exit 99
        "$1" --junit_file="$2/j.xml" --html_report="$2/h.html" --log_level=nothing
    ' unshare "$program" "$work/small" >"$work/out" 2>"$work/err" </dev/null
    code=$?
    if [ "$code" = 99 ]; then
        echo "note: no 16 KiB file system could be mounted; the file size limit stood in for it"
    else
        expect "JUnit and HTML on a 16 KiB file system" 200 "$code" "$work/err" \
            "$(lost "the JUnit file \"$work/small/j.xml\"")"
    fi
else
    echo "note: no 16 KiB file system could be mounted; the file size limit stood in for it"
fi

# ---- Two outputs named to one file (by the same name or another path to it) are refused, and
# so are parameters that name no reporter or none a file it needs. Each refusal is checked with
# the file new and with the file holding an earlier run's content, which the refusal must leave
# as it was: the outputs' claims are decided before any file is opened (opening truncates).
cd "$work" || exit 1
while IFS='|' read -r first second line; do
    for before in new old; do
        rm -f shared.out
        [ "$before" = new ] || printf 'an earlier run\n' >shared.out
        "$program" "$first" "$second" >"$work/out" 2>"$work/err" </dev/null
        expect "$first $second ($before file)" 200 $? "$work/err" "Varno.Test internal framework error: $line"
        if grep -q "Running" "$work/out"; then
            fail "$first $second ($before file): cases ran"
        fi
        if [ "$before" = old ] && [ "$(cat shared.out 2>/dev/null)" != "an earlier run" ]; then
            fail "$first $second: the existing file was changed by the refusal; it holds:"
            cat shared.out
        fi
    done
done <<CASES
--log_file=shared.out|--junit_file=shared.out|the log file "shared.out" and the JUnit file "shared.out" are the same file; each output needs a file of its own
--log_file=shared.out|--report_file=./shared.out|the log file "shared.out" and the report file "./shared.out" are the same file; each output needs a file of its own
--report_file=shared.out|--html_report=shared.out|the report file "shared.out" and the HTML report file "shared.out" are the same file; each output needs a file of its own
--junit_file=shared.out|--html_report=../${work##*/}/shared.out|the JUnit file "shared.out" and the HTML report file "../${work##*/}/shared.out" are the same file; each output needs a file of its own
--reporter=junit:shared.out|--reporter=tap:shared.out|the JUnit file "shared.out" and the TAP file "shared.out" are the same file; each output needs a file of its own
--junit_file=shared.out|--reporter=json:./shared.out|the JUnit file "shared.out" and the JSON Lines file "./shared.out" are the same file; each output needs a file of its own
--log_file=shared.out|--reporter=tap:shared.out|the log file "shared.out" and the TAP file "shared.out" are the same file; each output needs a file of its own
--log_file=shared.out|--reporter=tapp:t.tap|--reporter=tapp:t.tap: no reporter is called "tapp"; --list_reporters lists them
--report_file=shared.out|--reporter=junit|--reporter=junit: the junit reporter writes a file of its own; name it, --reporter=junit:FILE
CASES
# A device may serve several outputs.
"$program" --log_file=/dev/null --report_file=/dev/null --junit_file=/dev/null --html_report=/dev/null \
    >"$work/out" 2>"$work/err" </dev/null
expect "every output on /dev/null" 201 $? "$work/err"
exit $status
