#!/usr/bin/env bash
# Measures the peak resident set size of runs of 10^4 and 10^5 test cases, with and without a
# JUnit report, and fails when the report makes the larger run grow by more than a small constant
# beyond what the test tree itself needs: the writer must keep nothing per test case.
#
# usage: junit_peak_rss.sh PEAK_RSS_WRAPPER CI_TREE_PROGRAM
set -u
wrapper=$1
program=$2
allowed_kb=1024
# Under AddressSanitizer freed memory is held in quarantine, which would count every freed
# per-case text as still in use; without the quarantine the sizes mean what they say.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() { "$wrapper" "$program" many "$@" --log_level=nothing 2>/dev/null | tail -n 1; }

plain_small=$(measure 10000)
plain_large=$(measure 100000)
junit_small=$(measure 10000 --junit_file="$work/small.xml")
junit_large=$(measure 100000 --junit_file="$work/large.xml")
echo "peak RSS (KB): without JUnit $plain_small / $plain_large, with JUnit $junit_small / $junit_large"
case "$plain_small$plain_large$junit_small$junit_large" in
'' | *[!0-9]*) echo "could not measure the peak RSS" >&2; exit 1 ;;
esac
growth=$(((junit_large - junit_small) - (plain_large - plain_small)))
if [ "$growth" -gt "$allowed_kb" ]; then
    echo "with JUnit, ten times the cases took $growth KB more than without (allowed: $allowed_kb KB)" >&2
    exit 1
fi
grep -c '<testcase ' "$work/large.xml" | grep -qx 100000 || { echo "the large JUnit file does not hold every case" >&2; exit 1; }
xmllint --noout "$work/large.xml"
