#!/usr/bin/env python3
"""Builds and runs the code blocks of one documentation page, so that what the page shows works.

Every ```cpp block is a whole test program: it is compiled against the library (or, when it
includes the single-file header, on its own) and run; it must exit with 0, or with the code an
HTML comment right before the block gives (<!-- exit 201 -->). A block that is only a piece of a
program is marked <!-- fragment --> right before it and is not built. Every ```sh block's
commands are checked for what they name: a preset must be one of CMakePresets.json's, a target
one of the build's, and a path in the source tree or in the build tree must exist.

usage: check_code_blocks.py --source-dir DIR --binary-dir DIR --compiler CXX --library FILE PAGE.md
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w*)\s*$")
MARK = re.compile(r"^<!--\s*(fragment|exit\s+(\d+))\s*-->\s*$")


def blocks(path):
    """(line, language, text, mark) for each fenced block; mark is the HTML comment right before it."""
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m or not m.group(1):
            i += 1
            continue
        start = i
        mark = None
        j = i - 1
        while j >= 0 and lines[j].strip() == "":
            j -= 1
        if j >= 0 and MARK.match(lines[j].strip()):
            mark = MARK.match(lines[j].strip())
        i += 1
        body = []
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(lines[i])
            i += 1
        yield start + 1, m.group(1), "\n".join(body) + "\n", mark
        i += 1


def build_and_run(args, page, line, text, expected_exit):
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "block.cpp")
        program = os.path.join(work, "block")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        command = [args.compiler, "-std=c++17", "-I", args.source_dir, source, "-o", program]
        if "varno/test/included/unit_test.hpp" not in text:
            command += [args.library, "-Wl,-rpath," + os.path.dirname(args.library)]
        command += ["-pthread"]
        built = subprocess.run(command, capture_output=True, text=True)
        if built.returncode != 0:
            return "%s:%d: the block does not build:\n%s" % (page, line, built.stderr[-4000:])
        env = {k: v for k, v in os.environ.items() if not k.startswith("VARNO_")}
        try:
            ran = subprocess.run([program], capture_output=True, text=True, cwd=work, env=env, timeout=60)
        except subprocess.TimeoutExpired:
            return "%s:%d: the block's program did not end within 60 s" % (page, line)
        if ran.returncode != expected_exit:
            return "%s:%d: the block's program exited with %d, not %d:\n%s%s" % (
                page, line, ran.returncode, expected_exit, ran.stdout[-2000:], ran.stderr[-2000:])
    return None


def build_targets(binary_dir):
    listed = subprocess.run(["ninja", "-C", binary_dir, "-t", "targets", "all"], capture_output=True, text=True)
    names = set()
    for row in listed.stdout.splitlines():
        name = row.split(":")[0].strip()
        names.add(name)
        names.add(os.path.basename(name))
    return names


def check_commands(args, page, line, text, presets, targets):
    problems = []
    words = []
    for command in text.split("\n"):
        command = command.split(" #")[0] if not command.lstrip().startswith("#") else ""
        try:
            words += shlex.split(command)
        except ValueError:
            words += command.split()
    for k, word in enumerate(words):
        following = words[k + 1] if k + 1 < len(words) else ""
        if word in ("--preset", "--workflow") and following and not following.startswith("-"):
            if following not in presets:
                problems.append("%s:%d: no preset %s in CMakePresets.json" % (page, line, following))
        if word.startswith("--preset="):
            if word.split("=", 1)[1] not in presets:
                problems.append("%s:%d: no preset %s in CMakePresets.json" % (page, line, word))
        if word in ("--target", "-t") and following:
            for target in following.split(","):
                if target not in targets:
                    problems.append("%s:%d: no target %s in the build" % (page, line, target))
        for path in re.findall(r"(?:^|[=\s])((?:build/[\w.-]+|libs|varno|cmake|doc|\.ci)/[\w./-]+)", " " + word):
            path = path.rstrip(".,;:")
            if "*" in path or "NAME" in path or "<" in path:
                continue
            if path.startswith("build/"):
                inside = path.split("/", 2)[2] if path.count("/") >= 2 else ""
                if inside and not os.path.exists(os.path.join(args.binary_dir, inside)):
                    problems.append("%s:%d: the build tree has no %s" % (page, line, inside))
            elif not os.path.exists(os.path.join(args.source_dir, path)):
                problems.append("%s:%d: the source tree has no %s" % (page, line, path))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--binary-dir", required=True)
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("page")
    args = parser.parse_args()
    page = os.path.relpath(args.page, args.source_dir)
    presets_file = json.load(open(os.path.join(args.source_dir, "CMakePresets.json")))
    presets = {p["name"] for kind in ("configurePresets", "buildPresets", "testPresets", "workflowPresets")
               for p in presets_file.get(kind, [])}
    targets = None
    problems = []
    built = fragments = commands = 0
    for line, language, text, mark in blocks(args.page):
        if language == "cpp":
            if mark and mark.group(1) == "fragment":
                fragments += 1
                continue
            expected = int(mark.group(2)) if mark and mark.group(2) else 0
            problem = build_and_run(args, page, line, text, expected)
            if problem:
                problems.append(problem)
            built += 1
        elif language in ("sh", "bash"):
            if targets is None:
                targets = build_targets(args.binary_dir)
            problems += check_commands(args, page, line, text, presets, targets)
            commands += 1
    for problem in problems:
        print(problem)
    print("%s: %d programs built and run, %d fragments, %d command blocks checked" % (page, built, fragments, commands))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
