#!/usr/bin/env bash
# Runs a test program with its standard output on a full device (/dev/full) and then closed, and
# checks that it says so on the standard error stream and does not exit with 0, although its tests
# pass; then the same with the standard error stream, which must be said on the standard output.
#
# usage: unwritable_output.sh PROGRAM [ARG]...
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

"$@" >/dev/full 2>"$work/err" </dev/null
expect "standard output on /dev/full" $? "$work/err" "$out_line"
"$@" >&- 2>"$work/err" </dev/null
expect "standard output closed" $? "$work/err" "$out_line"
"$@" 2>/dev/full >"$work/out" </dev/null
expect "standard error on /dev/full" $? "$work/out" "$err_line"
exit $status
