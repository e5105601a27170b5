#!/usr/bin/env bash
# Runs every shard of a program, as CI jobs or Bazel would, and checks with junitparser that the
# shards' JUnit reports together hold every selected test case exactly once, each with the outcome
# it has in the whole run (a case that depends on another runs in that one's shard), in the
# whole run's order; the same with the shards given by Bazel's variables (which must touch the
# shard status file) and with a shuffled order (each shard still runs its own cases).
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

def outcome(case):
    kinds = [type(r).__name__ for r in case.result]
    return kinds[0] if kinds else "passed"

def cases(name):
    return [(c.classname, c.name, outcome(c)) for s in JUnitXml.fromfile(f"{work}/{name}.xml") for c in s]

everything = cases("all")
order = {case[:2]: i for i, case in enumerate(everything)}
problems = []
for kind in ("cli", "bazel", "random"):
    union = []
    for i in range(shards):
        mine = cases(f"{kind}_{i}")
        if kind == "random":
            if sorted(c[:2] for c in mine) != sorted(c[:2] for c in cases(f"cli_{i}")):
                problems.append(f"shuffled shard {i} runs other cases than shard {i} in order")
            mine = [c[:2] for c in mine]
        else:
            positions = [order.get(c[:2], -1) for c in mine]
            if positions != sorted(positions):
                problems.append(f"{kind} shard {i} does not keep the order of the whole run: {mine}")
            changed = [c for c in mine if c[:2] in order and everything[order[c[:2]]] != c]
            if changed:
                problems.append(f"{kind} shard {i}: outcomes other than in the whole run: {changed}")
        union += [c[:2] for c in mine]
    if sorted(union) != sorted(c[:2] for c in everything) or len(set(union)) != len(union):
        problems.append(f"{kind}: the shards together are not every case exactly once")
for p in problems:
    print("shard_union.sh: " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
exit $status
