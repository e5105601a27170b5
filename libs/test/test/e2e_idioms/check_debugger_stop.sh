#!/usr/bin/env bash
# Runs a test program under gdb with --break_on_failure=yes and checks that the debugger stopped
# with SIGTRAP inside the failed check, at the check's line of the source: the line that holds
# MARKER. Without the flag, the same run under gdb must not stop at all.
# usage: check_debugger_stop.sh SOURCE MARKER -- PROGRAM [ARG]...
set -u
source=$1 marker=$2
shift 3
line=$(grep -n -F -- "$marker" "$source" | head -1 | cut -d: -f1)
[ -n "$line" ] || { echo "no line holds '$marker' in $source"; exit 1; }
base=$(basename "$source")

stopped=$(timeout 120 gdb -nx -batch -ex run -ex bt --args "$@" --break_on_failure=yes 2>&1)
echo "$stopped" | grep -q "received signal SIGTRAP" || { echo "gdb did not stop with SIGTRAP:"; echo "$stopped"; exit 1; }
echo "$stopped" | grep -E "^#[0-9]+ .* at ([^ ]*/)?$base:$line\$" >/dev/null ||
    { echo "the stop's backtrace does not reach $base:$line:"; echo "$stopped"; exit 1; }

plain=$(timeout 120 gdb -nx -batch -ex run -ex bt --args "$@" 2>&1)
if echo "$plain" | grep -q "received signal"; then
    echo "without --break_on_failure the program stopped:"; echo "$plain"; exit 1
fi
echo "stopped at $base:$line"
