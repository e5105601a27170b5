#!/usr/bin/env python3
"""Runs a test program with --html_report, opens the page in headless Chromium and checks what
the browser rendered: the DOM after the page's script ran is compared with a golden file (times,
and the order they decide between cases of almost equal time, normalised), and read with an HTML
parser to check the totals, that every failed case is listed, that the filter shows exactly what
it should, and that no name or message of the run became markup. A screenshot is left beside the
page for a person to look at.

usage: check_html_page.py --golden FILE --work DIR --exit-code N -- PROGRAM [ARG]...
With VARNO_E2E_RECORD=1 (tools/record.sh) the golden file is recorded instead.

Without Chromium the check fails and says so: it never passes without having looked.
"""
import argparse
import html.parser
import os
import re
import shutil
import subprocess
import sys


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def chromium_command(chromium, profile):
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", "--user-data-dir=" + profile]
    # Chromium refuses to start as root with its sandbox on; a user's run keeps the sandbox.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


def render(chromium, work, url, extra):
    profile = os.path.join(work, "chromium-profile-%d" % len(os.listdir(work)))
    result = subprocess.run(chromium_command(chromium, profile) + extra + [url], capture_output=True,
                            timeout=120)
    shutil.rmtree(profile, ignore_errors=True)
    if result.returncode != 0:
        sys.exit("chromium failed (%d): %s" % (result.returncode, result.stderr.decode(errors="replace")[-2000:]))
    return result.stdout.decode()


TIME = r"\d+(?:\.\d+)? (?:us|ms|s)"


def normalise(dom):
    """Only what varies from run to run: wall times, the start time, the order of chart rows that
    times decide (the slowest row of each chart stays where it is) and the program's line
    numbers."""
    dom = re.sub(r'data-us="\d+"', 'data-us="{{us}}"', dom)
    # As in every golden file: a program's line numbers move with each edit of it.
    dom = re.sub(r"(\.(?:cpp|hpp|ipp))\(\d+\)", r"\1(L)", dom)
    dom = re.sub(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC", "{{start time}}", dom)

    def chart(match):
        head, body = match.group(1), match.group(2)
        rows = re.findall(r"<g>.*?</g>", body, flags=re.S)
        rows = [re.sub(r'\b(x|y|width)="\d+"', r'\1="{{n}}"', re.sub(TIME, "{{time}}", row)) for row in rows]
        rows = rows[:1] + sorted(rows[1:])
        return head + "\n" + "\n".join(rows) + "\n</svg>"

    dom = re.sub(r'(<svg class="chart"[^>]*>)(.*?)</svg>', chart, dom, flags=re.S)
    return re.sub(TIME, "{{time}}", dom)


class PageReader(html.parser.HTMLParser):
    """What the checks need: elements by tag, text by id, and the test-case rows of the tree."""

    def __init__(self):
        super().__init__()
        self.tags = {}
        self.text_by_id = {}
        self.cases = []  # (path, result, hidden)
        self.failure_titles = []
        self._open_ids = []
        self._in_failure_title = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags[tag] = self.tags.get(tag, 0) + 1
        classes = (a.get("class") or "").split()
        if tag == "div" and "case" in classes:
            result = [c for c in classes if c != "case"][0]
            self.cases.append((a["data-path"], result, "hidden" in a))
        if tag == "h3" and self._open_ids and self._open_ids[-1][0].startswith("failure-"):
            self._in_failure_title = True
            self.failure_titles.append("")
        if "id" in a:
            self._open_ids.append((a["id"], tag))
            self.text_by_id.setdefault(a["id"], "")

    def handle_endtag(self, tag):
        if tag == "h3":
            self._in_failure_title = False
        if self._open_ids and self._open_ids[-1][1] == tag:
            self._open_ids.pop()

    def handle_data(self, data):
        for element_id, _ in self._open_ids:
            self.text_by_id[element_id] += data
        if self._in_failure_title:
            self.failure_titles[-1] += data


def read(dom):
    reader = PageReader()
    reader.feed(dom)
    return reader


def check(condition, what):
    if not condition:
        sys.exit("check failed: " + what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--golden", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--exit-code", type=int, required=True)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    program = args.program[1:] if args.program[:1] == ["--"] else args.program

    chromium = find_chromium()
    if chromium is None:
        sys.exit("Chromium is not installed (Debian package chromium): the HTML page cannot be checked")

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    page = os.path.join(args.work, "page.html")
    run = subprocess.run(program + ["--html_report=" + page], capture_output=True, timeout=120)
    check(run.returncode == args.exit_code, "the program exited with %d, not %d" % (run.returncode, args.exit_code))
    url = "file://" + page

    dom = render(chromium, args.work, url, ["--dump-dom"])
    filtered = render(chromium, args.work, url + "?filter=parsing&result=failed", ["--dump-dom"])
    render(chromium, args.work, url, ["--window-size=1200,1000", "--screenshot=" + os.path.join(args.work, "page.png")])

    whole = read(dom)
    # Nothing from the run became markup: the page's own script is the only one, no image, and
    # the title is the page's.
    check(whole.tags.get("script") == 1, "one script element, found %s" % whole.tags.get("script"))
    check("img" not in whole.tags, "no img element")
    check(whole.text_by_id.get("total-tests") == str(len(whole.cases)), "the total counts every case of the tree")
    failed = [path for path, result, _ in whole.cases if result in ("failed", "error")]
    check(sorted(whole.failure_titles) == sorted(("failed " if r == "failed" else "error ") + p
                                                 for p, r, _ in whole.cases if r in ("failed", "error")),
          "every failed case is listed in the failures: %r against %r" % (whole.failure_titles, failed))
    shown = [(path, result) for path, result, hidden in read(filtered).cases if not hidden]
    expected = [(path, result) for path, result, _ in whole.cases if result == "failed" and "parsing" in path]
    check(shown == expected, "the filter shows the failed parsing cases only: %r" % shown)

    text = normalise(dom) + "\n---- filtered by ?filter=parsing&result=failed\n" + "\n".join(
        "%s %s" % (result, path) for path, result in shown) + "\n"
    if os.environ.get("VARNO_E2E_RECORD") == "1":
        with open(args.golden, "w") as f:
            f.write(text)
        print("recorded " + args.golden)
        return
    if not os.path.exists(args.golden):
        sys.exit("no golden file %s (record it with libs/test/test/tools/record.sh)" % args.golden)
    with open(args.golden) as f:
        golden = f.read()
    if golden != text:
        import difflib
        sys.stdout.writelines(difflib.unified_diff(golden.splitlines(True), text.splitlines(True), args.golden, "rendered"))
        sys.exit("the rendered page differs from " + args.golden)


if __name__ == "__main__":
    main()
