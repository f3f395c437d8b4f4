#!/usr/bin/env python3
"""What one run of each program costs, beside an empty C program and the tools
a user would reach for instead.

For each program, on a fixed input:
  - instructions, counted by valgrind's callgrind (repeatable on a busy machine);
  - wall time of the whole process over many runs, measured by hyperfine.
Both are printed as ratios to an empty C program (int main(void){return 0;})
built with the same compiler at -O2, and beside `seq 1 20` (for countup) and
bsdgames' `morse -s` (for dotdash).

Usage: bench/run.py [--programs build/release/bin] [--runs 1000]
Needs valgrind, hyperfine and bsdgames (apt-get install valgrind hyperfine bsdgames).
Not a test: it asserts nothing about speed; it reports.
"""

import argparse
import json
import os
import platform
import re
import shlex
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAXIMAL_LENGTH = b"0 0 0 0 1 0 0 1 0 1 1 0 0 1 1 1 1 1 0 0 0 1 1 0 1 1 1 0 1 0 1\n"


def cases(programs, empty):
    """(name, command, stdin, peer of) for every measured command."""
    program = lambda name: os.path.join(programs, name)
    return [
        ("empty C program", [empty], b"", None),
        ("countup", [program("countup")], b"", None),
        ("seq 1 20", ["seq", "1", "20"], b"", "countup"),
        ("dotdash", [program("dotdash")], b"Hello World\n", None),
        ("morse -s", ["/usr/games/morse", "-s"], b"Hello World\n", "dotdash"),
        ("keyshift", [program("keyshift")], b"helloworld\nlemon\n", None),
        ("randtest (typed)", [program("randtest")], b"yes\n" + MAXIMAL_LENGTH, None),
        ("randtest (random)", [program("randtest")], b"no\n", None),
    ]


def instructions(command, stdin_path):
    with open(stdin_path, "rb") as stdin:
        done = subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
            stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    found = re.search(rb"Collected : (\d+)", done.stderr)
    if not found:
        sys.exit("no instruction count from callgrind for " + " ".join(command))
    return int(found.group(1))


def wall_times(commands, runs, scratch):
    """Mean seconds per run for each (command, stdin path); hyperfine
    subtracts the time its shell takes to start."""
    export = os.path.join(scratch, "hyperfine.json")
    shell_commands = [shlex.join(command) + " < " + shlex.quote(path) + " > /dev/null"
                      for command, path in commands]
    subprocess.run(["hyperfine", "--style", "none", "--warmup", "20", "--runs", str(runs),
                    "--export-json", export] + shell_commands,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(export) as results:
        return [result["mean"] for result in json.load(results)["results"]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--programs", default=os.path.join(ROOT, "build", "release", "bin"))
    parser.add_argument("--runs", type=int, default=1000)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        empty = os.path.join(scratch, "empty")
        with open(empty + ".c", "w") as source:
            source.write("int main(void){return 0;}\n")
        subprocess.run(["cc", "-O2", "-o", empty, empty + ".c"], check=True)
        compiler = subprocess.run(["cc", "--version"], capture_output=True, text=True,
                                  check=True).stdout.splitlines()[0]

        measured = cases(options.programs, empty)
        paths = []
        for index, (_, _, stdin, _) in enumerate(measured):
            path = os.path.join(scratch, "input%d" % index)
            with open(path, "wb") as file:
                file.write(stdin)
            paths.append(path)

        counts = [instructions(command, path)
                  for (_, command, _, _), path in zip(measured, paths)]
        times = wall_times([(command, path) for (_, command, _, _), path in zip(measured, paths)],
                           options.runs, scratch)

    print("classicrypt benchmark, %s, %s, %s, %d cores, %s" % (
        time.strftime("%Y-%m-%d"), platform.node() or "?", platform.processor() or
        platform.machine(), os.cpu_count(), compiler))
    print("%-20s %12s %9s %12s %9s" % ("command", "instructions", "x empty", "wall (ms)", "x empty"))
    for (name, _, _, peer), count, seconds in zip(measured, counts, times):
        line = "%-20s %12d %9.2f %12.3f %9.2f" % (
            name, count, count / counts[0], seconds * 1000, seconds / times[0])
        if peer:
            line += "   (peer of %s)" % peer
        print(line)


if __name__ == "__main__":
    main()
