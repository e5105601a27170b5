"""Reads a JUnit report with python3-junitparser, as CI servers' tooling does, and checks that it
gives the same counts as the short plain report of the same run: test cases in all, failed
(failures plus errors) and skipped, and every test case exactly once.

usage: junit_counts.py JUNIT_FILE REPORT_FILE"""
import re
import sys

from junitparser import Error, Failure, JUnitXml, Skipped


def report_counts(text):
    # The master suite's block comes first; its counts are the run's.
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    total = 0
    for line in text.splitlines():
        if line.startswith("Test ") and total:
            break
        m = re.match(r"^  (\d+) test cases? out of (\d+) (passed|failed|skipped)$", line)
        if m:
            counts[m.group(3)] = int(m.group(1))
            total = int(m.group(2))
    return total, counts


def main():
    xml = JUnitXml.fromfile(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8", errors="replace") as f:
        total, counts = report_counts(f.read())

    cases = [(suite.name, case.classname, case.name) for suite in xml for case in suite]
    failed = skipped = errors = 0
    for suite in xml:
        for case in suite:
            kinds = {type(r) for r in case.result}
            failed += bool(kinds & {Failure, Error})
            errors += Error in kinds
            skipped += Skipped in kinds
    problems = []
    if len(cases) != len(set(cases)):
        problems.append("a test case appears twice")
    if (xml.tests, len(cases)) != (total, total):
        problems.append(f"tests: JUnit root {xml.tests}, cases {len(cases)}; report {total}")
    if (xml.failures + xml.errors, failed) != (counts["failed"], counts["failed"]):
        problems.append(f"failed: JUnit root {xml.failures}+{xml.errors}, cases {failed}; report {counts['failed']}")
    if (xml.skipped, skipped) != (counts["skipped"], counts["skipped"]):
        problems.append(f"skipped: JUnit root {xml.skipped}, cases {skipped}; report {counts['skipped']}")
    if xml.errors != errors:
        problems.append(f"errors: JUnit root {xml.errors}, cases {errors}")
    for suite in xml:
        n = sum(1 for _ in suite)
        if suite.tests != n:
            problems.append(f"suite {suite.name}: tests {suite.tests}, cases {n}")
    for p in problems:
        print("junit_counts.py: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
