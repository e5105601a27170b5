#!/usr/bin/env python3
"""Builds and runs the code blocks of one documentation page, so that what the page shows works.

A block is told what to expect by HTML comments right before its opening fence, one setting per
comment (blank lines between them are allowed); a comment there that is not a setting fails the
page, so that a misspelt one is not silently ignored.

- ```cpp: a whole test program (there is no mark for a piece of one: a piece could be wrong
  unnoticed). It is saved as t.cpp in the page's working directory (so the log
  names it t.cpp, as the pages do), compiled with warnings as errors against the library (or, when
  it includes the single-file header, on its own) and run there. It must exit with 0, or with the
  code of <!-- exit N -->; <!-- args ARGUMENTS --> gives it a command line.
- <!-- output --> before a block without a language (or ```text): the block is everything that
  the block run last (a program or a run sh block) wrote, standard output and standard error in
  one stream as a terminal shows them; <!-- output part --> says the block's lines come one after
  the other somewhere in it. With <!-- rerun ARGUMENTS --> as well, the page's last program is
  run again with those arguments first (for a message that any program writes, such as a
  warning about a runtime parameter), and the block is compared with what that run wrote.
- ```sh: every command's preset (one of CMakePresets.json's), target (one of the build's), source
  or build-tree path (it must exist) and runtime parameter (a --name given to ./my_tests or to a
  program of the build tree must be one of the parameter table's) is checked. With <!-- run -->
  the block is also run by bash, stopping at the first command that fails, in the working
  directory, where t.cpp is the last program, $HOME holds the installed package as $HOME/varno
  and path/to/varno-repository is the source tree; it must exit with 0 or the code of
  <!-- exit N -->.
- ```cmake: the block is configured as a consumer's CMakeLists.txt (when it has no project() of
  its own, after cmake_minimum_required, project and enable_testing, and, when it does not get the
  package itself, find_package(varno CONFIG REQUIRED)), beside t.cpp, with the installed package
  on CMAKE_PREFIX_PATH and FetchContent given the source tree for varno; a source file it names
  that is not there is made empty. With <!-- build and test --> it is also built and its CTest
  tests run.
- ```meson: the same with Meson (project() added when missing), the installed package found by
  pkg-config; <!-- build and test --> builds it and runs meson test.
- Every other block (YAML, Groovy, Bazel's Python) has its runtime parameters checked as sh
  blocks do, and its paths under third_party/varno/ must exist in the installed package.

usage: check_code_blocks.py --source-dir DIR --binary-dir DIR --compiler CXX --library FILE
                            [--prefix INSTALLED_PACKAGE] [--pkgconfig-dir RELATIVE_DIR] PAGE.md
"""
import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```\s*([^\s`]*)\s*$")
# Other names of the languages the page's blocks are run as.
LANGUAGES = {"c++": "cpp", "cxx": "cpp", "shell": "sh", "console": "sh"}
COMMENT = re.compile(r"^<!--\s*(.*?)\s*-->$")
SETTING = re.compile(r"^(output|output part|run|build and test|exit (\d+)|args (.*)|rerun (.*))$")
SINGLE_FILE_HEADER = "varno/test/included/unit_test.hpp"
TIMEOUT = 240


class Block:
    def __init__(self, line, language, text, settings):
        self.line, self.language, self.text, self.settings = line, language, text, settings

    def has(self, name):
        return name in self.settings

    def exit_code(self):
        return int(self.settings.get("exit", 0))


def blocks(path, problems):
    """Every fenced block of the page, with the settings of the comments right before it."""
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        start = i
        settings = {}
        j = i - 1
        while j >= 0 and (lines[j].strip() == "" or COMMENT.match(lines[j].strip())):
            comment = COMMENT.match(lines[j].strip())
            if comment:
                setting = SETTING.match(comment.group(1))
                if not setting:
                    problems.append("%s:%d: not a setting of the block below: %s" % (path, j + 1, lines[j].strip()))
                elif setting.group(2) is not None:
                    settings["exit"] = setting.group(2)
                elif setting.group(3) is not None:
                    settings["args"] = setting.group(3)
                elif setting.group(4) is not None:
                    settings["rerun"] = setting.group(4)
                else:
                    settings[setting.group(1)] = True
            j -= 1
        i += 1
        body = []
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(lines[i])
            i += 1
        language = m.group(1).lower()
        yield Block(start + 1, LANGUAGES.get(language, language), "\n".join(body) + "\n", settings)
        i += 1


