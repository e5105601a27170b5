#!/usr/bin/env python3
"""Records which of the library's functions a test program's start and an empty run execute, and
writes cmake/start_path.list: the code sections that the link places side by side at the start of
the library's code (cmake/VarnoStartPath.cmake), so that a program's start touches a few pages of the library's code
rather than one page here and one there in half a megabyte (each first touch of a page is a page
fault, a few microseconds on a virtual machine).

Usage, on a build tree whose library objects were compiled with -ffunction-sections (every build
of the project's CMake files is):

    python3 libs/test/bench/record_start_path.py BUILD_DIR [PROGRAM]

PROGRAM defaults to the bench build's W1 program (checks_varno), run with no repetitions: its five
cases run with nothing in them, which is what a test program's start, its first case and its end
have in common. The program runs once under valgrind --tool=callgrind; the functions executed in
the library are matched to the sections of the library's objects (one section a function), and
the list is written in a stable order, so that a new recording shows in a diff which functions
joined or left the start-up path. A function renamed since the recording simply is not matched:
the library still links, its start only touches one more page; the test consumers.start_path
checks that the recorded functions, the program's entry among them, lie together at the start of
the library's code.
"""

import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parents[3]
LIST = REPO / "cmake" / "start_path.list"
LIBRARY_NAME = "libvarno_unit_test_framework.so"

HEADER = """\
# The library's start-up path: the code sections of the functions that a test program's start, an
# empty run and the program's end execute, which the link places together at the start of the
# library's code (cmake/VarnoStartPath.cmake). Written by libs/test/bench/record_start_path.py:
# run it again after a change to what runs at start-up. A function missing here still works; its
# first call only touches one more page.
"""


def executed_functions(program, library):
    """The names of the library's functions that one run of the program executes."""
    with tempfile.TemporaryDirectory() as work:
        profile = pathlib.Path(work) / "callgrind.out"
        env = dict(os.environ, BENCH_N="0")
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no",
                        "--callgrind-out-file=%s" % profile, str(program)],
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        if not profile.exists():
            sys.exit("record_start_path.py: valgrind wrote no profile of %s" % program)
        annotated = subprocess.run(["callgrind_annotate", "--threshold=100", str(profile)],
                                   capture_output=True, text=True, check=True).stdout
    names = set()
    for line in annotated.splitlines():
        # "  1,234 (0.05%)  file:function [object]"
        found = re.match(r"\s*[0-9,]+ \([ 0-9.]+%\)\s+(?:[^:\[]*:)?(\S+) \[(.*)\]$", line)
        if found and pathlib.Path(found.group(2)).name.startswith(LIBRARY_NAME):
            # callgrind marks a recursive call's function with 'N.
            names.add(re.sub(r"'\d+$", "", found.group(1)))
    return names


def object_sections(build_dir):
    """The code sections of the library's objects in the build tree."""
    objects = sorted(build_dir.glob("CMakeFiles/varno_test_*_objects.dir/**/*.o"))
    if not objects:
        sys.exit("record_start_path.py: no library objects under %s" % build_dir)
    sections = set()
    for obj in objects:
        headers = subprocess.run(["objdump", "-h", str(obj)], capture_output=True, text=True,
                                 check=True).stdout
        for line in headers.splitlines():
            fields = line.split()
            if len(fields) > 1 and fields[1].startswith(".text."):
                sections.add(fields[1])
    return sections


def section_of(function, sections):
    """The section that holds a function: its own, or the one of the constructor or destructor
    whose alias it is (a complete-object constructor shares the base-object one's code), or the
    start-up section the compiler chose for code that runs once."""
    if function.endswith(".cold"):
        candidates = [".text.unlikely." + function[:-len(".cold")]]
    else:
        names = [function,
                 re.sub(r"C1(E|I)", r"C2\1", function, count=1),
                 re.sub(r"D1(E|v)", r"D2\1", function, count=1)]
        candidates = [prefix + name for name in names
                      for prefix in (".text.", ".text.startup.", ".text.hot.")]
    for candidate in candidates:
        if candidate in sections:
            return candidate
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir", type=pathlib.Path)
    parser.add_argument("program", type=pathlib.Path, nargs="?")
    args = parser.parse_args()
    program = args.program or args.build_dir / "libs" / "test" / "bench" / "bin" / "checks_varno"
    functions = executed_functions(program, LIBRARY_NAME)
    sections = object_sections(args.build_dir)
    chosen = sorted({s for s in (section_of(f, sections) for f in functions) if s})
    if not chosen:
        sys.exit("record_start_path.py: no executed function of the library found in %s" % program)
    LIST.write_text(HEADER + "".join(section + "\n" for section in chosen))
    print("%d functions on the start-up path written to %s" % (len(chosen), LIST))


if __name__ == "__main__":
    main()
