#!/usr/bin/env bash
# Runs every shard of a program, as CI jobs or Bazel would, and checks with junitparser that the
# shards' JUnit reports together hold every selected test case exactly once; the same with the
# shards given by Bazel's variables (which must touch the shard status file) and with a
# shuffled order (each shard still runs its own cases).
#
# usage: shard_union.sh PROGRAM SHARDS [ARG]...
set -u
program=$1
shards=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

"$program" "$@" --junit_file="$work/all.xml" --log_level=nothing --report_level=no || status=1
for ((i = 0; i < shards; ++i)); do
    "$program" "$@" --shard="$i/$shards" --junit_file="$work/cli_$i.xml" --log_level=nothing --report_level=no ||
        { echo "shard $i/$shards failed" >&2; status=1; }
    env TEST_TOTAL_SHARDS="$shards" TEST_SHARD_INDEX="$i" TEST_SHARD_STATUS_FILE="$work/status_$i" \
        XML_OUTPUT_FILE="$work/bazel_$i.xml" "$program" "$@" --log_level=nothing --report_level=no ||
        { echo "Bazel shard $i/$shards failed" >&2; status=1; }
    [ -f "$work/status_$i" ] || { echo "Bazel shard $i did not touch the shard status file" >&2; status=1; }
    "$program" "$@" --shard="$i/$shards" --random=11 --junit_file="$work/random_$i.xml" --log_level=nothing \
        --report_level=no || status=1
done

/usr/bin/python3 - "$work" "$shards" <<'PY' || status=1
import sys
from junitparser import JUnitXml

work, shards = sys.argv[1], int(sys.argv[2])

def cases(name):
    return [(c.classname, c.name) for s in JUnitXml.fromfile(f"{work}/{name}.xml") for c in s]

everything = cases("all")
problems = []
for kind in ("cli", "bazel", "random"):
    union = []
    for i in range(shards):
        mine = cases(f"{kind}_{i}")
        if kind == "random" and sorted(mine) != sorted(cases(f"cli_{i}")):
            problems.append(f"shuffled shard {i} runs other cases than shard {i} in order")
        if kind == "cli" and mine != everything[i::shards]:
            problems.append(f"shard {i} is not every {shards}th case from case {i}: {mine}")
        union += mine
    if sorted(union) != sorted(everything) or len(set(union)) != len(union):
        problems.append(f"{kind}: the shards together are not every case exactly once")
for p in problems:
    print("shard_union.sh: " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
exit $status
