#!/usr/bin/env python3
"""Measures the built benchmark workloads and prints one table: every figure for Varno.Test,
GoogleTest, Catch2, doctest and the plain loop, all from this one run, with Varno.Test's ratio to
the best peer and whether it meets its target.

Instruction counts come from valgrind --tool=callgrind (deterministic, so they repeat), each as the
difference between a run that does the work N times and a baseline run that does it not at all (or,
for test cases, a program of one case), divided by N. Wall times of runs and compiles come from
hyperfine, taken in several rounds that alternate the frameworks so that a change in the machine's
load during the run falls on all of them alike; the figure is the median of all runs.

Called by run_benchmarks.sh after the build; usable alone on a built tree.
"""

import argparse
import concurrent.futures
import ctypes
import json
import os
import pathlib
import re
import shlex
import statistics
import subprocess
import sys
import tempfile

PEERS = ("gtest", "catch2", "doctest")
FRAMEWORKS = ("varno",) + PEERS
# The frameworks that can be compiled whole into the test program's one file.
SINGLE_FILE_FRAMEWORKS = ("varno", "catch2", "doctest")
TITLES = {"varno": "Varno.Test", "gtest": "GoogleTest", "catch2": "Catch2", "doctest": "doctest",
          "plain": "plain loop"}

# Repetitions under callgrind: enough that the per-check figure is exact to well under one
# instruction, few enough that valgrind finishes in seconds.
PASSING_CHECKS = 200_000
FAILING_CHECKS = 2_000
CASES = 10_000
# Passing checks timed on the wall clock: enough that the checks, not the start-up, take the time.
WALL_CHECKS = 10_000_000


def read_paths(build_dir):
    env_file = build_dir / "libs" / "test" / "bench" / "bench_paths.env"
    if not env_file.exists():
        sys.exit("measure.py: %s not found; build the bench preset first" % env_file)
    paths = {}
    for line in env_file.read_text().splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            paths[key] = value
    return paths


class Callgrind:
    """Counts the instructions of a program run; keeps each profile for callgrind_annotate."""

    def __init__(self, profile_dir):
        self.profile_dir = profile_dir
        profile_dir.mkdir(parents=True, exist_ok=True)

    def count(self, program, label, env_extra):
        out_file = self.profile_dir / ("%s.callgrind" % label)
        log_file = self.profile_dir / ("%s.log" % label)
        env = dict(os.environ, **env_extra)
        cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=%s" % out_file,
               "--log-file=%s" % log_file, str(program)]
        subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        match = re.search(r"Collected : (\d+)", log_file.read_text())
        if not match:
            raise RuntimeError("callgrind gave no count for %s (see %s)" % (label, log_file))
        return int(match.group(1))


def instruction_figures(bin_dir, callgrind, jobs):
    """Per-check and per-test-case instruction counts, keyed by (row, framework)."""
    jobs_list = []  # (row, fw, label, program, env, n)

    def checks(row, workload, fws, n):
        for fw in fws:
            program = bin_dir / ("checks_%s" % fw)
            for reps in (0, n):
                label = "%s_%s_%d" % (workload, fw, reps)
                env = {"BENCH_WORKLOAD": workload, "BENCH_N": str(reps)}
                jobs_list.append((row, fw, label, program, env, reps))

    checks("passing_int_equal", "passing_int_equal", FRAMEWORKS + ("plain",), PASSING_CHECKS)
    checks("passing_int_expression", "passing_int_expression", ("varno",), PASSING_CHECKS)
    checks("passing_bool", "passing_bool", FRAMEWORKS + ("plain",), PASSING_CHECKS)
    checks("passing_in_context", "passing_int_equal_in_context", FRAMEWORKS, PASSING_CHECKS)
    checks("failing_int_equal", "failing_int_equal", FRAMEWORKS, FAILING_CHECKS)
    for fw in FRAMEWORKS:
        jobs_list.append(("test_case", fw, "cases_%s_1" % fw, bin_dir / ("cases1_%s" % fw), {}, 1))
        jobs_list.append(("test_case", fw, "cases_%s_%d" % (fw, CASES), bin_dir / ("cases10k_%s" % fw), {},
                          CASES))

    counts = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(callgrind.count, program, label, env): (row, fw, reps)
                   for row, fw, label, program, env, reps in jobs_list}
        for future in concurrent.futures.as_completed(futures):
            counts[futures[future]] = future.result()

    figures = {}
    # The whole run of a program that does no check: what a user waits for before the first case.
    for fw in FRAMEWORKS + ("plain",):
        figures[("startup_instr", fw)] = counts[("passing_int_equal", fw, 0)]
    for (row, fw, reps), value in counts.items():
        if row == "test_case":
            if reps == CASES:
                figures[(row, fw)] = (value - counts[(row, fw, 1)]) / (CASES - 1)
        elif reps != 0:
            figures[(row, fw)] = (value - counts[(row, fw, 0)]) / reps
    # The peers and the plain loop spell an equality as `a == b` already: their figures are those of
    # the equality row.
    for fw in PEERS + ("plain",):
        figures[("passing_int_expression", fw)] = figures[("passing_int_equal", fw)]
    return figures


