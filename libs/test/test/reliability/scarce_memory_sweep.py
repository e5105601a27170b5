#!/usr/bin/env python3
"""Makes every allocation of a run of the scarce_memory program fail in turn, in every output
format (the plain log and report, the XML ones, a JUnit file beside the plain ones), and checks
each run: it ends (no hang) without a crash and never with exit code 0; every
XML document it writes is parsed by xmllint, or the program says on standard error that it is
incomplete; each failure the test cases make still appears in the log, or the program says the log
is incomplete; a long value is whole or visibly cut.

usage: scarce_memory_sweep.py PROGRAM
"""
import os
import subprocess
import sys
import tempfile

FORMATS = {
    "plain": ["--log_level=test_suite", "--report_level=detailed"],
    "xml": ["--output_format=XML", "--log_level=test_suite", "--report_level=detailed"],
    # The plain log and report, and a JUnit file beside them.
    "junit": ["--log_level=test_suite", "--report_level=detailed", "--junit_file=JUNIT"],
}
# What each failing case must leave in the log, as the formats write it: its whole text, or its
# entry (found by the marker) ending in a mark that says the rest was lost.
FAILURES = {
    "plain": [('error in "long_value": check long_value == "short" failed', 'error in "long_value":'),
              ('error in "message": arithmetic is broken', 'error in "message":'),
              ('fatal error in "exception": std::logic_error: escaped', 'fatal error in "exception":')],
    "xml": [('<Error file="libs/test/test/reliability/programs/scarce_memory.cpp"',
             '<TestCase name="long_value"><Error'),
            ('>arithmetic is broken</Error>', '<TestCase name="message"><Error'),
            ('>std::logic_error: escaped</Exception>', '<TestCase name="exception"><Exception')],
}
LOST_MARK = "lost: out of memory"
INCOMPLETE = ("incomplete", "internal framework error")
LONG_VALUE = "v" * 3000


def well_formed(text, work):
    path = os.path.join(work, "doc.xml")
    with open(path, "w") as f:
        f.write(text)
    return subprocess.run(["xmllint", "--noout", path], capture_output=True).returncode == 0


def main():
    program = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory() as work:
        junit = os.path.join(work, "junit.xml")
        for name, args in FORMATS.items():
            args = [a.replace("JUNIT", junit) for a in args]
            count_file = os.path.join(work, "count")
            env = dict(os.environ, SCARCE_MEMORY_COUNT_TO=count_file)
            subprocess.run([program] + args, env=env, capture_output=True, timeout=60)
            total = int(open(count_file).read())
            for n in range(1, total + 1):
                env = dict(os.environ, SCARCE_MEMORY_FAIL_AT=str(n))
                what = "%s, allocation %d of %d" % (name, n, total)
                try:
                    run = subprocess.run([program] + args, env=env, capture_output=True, timeout=60)
                except subprocess.TimeoutExpired:
                    problems.append(what + ": hung")
                    continue
                out = run.stdout.decode("utf-8", "replace")
                err = run.stderr.decode("utf-8", "replace")
                said_incomplete = any(s in err or s in out for s in INCOMPLETE)
                if run.returncode == 0:
                    problems.append(what + ": exit code 0")
                if run.returncode < 0:
                    problems.append(what + ": ended by signal (%d)" % run.returncode)
                if name == "xml" and not said_incomplete:
                    if not well_formed(out, work):
                        problems.append(what + ": malformed XML log")
                    report = err[err.find("<TestResult"):] if "<TestResult" in err else err
                    if not well_formed(report, work):
                        problems.append(what + ": malformed XML report")
                if name == "junit" and not said_incomplete:
                    if not os.path.exists(junit) or not well_formed(open(junit, errors="replace").read(), work):
                        problems.append(what + ": malformed or missing JUnit file")
                if os.path.exists(junit):
                    os.remove(junit)
                if not said_incomplete:
                    for whole, marker in FAILURES[name if name != "junit" else "plain"]:
                        if whole in out:
                            continue
                        at = out.find(marker)
                        if at >= 0 and LOST_MARK in out[at:at + 400]:
                            continue
                        problems.append(what + ": missing " + whole)
                start = out.find("v" * 10)
                if start >= 0 and LONG_VALUE not in out:
                    end = start
                    while end < len(out) and out[end] == "v":
                        end += 1
                    if "..." not in out[end:end + 40]:
                        problems.append(what + ": long value cut to %d without a mark" % (end - start))
    for p in problems:
        print(p)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