def run(command, cwd, env, shell=False):
    """(exit code, standard output and error in one stream), or None when it ran out of time."""
    try:
        ran = subprocess.run(command, cwd=cwd, env=env, shell=shell, executable="/bin/bash" if shell else None,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return ran.returncode, ran.stdout.decode("utf-8", "replace")


class Page:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.page = os.path.relpath(args.page, args.source_dir)
        self.problems = []
        self.output = None       # what the block run last wrote
        self.home = os.path.join(work, "home")
        os.makedirs(self.home)
        if args.prefix:
            os.symlink(args.prefix, os.path.join(self.home, "varno"))
        os.makedirs(os.path.join(work, "path", "to"))
        os.symlink(args.source_dir, os.path.join(work, "path", "to", "varno-repository"))
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("VARNO_") and k != "PKG_CONFIG_PATH"}
        self.env["HOME"] = self.home
        presets_file = json.load(open(os.path.join(args.source_dir, "CMakePresets.json")))
        self.presets = {p["name"] for kind in ("configurePresets", "buildPresets", "testPresets", "workflowPresets")
                        for p in presets_file.get(kind, [])}
        table = open(os.path.join(args.source_dir, "varno/test/impl/unit_test_parameters.ipp"), encoding="utf-8").read()
        self.parameters = set(re.findall(r'"(--[a-z_]+)"', table))
        self.targets = None

    def fail(self, block, text):
        self.problems.append("%s:%d: %s" % (self.page, block.line, text))

    def expect_exit(self, block, what, result):
        if result is None:
            self.fail(block, "%s did not end within %d s" % (what, TIMEOUT))
            return False
        code, output = result
        if code != block.exit_code():
            self.fail(block, "%s exited with %d, not %d:\n%s" % (what, code, block.exit_code(), output[-4000:]))
            return False
        return True

    # ```cpp: a whole program, built and run.
    def program(self, block):
        with open(os.path.join(self.work, "t.cpp"), "w", encoding="utf-8") as f:
            f.write(block.text)
        command = [self.args.compiler, "-std=c++17", "-Wall", "-Wextra", "-Werror", "-I", self.args.source_dir,
                   "t.cpp", "-o", "t"]
        if SINGLE_FILE_HEADER not in block.text:
            command += [self.args.library, "-Wl,-rpath," + os.path.dirname(self.args.library)]
        command += ["-pthread"]
        built = run(command, self.work, self.env)
        self.output = None
        if built is None or built[0] != 0:
            self.fail(block, "the block does not build:\n%s" % ("(time-out)" if built is None else built[1][-4000:]))
            return
        arguments = shlex.split(block.settings.get("args", ""))
        self.check_parameters(block, arguments)
        ran = run(["./t"] + arguments, self.work, self.env)
        self.output = ran[1] if ran else None
        self.expect_exit(block, "the block's program", ran)

    # <!-- output -->: what the block run last wrote.
    def compare_output(self, block):
        if "rerun" in block.settings:
            arguments = shlex.split(block.settings["rerun"])
            program = os.path.join(self.work, "t")
            ran = run([program] + arguments, self.work, self.env) if os.path.exists(program) else None
            self.output = ran[1] if ran else None
        if self.output is None:
            self.fail(block, "no output to compare: the block before it did not run")
            return
        if not block.has("output part"):
            if block.text != self.output:
                self.fail(block, "the output differs:\n--- the page\n%s--- the program\n%s" % (block.text, self.output))
            return
        shown = block.text.rstrip("\n").split("\n")
        written = self.output.split("\n")
        if not any(written[k:k + len(shown)] == shown for k in range(len(written) - len(shown) + 1)):
            self.fail(block, "these lines are not in the output:\n--- the page\n%s--- the program\n%s"
                      % (block.text, self.output))

    # Runtime parameters given to a test program on a command line of any block.
    def check_parameters(self, block, words):
        for word in words:
            if word.startswith("--") and len(word) > 2:
                name = word.split("=", 1)[0]
                if name not in self.parameters:
                    self.fail(block, "%s is not a runtime parameter" % name)

    def command_lines(self, block):
        for command in block.text.split("\n"):
            if command.lstrip().startswith("#"):
                continue
            command = command.split(" #")[0]
            try:
                words = shlex.split(command)
            except ValueError:
                words = command.split()
            # A quoted command (Groovy's sh '...') is a command line of its own.
            for word in words:
                if " " in word and ("./" in word or "build/" in word):
                    yield from self.split_commands(word.split())
            yield from self.split_commands(words)

    @staticmethod
    def split_commands(words):
        command = []
        for word in words + ["&&"]:
            if word in ("&&", "||", "|", ";"):
                if command:
                    yield command
                command = []
            else:
                command.append(word)

    def is_test_program(self, word):
        if word in ("./my_tests", "my_tests"):
            return True
        inside = word.split("/", 2)[2] if word.startswith("build/") and word.count("/") >= 2 else ""
        program = os.path.join(self.args.binary_dir, inside)
        return bool(inside) and os.path.isfile(program) and os.access(program, os.X_OK)

    def check_programs(self, block):
        for command in self.command_lines(block):
            for k, word in enumerate(command):
                if self.is_test_program(word):
                    self.check_parameters(block, command[k + 1:])
                    break

    # ```sh: what the commands name exists; <!-- run -->: they work.
    def commands(self, block):
        if self.targets is None:
            self.targets = build_targets(self.args.binary_dir)
        words = [word for command in self.command_lines(block) for word in command]
        for k, word in enumerate(words):
            following = words[k + 1] if k + 1 < len(words) else ""
            if word in ("--preset", "--workflow") and following and not following.startswith("-"):
                if following not in self.presets:
                    self.fail(block, "no preset %s in CMakePresets.json" % following)
            if word.startswith("--preset="):
                if word.split("=", 1)[1] not in self.presets:
                    self.fail(block, "no preset %s in CMakePresets.json" % word)
            if word in ("--target", "-t") and following:
                for target in following.split(","):
                    if target not in self.targets:
                        self.fail(block, "no target %s in the build" % target)
            for path in re.findall(r"(?:^|[=\s])((?:build/[\w.-]+|libs|varno|cmake|doc|\.ci)/[\w./-]+)", " " + word):
                path = path.rstrip(".,;:")
                if "*" in path or "NAME" in path or "<" in path:
                    continue
                if path.startswith("build/"):
                    inside = path.split("/", 2)[2] if path.count("/") >= 2 else ""
                    if inside and not os.path.exists(os.path.join(self.args.binary_dir, inside)):
                        self.fail(block, "the build tree has no %s" % inside)
                elif not os.path.exists(os.path.join(self.args.source_dir, path)):
                    self.fail(block, "the source tree has no %s" % path)
        self.check_programs(block)
        if block.has("run"):
            ran = run("set -e\n" + block.text, self.work, self.env, shell=True)
            self.output = ran[1] if ran else None
            self.expect_exit(block, "the commands", ran)

    def consumer_directory(self, block, build_file, text):
        project = os.path.join(self.work, "consumer_%d" % block.line)
        os.makedirs(project)
        with open(os.path.join(project, build_file), "w", encoding="utf-8") as f:
            f.write(text)
        if os.path.exists(os.path.join(self.work, "t.cpp")):
            shutil.copy(os.path.join(self.work, "t.cpp"), project)
        for source in re.findall(r"[\w.-]+\.cpp\b", block.text):
            if not os.path.exists(os.path.join(project, source)):
                open(os.path.join(project, source), "w").close()
        return project

    # ```cmake: a consumer's project, configured (and built and tested).
    def cmake_project(self, block):
        text = block.text
        if not re.search(r"^\s*project\(", text, re.M):
            preamble = "cmake_minimum_required(VERSION 3.25)\nproject(docs_block CXX)\nenable_testing()\n"
            if not re.search(r"find_package\(varno|FetchContent_MakeAvailable\(varno|add_subdirectory\(", text):
                preamble += "find_package(varno CONFIG REQUIRED)\n"
            text = preamble + text
        project = self.consumer_directory(block, "CMakeLists.txt", text)
        build = os.path.join(project, "build")
        configured = run(["cmake", "-S", project, "-B", build, "-G", "Ninja",
                          "-DCMAKE_CXX_COMPILER=" + self.args.compiler,
                          "-DCMAKE_PREFIX_PATH=" + os.path.join(self.home, "varno"),
                          "-DFETCHCONTENT_SOURCE_DIR_VARNO=" + self.args.source_dir], project, self.env)
        ok = configured is not None and configured[0] == 0
        if not ok:
            self.fail(block, "the CMake project does not configure:\n%s"
                      % ("(time-out)" if configured is None else configured[1][-4000:]))
        elif block.has("build and test"):
            built = run(["cmake", "--build", build], project, self.env)
            if built is None or built[0] != 0:
                self.fail(block, "the CMake project does not build:\n%s"
                          % ("(time-out)" if built is None else built[1][-4000:]))
            else:
                tested = run(["ctest", "--test-dir", build, "--output-on-failure"], project, self.env)
                self.output = tested[1] if tested else None
                self.expect_exit(block, "ctest", tested)

    # ```meson: a consumer's project, set up (and built and tested).
    def meson_project(self, block):
        text = block.text
        if not re.search(r"^\s*project\(", text, re.M):
            text = "project('docs_block', 'cpp', default_options : ['cpp_std=c++17'])\n" + text
        project = self.consumer_directory(block, "meson.build", text)
        env = dict(self.env)
        env["PKG_CONFIG_PATH"] = os.path.join(self.home, "varno", self.args.pkgconfig_dir)
        env["CXX"] = self.args.compiler
        set_up = run(["meson", "setup", "build"], project, env)
        if set_up is None or set_up[0] != 0:
            self.fail(block, "the Meson project does not set up:\n%s"
                      % ("(time-out)" if set_up is None else set_up[1][-4000:]))
        elif block.has("build and test"):
            tested = run(["meson", "test", "-C", "build", "--print-errorlogs"], project, env)
            self.output = tested[1] if tested else None
            self.expect_exit(block, "meson test", tested)

    # Any other block: the parameters it gives a test program, the installed files it names.
    def other(self, block):
        self.check_programs(block)
        for path in re.findall(r"third_party/varno/([\w./-]+)", block.text):
            if "*" not in path and self.args.prefix and not os.path.exists(os.path.join(self.args.prefix, path)):
                self.fail(block, "the installed package has no %s" % path)


