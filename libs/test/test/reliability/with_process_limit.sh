#!/usr/bin/env bash
# Runs a golden case (tools/run_case.sh) of a program allowed only N processes of its user: as
# root, under a user id of its own that runs nothing else (a limit on processes does not hold for
# root, and another user's processes would count), so that what the program may start is known.
# Exits 77 (skipped) where that cannot be set up: not root, no setpriv, or a build the user cannot
# reach.
# usage: with_process_limit.sh N RUN_CASE GOLDEN PROGRAM [ARG]...
set -u
limit=$1 run_case=$2 golden=$3
shift 3
uid=64999
[ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || exit 77
setpriv --reuid=$uid --regid=$uid --clear-groups test -x "$1" || exit 77
exec bash "$run_case" --golden "$golden" -- \
    setpriv --reuid=$uid --regid=$uid --clear-groups bash -c "ulimit -u $limit && cd / && exec \"\$@\"" limited "$@"
