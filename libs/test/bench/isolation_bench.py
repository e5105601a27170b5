#!/usr/bin/env python3
"""Measures the isolated and parallel runs on a built bench tree and prints one table:

  - 120 test cases of about 50 ms of CPU each: the serial run against --jobs=auto (one job per
    core this process may use), and the ratio;
  - 10,000 trivial test cases: the serial run, --isolate=yes with one job (the cost per case over
    the serial run), and --jobs=auto;
  - 1,000 trivial test cases: `ctest -j <cores>` over the tests varno_discover_tests made (one
    program start per case) against one invocation with --jobs=<cores>.

Wall times are medians of a few runs (time.perf_counter around the whole process); they hold as
ratios within one run on a machine that is otherwise quiet. Called by run_benchmarks.sh
--isolation; usable alone on a built tree:

  python3 libs/test/bench/isolation_bench.py --build-dir build/bench [--runs N]
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import time


def wall(cmd, runs, env=None):
    """The median wall time in seconds of `cmd`, its output discarded."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=pathlib.Path, default=pathlib.Path("build/bench"))
    parser.add_argument("--runs", type=int, default=3, help="runs per figure (default 3)")
    args = parser.parse_args()

    bench = args.build_dir / "libs" / "test" / "bench"
    cpu = bench / "bin" / "isolation_cpu_varno"
    trivial = bench / "bin" / "isolation_trivial_varno"
    for program in (cpu, trivial):
        if not program.exists():
            sys.exit("isolation_bench.py: %s not found; build the bench preset first" % program)
    cores = len(os.sched_getaffinity(0))

    rows = []
    serial = wall([str(cpu)], args.runs)
    jobs = wall([str(cpu), "--jobs=auto"], args.runs)
    rows.append(("120 cases × 50 ms CPU: serial / --jobs=auto (%d cores)" % cores,
                 "%.2f s / %.2f s" % (serial, jobs), "%.1f×" % (serial / jobs), "≥ 10×",
                 serial / jobs >= 10))

    env10k = dict(os.environ, BENCH_ISOLATION_CASES="10000")
    serial = wall([str(trivial)], args.runs, env10k)
    isolated = wall([str(trivial), "--isolate=yes"], args.runs, env10k)
    jobs = wall([str(trivial), "--jobs=auto"], args.runs, env10k)
    per_case = (isolated - serial) / 10000 * 1000
    rows.append(("10,000 trivial cases: --isolate=yes over serial, per case",
                 "%.3f ms (%.2f s / %.3f s)" % (per_case, isolated, serial), "", "≤ 0.3 ms",
                 per_case <= 0.3))
    rows.append(("10,000 trivial cases: --jobs=auto / serial", "%.2f s / %.3f s" % (jobs, serial),
                 "%.1f×" % (jobs / serial), "≤ 1×", jobs <= serial))

    ctest = wall(["ctest", "--test-dir", str(bench), "-R", "^isolation_bench\\.", "-j", str(cores)], 1)
    one = wall([str(trivial), "--jobs=%d" % cores], args.runs)
    rows.append(("1,000 trivial cases: ctest -j %d / one invocation --jobs=%d" % (cores, cores),
                 "%.2f s / %.2f s" % (ctest, one), "%.1f×" % (ctest / one), "one invocation faster",
                 one < ctest))

    print("| Work | Measured | Ratio | Target | Met |")
    print("|---|---|---|---|---|")
    for work, measured, ratio, target, met in rows:
        print("| %s | %s | %s | %s | %s |" % (work, measured, ratio, target, "yes" if met else "**no**"))


if __name__ == "__main__":
    main()