def disable_store_bypass():
    """Turns speculative store bypass off for this process and what it runs (the Spectre v4
    mitigation that a program or its sandbox may ask for; it is kept across exec)."""
    PR_SET_SPECULATION_CTRL, PR_SPEC_STORE_BYPASS, PR_SPEC_DISABLE = 53, 0, 4
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_SPECULATION_CTRL, PR_SPEC_STORE_BYPASS, PR_SPEC_DISABLE, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_SPECULATION_CTRL)")


def store_bypass_can_be_disabled():
    try:
        done = subprocess.run(["cat", "/proc/self/status"], preexec_fn=disable_store_bypass,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, check=False)
    except (OSError, subprocess.SubprocessError):
        return False
    return re.search(r"Speculation_Store_Bypass:\s*thread mitigated", done.stdout) is not None


def hyperfine_medians(commands, rounds, runs, warmup, work_dir, minimums=None, preexec=None, env=None):
    """The median wall time in seconds of each named command, over `rounds` hyperfine calls that
    each run every command `runs` times; the shortest run of each goes into `minimums` when given
    (on a shared machine the median moves with the load, the minimum much less). `preexec` runs in
    hyperfine's process before it starts, so that what it sets holds for every run; `env` is the
    environment hyperfine and so every command runs in (a command that starts `env` to set
    variables would time the start of `env` too, about a millisecond)."""
    times = {name: [] for name in commands}
    names = list(commands)
    for r in range(rounds):
        # Each round starts with another framework, so none is always first after a pause.
        order = names[r % len(names):] + names[:r % len(names)]
        export = work_dir / ("hyperfine_%d.json" % r)
        cmd = ["hyperfine", "-N", "--style", "none", "--warmup", str(warmup), "--runs", str(runs),
               "--export-json", str(export)]
        for name in order:
            cmd += ["-n", name, commands[name]]
        # hyperfine's own advice on outliers would only clutter the table; its errors are shown.
        done = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, check=False, preexec_fn=preexec,
                              env=env)
        if done.returncode != 0:
            sys.exit("measure.py: hyperfine failed:\n" + done.stderr)
        for result in json.loads(export.read_text())["results"]:
            times[result["command"]].extend(result["times"])
    if minimums is not None:
        minimums.update({name: min(values) for name, values in times.items()})
    return {name: statistics.median(values) for name, values in times.items()}


def wall_figures(bin_dir, args, work_dir):
    commands = {fw: shlex.quote(str(bin_dir / ("cases10k_%s" % fw))) for fw in FRAMEWORKS}
    medians = hyperfine_medians(commands, args.rounds, args.run_runs, 2, work_dir)
    return {("wall", fw): value * 1000.0 for fw, value in medians.items()}


def check_wall_figures(bin_dir, args, work_dir):
    """Wall time of WALL_CHECKS passing checks of each kind, and of a run with none (start-up),
    each as the median and the shortest run; the checks also with speculative store bypass
    disabled, where the kernel lets a process ask for it."""
    figures = {}
    rows = [("wall_int_equal", "passing_int_equal", None), ("wall_bool", "passing_bool", None),
            ("startup_wall", "passing_int_equal", None)]
    if store_bypass_can_be_disabled():
        rows += [("wall_int_equal_ssbd", "passing_int_equal", disable_store_bypass),
                 ("wall_bool_ssbd", "passing_bool", disable_store_bypass)]
    else:
        print("this kernel does not let a process disable speculative store bypass: the rows with it "
              "disabled are left out", file=sys.stderr)
    for row, workload, preexec in rows:
        reps = 0 if row == "startup_wall" else WALL_CHECKS
        # A start-up takes a few milliseconds: five times the runs cost little and steady the median.
        runs = args.run_runs * 5 if row == "startup_wall" else args.run_runs
        commands = {fw: shlex.quote(str(bin_dir / ("checks_%s" % fw))) for fw in FRAMEWORKS + ("plain",)}
        env = dict(os.environ, BENCH_WORKLOAD=workload, BENCH_N=str(reps))
        minimums = {}
        medians = hyperfine_medians(commands, args.rounds, runs, 2, work_dir, minimums, preexec, env)
        for fw, value in medians.items():
            figures[(row, fw)] = value * 1000.0
            figures[(row + "_min", fw)] = minimums[fw] * 1000.0
    return figures


