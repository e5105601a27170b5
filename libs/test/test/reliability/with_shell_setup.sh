#!/usr/bin/env bash
# Runs a program in what a shell set up for it: every descriptor above the standard streams
# closed (so that a limit on descriptors counts only the program's own), then the given shell
# commands (a ulimit, a trap that ignores a signal), then the program in this process.
# usage: with_shell_setup.sh COMMANDS PROGRAM [ARG]...
set -u
setup=$1
shift
for fd in /proc/$$/fd/*; do
    fd=${fd##*/}
    if [ "$fd" -gt 2 ] 2>/dev/null; then
        eval "exec $fd>&-" 2>/dev/null
    fi
done
eval "$setup"
exec "$@"
