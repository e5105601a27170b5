#!/usr/bin/env bash
# Runs the hostile_streams program with its standard output on a full device (/dev/full) and then
# closed, and checks that it says so on the standard error stream and does not exit with 0,
# although the case it runs passes; then the same with the standard error stream, which must be
# said on the standard output; then a case that turns on the standard output's exceptions, on
# /dev/full: no exception may end the program.
#
# usage: unwritable_output.sh PROGRAM
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

expect() { # description, exit code, file that must hold the line, the line
    if [ "$2" = 0 ]; then
        echo "$1: exit code 0 for a run that could not be reported"; status=1
    fi
    if ! grep -qF "$4" "$3"; then
        echo "$1: no line \"$4\""; echo "--- what it wrote:"; cat "$3"; status=1
    fi
    if grep -q "^process state changed:" "$3"; then
        echo "$1: the process state changed"; status=1
    fi
}

out_line="Varno.Test output error: the standard output could not be written; what was written there is incomplete"
err_line="Varno.Test output error: the standard error stream could not be written; what was written there is incomplete"

program="$1"
passing=(--run_test=quiet --log_level=test_suite --report_level=detailed)

"$program" "${passing[@]}" >/dev/full 2>"$work/err" </dev/null
expect "standard output on /dev/full" $? "$work/err" "$out_line"
"$program" "${passing[@]}" >&- 2>"$work/err" </dev/null
expect "standard output closed" $? "$work/err" "$out_line"
"$program" "${passing[@]}" 2>/dev/full >"$work/out" </dev/null
expect "standard error on /dev/full" $? "$work/out" "$err_line"
"$program" --run_test=in_the_log/exceptions_on --log_level=test_suite >/dev/full 2>"$work/err" </dev/null
code=$?
expect "exceptions on, standard output on /dev/full" $code "$work/err" "$out_line"
if [ "$code" != 200 ] || grep -q "terminate" "$work/err"; then
    echo "exceptions on, standard output on /dev/full: exit $code"; cat "$work/err"; status=1
fi
exit $status