def cycle_figures(bin_dir):
    """Cycles per passing check from perf stat, where the machine lets perf count cycles; an
    empty result where it does not (as under many hypervisors)."""
    probe = subprocess.run(["perf", "stat", "-x,", "-e", "cycles", "true"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    if probe.returncode != 0 or "<not supported>" in probe.stderr or "<not counted>" in probe.stderr:
        print("perf stat cannot count cycles on this machine: the cycles row is left out", file=sys.stderr)
        return {}

    def cycles(program, workload, reps):
        env = dict(os.environ, BENCH_WORKLOAD=workload, BENCH_N=str(reps))
        done = subprocess.run(["perf", "stat", "-x,", "-e", "cycles:u", str(program)], env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True, check=False)
        for line in done.stderr.splitlines():
            fields = line.split(",")
            if len(fields) > 2 and fields[2].startswith("cycles") and fields[0].isdigit():
                return int(fields[0])
        raise RuntimeError("perf stat gave no cycle count for %s" % program)

    figures = {}
    for row, workload in (("cycles_int_equal", "passing_int_equal"), ("cycles_bool", "passing_bool")):
        for fw in FRAMEWORKS + ("plain",):
            program = bin_dir / ("checks_%s" % fw)
            figures[(row, fw)] = (cycles(program, workload, WALL_CHECKS) - cycles(program, workload, 0)) / WALL_CHECKS
    return figures


def compile_figures(paths, args, work_dir):
    gen = pathlib.Path(paths["VARNO_BENCH_GENERATED"]) / "compile"
    realistic = pathlib.Path(paths["VARNO_BENCH_REALISTIC"])
    includes = ["-I" + paths["VARNO_BENCH_SOURCE_ROOT"], "-I" + paths["VARNO_BENCH_CATCH2_INCLUDE"],
                "-I" + paths["VARNO_BENCH_DOCTEST_INCLUDE"]]

    def command(source, level):
        cmd = [paths["VARNO_BENCH_CXX"], "-std=c++17", level] + includes + ["-c", str(source), "-o", os.devnull]
        # A source that does not compile would be timed as a fast failure: refuse it instead.
        subprocess.run(cmd, check=True)
        return " ".join(shlex.quote(c) for c in cmd)

    figures = {}
    for row, source, level in (("compile_O0", "100x10", "-O0"), ("compile_O2", "100x10", "-O2"),
                               ("compile_trivial", "trivial", "-O0")):
        # Varno.Test also with its equalities written as VARNO_CHECK(a == b), timed in the same
        # rounds; the peers' files are the same for both rows.
        sources = FRAMEWORKS + (("varno_expr",) if source == "100x10" else ())
        commands = {fw: command(gen / ("%s_%s.cpp" % (fw, source)), level) for fw in sources}
        medians = hyperfine_medians(commands, args.rounds, args.compile_runs, 1, work_dir)
        for fw, value in medians.items():
            if fw == "varno_expr":
                figures[(row + "_expr", "varno")] = value
            else:
                figures[(row, fw)] = value
                figures[(row + "_expr", fw)] = value

    # The realistic file of 40 cases, each framework's own spelling of the same tests.
    for row, level in (("realistic_O0", "-O0"), ("realistic_O2", "-O2")):
        commands = {fw: command(realistic / ("realistic_%s.cpp" % fw), level) for fw in FRAMEWORKS}
        for fw, value in hyperfine_medians(commands, args.rounds, args.compile_runs, 1, work_dir).items():
            figures[(row, fw)] = value

    # What the framework's header adds to a file that includes the usual standard headers anyway.
    commands = {fw: command(gen / ("%s_std_headers.cpp" % fw), "-O0") for fw in FRAMEWORKS + ("none",)}
    medians = hyperfine_medians(commands, args.rounds, args.compile_runs, 1, work_dir)
    for fw in FRAMEWORKS:
        figures[("header_cost", fw)] = (medians[fw] - medians["none"]) * 1000.0

    # A one-case program with the whole framework compiled in its file (GoogleTest has no such form).
    for row, level in (("single_file_O0", "-O0"), ("single_file_O2", "-O2")):
        commands = {fw: command(gen / ("%s_single_file.cpp" % fw), level) for fw in SINGLE_FILE_FRAMEWORKS}
        for fw, value in hyperfine_medians(commands, args.rounds, args.compile_runs, 1, work_dir).items():
            figures[(row, fw)] = value
    return figures


# The rows of the table: key, title, unit, and Varno.Test's target as (text, test of the figures).
def best_peer(fig, row):
    return min(fig[(row, p)] for p in PEERS if (row, p) in fig)


ROWS = [
    ("passing_int_equal", "passing integer equality check", "instr",
     ("≤ GoogleTest and ≤ 3× plain loop",
      lambda f, r: f[(r, "varno")] <= f[(r, "gtest")] and f[(r, "varno")] <= 3 * f[(r, "plain")])),
    ("passing_int_expression", "passing integer equality written VARNO_CHECK(a == b)", "instr",
     ("≤ GoogleTest and ≤ 3× plain loop",
      lambda f, r: f[(r, "varno")] <= f[(r, "gtest")] and f[(r, "varno")] <= 3 * f[(r, "plain")])),
    ("passing_in_context", "passing integer equality inside a context scope opened for it", "instr",
     ("≤ 2× the passing integer equality",
      lambda f, r: f[(r, "varno")] <= 2 * f[("passing_int_equal", "varno")])),
    ("passing_bool", "passing boolean check", "instr",
     ("≤ 2× GoogleTest", lambda f, r: f[(r, "varno")] <= 2 * f[(r, "gtest")])),
    ("test_case", "one test case with one check (10,000 cases)", "instr",
     ("≤ doctest", lambda f, r: f[(r, "varno")] <= f[(r, "doctest")])),
    ("failing_int_equal", "failing equality check, output to /dev/null", "instr",
     ("≤ best peer", lambda f, r: f[(r, "varno")] <= best_peer(f, r))),
    ("cycles_int_equal", "cycles per passing integer equality check (perf stat)", "cycles",
     ("≤ GoogleTest", lambda f, r: f[(r, "varno")] <= f[(r, "gtest")])),
    ("cycles_bool", "cycles per passing boolean check (perf stat)", "cycles",
     ("≤ GoogleTest", lambda f, r: f[(r, "varno")] <= f[(r, "gtest")])),
    ("wall_int_equal", "wall time of 10,000,000 passing integer equality checks", "ms",
     ("≤ GoogleTest", lambda f, r: f[(r, "varno")] <= f[(r, "gtest")])),
    ("wall_bool", "wall time of 10,000,000 passing boolean checks", "ms",
     ("≤ GoogleTest", lambda f, r: f[(r, "varno")] <= f[(r, "gtest")])),
    ("wall", "wall time of 10,000 such test cases", "ms",
     ("≤ GoogleTest", lambda f, r: f[(r, "varno")] <= f[(r, "gtest")])),
    ("wall_int_equal_ssbd", "wall time of 10,000,000 passing integer equality checks with speculative store bypass disabled (the Spectre v4 mitigation a sandbox may ask for)", "ms",
     ("≤ GoogleTest", lambda f, r: f[(r, "varno")] <= f[(r, "gtest")])),
    ("wall_bool_ssbd", "wall time of 10,000,000 passing boolean checks with speculative store bypass disabled", "ms",
     ("≤ GoogleTest", lambda f, r: f[(r, "varno")] <= f[(r, "gtest")])),
    ("startup_instr", "empty run of a test program (start-up), instructions", "instr",
     ("≤ GoogleTest", lambda f, r: f[(r, "varno")] <= f[(r, "gtest")])),
    ("startup_wall", "empty run of a test program (start-up), wall", "ms",
     ("≤ GoogleTest", lambda f, r: f[(r, "varno")] <= f[(r, "gtest")])),
    ("compile_O0", "compile a file of 100 cases × 10 checks, -O0", "s",
     ("≤ best peer", lambda f, r: f[(r, "varno")] <= best_peer(f, r))),
    ("compile_O2", "compile the same file, -O2", "s",
     ("≤ best peer", lambda f, r: f[(r, "varno")] <= best_peer(f, r))),
    ("compile_O0_expr", "the same file, -O0, equalities as VARNO_CHECK(a == b)", "s",
     ("≤ best peer", lambda f, r: f[(r, "varno")] <= best_peer(f, r))),
    ("compile_O2_expr", "the same file, -O2, equalities as VARNO_CHECK(a == b)", "s",
     ("≤ best peer", lambda f, r: f[(r, "varno")] <= best_peer(f, r))),
    ("compile_trivial", "compile a file with one trivial test, -O0", "s",
     ("≤ Catch2", lambda f, r: f[(r, "varno")] <= f[(r, "catch2")])),
    ("realistic_O0", "compile a realistic file of 40 cases (sections, data, types, exceptions, containers, context, a fixture), -O0", "s",
     ("≤ 0.8× doctest", lambda f, r: f[(r, "varno")] <= 0.8 * f[(r, "doctest")])),
    ("realistic_O2", "compile the realistic file, -O2", "s",
     ("≤ doctest", lambda f, r: f[(r, "varno")] <= f[(r, "doctest")])),
    ("header_cost", "the header's cost on a file that includes the usual standard headers (one trivial test), -O0", "ms",
     ("≤ doctest", lambda f, r: f[(r, "varno")] <= f[(r, "doctest")])),
    ("single_file_O0", "compile a one-case program with the whole framework in its file (Varno.Test's single-file mode, the peers' implementation with main), -O0", "s",
     ("≤ doctest", lambda f, r: f[(r, "varno")] <= f[(r, "doctest")])),
    ("single_file_O2", "compile the same program, -O2", "s",
     ("≤ doctest", lambda f, r: f[(r, "varno")] <= f[(r, "doctest")])),
]


def show(value, unit):
    if value is None:
        return "—"
    if unit == "instr":
        return "{:,}".format(round(value))
    if unit == "ms":
        return "%.1f ms" % value if value < 100 else "%.0f ms" % value
    if unit == "cycles":
        return "%.1f" % value
    return "%.2f s" % value


def cell(figures, row, fw, unit):
    text = show(figures.get((row, fw)), unit)
    if (row + "_min", fw) in figures:
        text += " (min %s)" % show(figures[(row + "_min", fw)], unit)
    return text


def table(figures):
    head = ["Work"] + [TITLES[fw] for fw in FRAMEWORKS] + [TITLES["plain"], "Varno / best peer", "target",
                                                           "met"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for row, title, unit, (target, met) in ROWS:
        if (row, "varno") not in figures:
            continue
        cells = [title] + [cell(figures, row, fw, unit) for fw in FRAMEWORKS + ("plain",)]
        cells.append("%.2f" % (figures[(row, "varno")] / best_peer(figures, row)))
        cells += [target, "yes" if met(figures, row) else "**no**"]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=pathlib.Path, required=True)
    parser.add_argument("--rounds", type=int, default=3, help="hyperfine rounds (default 3)")
    parser.add_argument("--run-runs", type=int, default=10, help="runs of each program per round")
    parser.add_argument("--compile-runs", type=int, default=3, help="compiles of each file per round")
    parser.add_argument("--skip-compile", action="store_true", help="leave out the compile times")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1, help="parallel callgrind runs")
    args = parser.parse_args()

    build_dir = args.build_dir.resolve()
    paths = read_paths(build_dir)
    bin_dir = pathlib.Path(paths["VARNO_BENCH_BIN"])
    results_dir = build_dir / "libs" / "test" / "bench" / "results"
    results_dir.mkdir(parents=True, exist_ok=True)

    print("counting instructions with callgrind ...", file=sys.stderr)
    figures = instruction_figures(bin_dir, Callgrind(results_dir / "callgrind"), args.jobs)
    with tempfile.TemporaryDirectory() as work:
        work_dir = pathlib.Path(work)
        print("timing 10,000 test cases with hyperfine ...", file=sys.stderr)
        figures.update(wall_figures(bin_dir, args, work_dir))
        print("timing 10,000,000 passing checks and the start-up with hyperfine ...", file=sys.stderr)
        figures.update(check_wall_figures(bin_dir, args, work_dir))
        figures.update(cycle_figures(bin_dir))
        if not args.skip_compile:
            print("timing compiles with hyperfine ...", file=sys.stderr)
            figures.update(compile_figures(paths, args, work_dir))

    (results_dir / "figures.json").write_text(
        json.dumps({"%s/%s" % key: value for key, value in sorted(figures.items())}, indent=1) + "\n")
    print(table(figures))
    print("\n(instructions per assertion or per test case, callgrind, g++ -O2; times are medians of "
          "%d rounds on this machine, with the shortest run in brackets where shown, and hold only as "
          "ratios within one run; callgrind profiles in %s)" % (args.rounds, results_dir / "callgrind"))


if __name__ == "__main__":
    main()
