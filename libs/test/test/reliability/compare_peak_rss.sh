#!/usr/bin/env bash
# Runs a load case with SMALL and with ten times as many checks and fails when the peak resident
# set size of the larger run exceeds that of the smaller by more than a small constant: the memory
# a run needs must not grow with the number of checks. Standard output is discarded.
#
# usage: compare_peak_rss.sh SMALL PEAK_RSS_WRAPPER PROGRAM [ARG]...
set -u
small_checks=$1
large_checks=$((small_checks * 10))
wrapper=$2
shift 2
allowed_kb=1024

measure() {
    local rss
    rss=$(env RELIABILITY_CHECKS="$1" "$wrapper" "${@:2}" 2>/dev/null)
    echo "$rss" | tail -n 1
}

small=$(measure "$small_checks" "$@")
large=$(measure "$large_checks" "$@")
echo "peak RSS: $small KB with $small_checks checks, $large KB with $large_checks checks"
case "$small$large" in
'' | *[!0-9]*) echo "could not measure the peak RSS" >&2; exit 1 ;;
esac
if [ $((large - small)) -gt $allowed_kb ]; then
    echo "peak RSS grew by $((large - small)) KB with ten times the checks (allowed: $allowed_kb KB)" >&2
    exit 1
fi