def build_targets(binary_dir):
    listed = subprocess.run(["ninja", "-C", binary_dir, "-t", "targets", "all"], capture_output=True, text=True)
    names = set()
    for row in listed.stdout.splitlines():
        name = row.split(":")[0].strip()
        names.add(name)
        names.add(os.path.basename(name))
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--binary-dir", required=True)
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--prefix")
    parser.add_argument("--pkgconfig-dir", default="lib/pkgconfig")
    parser.add_argument("page")
    args = parser.parse_args()
    args.source_dir = os.path.abspath(args.source_dir)
    counts = {}
    with tempfile.TemporaryDirectory() as work:
        page = Page(args, work)
        for block in blocks(args.page, page.problems):
            if block.language == "cpp":
                page.program(block)
            elif block.has("output") or block.has("output part"):
                page.compare_output(block)
            elif block.language in ("sh", "bash"):
                page.commands(block)
            elif block.language == "cmake":
                page.cmake_project(block)
            elif block.language == "meson":
                page.meson_project(block)
            elif block.language:
                page.other(block)
            else:
                counts["plain text blocks"] = counts.get("plain text blocks", 0) + 1
                continue
            kind = block.language or "output"
            counts[kind] = counts.get(kind, 0) + 1
    for problem in page.problems:
        print(problem)
    print("%s: %s" % (page.page, ", ".join("%d %s" % (n, kind) for kind, n in sorted(counts.items())) or "no blocks"))
    return 1 if page.problems else 0


if __name__ == "__main__":
    sys.exit(main())
