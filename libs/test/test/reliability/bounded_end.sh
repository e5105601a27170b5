#!/usr/bin/env bash
# Runs a test program whose outcome is left to chance several times and checks that each run ends
# within a bounded time, with a failing exit code, and names the case that damaged the process:
# either the case's time-out is reported and the run goes on, or the library ends the program
# because the process can no longer go on (a line on standard error); the exit code is 200 both ways.
#
# usage: bounded_end.sh PROGRAM CASE [ARG]...
set -u
program="$1"
case_name="$2"
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for round in 1 2 3 4 5; do
    timeout 60 "$program" "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
    code=$?
    case "$code" in
    200)
        if grep -qF "Test is aborted: the process cannot go on after the fault caught in test case \"$case_name\"" "$work/stderr"; then
            outcome="ended by the library"
        elif grep -qF "fatal error in \"$case_name\": signal: SIGALRM (timeout while executing function)" "$work/stdout"; then
            outcome="time-out reported, run went on"
        else
            echo "round $round: exit 200 without naming $case_name"; status=1
        fi ;;
    124) echo "round $round: the program hung"; status=1 ;;
    *) echo "round $round: unexpected exit code $code"; status=1 ;;
    esac
    if grep -q "^process state changed:" "$work/stderr"; then
        echo "round $round: the process state changed"; status=1
    fi
    if [ "$status" != 0 ]; then
        echo "--- stdout"; cat "$work/stdout"; echo "--- stderr"; cat "$work/stderr"
        exit 1
    fi
    echo "round $round: $outcome"
done
