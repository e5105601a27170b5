#!/usr/bin/env bash
# Benchmarks Varno.Test against GoogleTest, Catch2 and doctest, from a fresh clone in one command:
# installs the missing tools (Debian packages), builds the "bench" preset, measures, and prints
# one table with every figure and Varno.Test's ratio to the best peer.
#
#   libs/test/bench/run_benchmarks.sh [--build-dir DIR] [--micro] [--isolation] [--html] [measure.py options...]
#
# --build-dir DIR  build there instead of the preset's build/bench
# --micro          also run the Google Benchmark microbenchmarks of the library's hot paths
# --isolation      also measure the isolated and parallel runs (isolation_bench.py)
# --html           also measure the HTML page of a 100,000-case run: its size, and the time
#                  headless Chromium takes to load and render it (median of three)
# Other options go to measure.py (--rounds, --run-runs, --compile-runs, --skip-compile, --jobs).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build_dir="$root/build/bench"
micro=0
isolation=0
html=0
measure_args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) build_dir="$(realpath -m "$2")"; shift 2 ;;
        --micro) micro=1; shift ;;
        --isolation) isolation=1; shift ;;
        --html) html=1; shift ;;
        *) measure_args+=("$1"); shift ;;
    esac
done

# Install only what is missing; apt-get needs root, as on the project's machines.
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v python3 >/dev/null || need+=(python3)
command -v valgrind >/dev/null || need+=(valgrind)
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/catch2/catch.hpp ] || need+=(catch2)
[ -f /usr/include/doctest/doctest.h ] || need+=(doctest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${need[@]}"
fi

cd "$root"
cmake --preset bench -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target bench_workloads
python3 "$here/measure.py" --build-dir "$build_dir" "${measure_args[@]}"
if [ "$micro" = 1 ]; then
    "$build_dir/libs/test/bench/bin/varno_microbench"
fi
if [ "$html" = 1 ]; then
    # The render time is measured by the page itself: a probe appended after the page's own
    # script forces a layout and records the milliseconds since navigation started, so the
    # time Chromium takes to start and to print the DOM does not count.
    page_dir=$(mktemp -d)
    "$build_dir/libs/test/bench/bin/html_many_cases" --html_report="$page_dir/page.html" >/dev/null 2>&1 || true
    sed 's#</body>#<script>document.body.offsetHeight; document.documentElement.setAttribute("data-ms", String(Math.round(performance.now())));</script></body>#' \
        "$page_dir/page.html" >"$page_dir/probe.html"
    chromium_flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-sync)
    [ "$(id -u)" = 0 ] && chromium_flags+=(--no-sandbox)
    times=()
    for run in 1 2 3; do
        times+=("$(chromium "${chromium_flags[@]}" --user-data-dir="$page_dir/profile$run" --dump-dom \
            "file://$page_dir/probe.html" 2>/dev/null | grep -o 'data-ms="[0-9]*"' | head -1 | tr -dc 0-9)")
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
    echo "HTML page of 100,000 test cases: $(du -h "$page_dir/page.html" | cut -f1)B," \
         "loaded, scripted and laid out by headless Chromium in ${median} ms (median of ${times[*]})"
    rm -rf "$page_dir"
fi
if [ "$isolation" = 1 ]; then
    python3 "$here/isolation_bench.py" --build-dir "$build_dir"
fi
