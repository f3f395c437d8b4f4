#!/usr/bin/env python3
"""What one run of each program costs, beside an empty C program and the tools
a user would reach for instead.

For each program, on a fixed input, once statically linked (the release
build) and once dynamically linked (what a plain configure builds, as a
distribution does):
  - instructions, counted by valgrind's callgrind (repeatable on a busy machine);
  - wall time of the whole process over many runs, measured by hyperfine.
Both are printed as ratios to an empty C program (int main(void){return 0;})
built with the same compiler at -O2 and linked the same way, so that static is
set against static and dynamic against dynamic; beside them `seq 1 20` (for
countup) and bsdgames' `morse -s` (for dotdash), which are linked dynamically.

A row whose stdin is longer than a megabyte (a long input, written as
b"..." * N + b"...") measures what a program does with much input rather than
its start-up: it is timed over --long-runs runs and its instructions are not
counted. With --against DIR, each long row is timed in the same hyperfine run
beside DIR's program of that name (another build, today's main say), and the
ratio of the two is shown.

The web page (the site that `cmake --workflow --preset web` lays out, in
--site): its size in all and file by file (the aim: 1 MB before compression),
what clang's -O2 and -Oz and binaryen's wasm-opt (with the Asyncify pass the
site's programs take) make of each program's size, and in headless Chromium
(bench/page.mjs) the time from opening the page to its first prompt (the
aim: 300 ms) and a key's echo. Each of these is skipped, saying why, where
the site, the compiler or the browser is missing; --web-only measures these
alone.

Usage: bench/run.py [--programs build/release/bin] [--dynamic-programs DIR] [--runs 1000]
                    [--against DIR] [--long-runs 5] [--site build/web/site] [--web-only]
       bench/run.py --check [--programs build/release/bin]
--check reads every program's fixed input and measures nothing: a missing or
empty input, or a row that names another program, fails it (ctest runs it).
Without --dynamic-programs, a dynamically linked release build is made in
build/bench-dynamic. Needs valgrind, hyperfine and bsdgames
(apt-get install valgrind hyperfine bsdgames); the page's figures need
clang-14, wasi-libc, libc++-14-dev-wasm32, binaryen, nodejs, chromium and npm ci.
Not a test: it asserts nothing about speed; it reports.
"""

import argparse
import ast
import json
import os
import platform
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Each program's fixed inputs are bench/inputs/PROGRAM.txt: one row a line,
# "name: stdin", stdin as a Python bytes literal, or literals joined by "+"
# and repeated by "* N"; '#' starts a comment line.
INPUTS = os.path.join(ROOT, "bench", "inputs")
# Longer than this, a row's stdin is a long input (see the usage above).
LONG_INPUT = 1 << 20


def bytes_of(text):
    """The bytes a row's stdin stands for, or None when it is not bytes
    literals joined by + and repeated by * N."""
    def value(node):
        if isinstance(node, ast.Constant) and isinstance(node.value, bytes):
            return node.value
        if isinstance(node, ast.BinOp) and isinstance(node.op, ast.Add):
            left, right = value(node.left), value(node.right)
            return None if left is None or right is None else left + right
        if (isinstance(node, ast.BinOp) and isinstance(node.op, ast.Mult)
                and isinstance(node.right, ast.Constant) and type(node.right.value) is int):
            left = value(node.left)
            return None if left is None else left * node.right.value
        return None
    try:
        return value(ast.parse(text, mode="eval").body)
    except SyntaxError:
        return None


def inputs_of(name):
    """The (row name, stdin) pairs of one program. Each row's name is the
    program's, alone or followed by a note in parentheses: "randtest (typed)".
    A file without a row, or with a row that names another program (a copy
    of another's input), stops the benchmark, naming the file and the row."""
    path = os.path.join(INPUTS, name + ".txt")
    shown = os.path.relpath(path, ROOT)
    if not os.path.exists(path):
        sys.exit("no fixed input for %s: add %s" % (name, shown))
    rows = []
    with open(path, encoding="utf-8") as listed:
        for number, line in enumerate(listed, 1):
            if line.strip() and not line.startswith("#"):
                label, colon, stdin = line.rstrip("\n").partition(": ")
                if not colon:
                    sys.exit('%s:%d: not a row "name: stdin": %s' % (shown, number, line.strip()))
                if not re.fullmatch(re.escape(name) + r"( \(.+\))?", label):
                    sys.exit("%s:%d: the row '%s' names another program than %s: name it "
                             "'%s' or '%s (what it measures)'" % (shown, number, label, name,
                                                                   name, name))
                value = bytes_of(stdin)
                if value is None:
                    sys.exit("%s:%d: stdin is not a Python bytes literal: %s" % (shown, number,
                                                                                 stdin))
                rows.append((label, value))
    if not rows:
        sys.exit("%s: no row, so %s would not be measured: add one, "
                 '"%s: b\"what is typed\""' % (shown, name, name))
    return rows


def program_names(build):
    """The programs, as the build lists them (programs.txt in its folder)."""
    with open(os.path.join(build, "programs.txt")) as listed:
        return listed.read().split()


def cases(static_programs, dynamic_programs, empty, names):
    """(name, linking, command, stdin, peer of) for every measured command;
    empty maps a linking to its empty C program."""
    rows = []
    for linking, programs in (("static", static_programs), ("dynamic", dynamic_programs)):
        rows.append(("empty C program", linking, [empty[linking]], b"", None))
        for name in names:
            rows += [(label, linking, [os.path.join(programs, name)], stdin, None)
                     for label, stdin in inputs_of(name)]
    rows += [
        ("seq 1 20", "dynamic", ["seq", "1", "20"], b"", "countup"),
        ("morse -s", "dynamic", ["/usr/games/morse", "-s"], b"Hello World\n", "dotdash"),
    ]
    return rows


def dynamic_build():
    """Builds the programs as a plain configure does (dynamically linked), in
    release mode, and returns the folder that holds them."""
    build = os.path.join(ROOT, "build", "bench-dynamic")
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cmake", "--build", build], stdout=subprocess.DEVNULL, check=True)
    return os.path.join(build, "bin")


def instructions(command, stdin_path):
    with open(stdin_path, "rb") as stdin:
        done = subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
            stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    found = re.search(rb"Collected : (\d+)", done.stderr)
    if not found:
        sys.exit("no instruction count from callgrind for " + " ".join(command))
    return int(found.group(1))


def wall_times(commands, runs, scratch, warmup=20):
    """Mean seconds per run for each (command, stdin path); hyperfine
    subtracts the time its shell takes to start."""
    export = os.path.join(scratch, "hyperfine.json")
    shell_commands = [shlex.join(command) + " < " + shlex.quote(path) + " > /dev/null"
                      for command, path in commands]
    subprocess.run(["hyperfine", "--style", "none", "--warmup", str(warmup), "--runs", str(runs),
                    "--export-json", export] + shell_commands,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(export) as results:
        return [result["mean"] for result in json.load(results)["results"]]


# How the site's programs are built for wasm32-wasi, and the pass that lets
# a read of stdin wait on the page (the web build's, measured here at each
# optimization level). The C++ library's debug sections are left out, as the
# site's are.
WASI_COMPILE = ["clang++-14", "--target=wasm32-wasi", "--sysroot=/usr", "-fno-exceptions",
                "-std=c++17", "-Wl,--strip-debug"]
ASYNCIFY = ["wasm-opt", "--asyncify",
            "--pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read", "--strip-debug"]
WASI_LIBCXX = "/usr/lib/llvm-14/include/wasm32-wasi/c++/v1"


def site_size(site):
    """The site's files and their sizes, and the total, against the aim."""
    files = []
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.join(folder, name)
            files.append((os.path.relpath(path, site), os.path.getsize(path)))
    total = sum(size for _, size in files)
    print("\nthe site (%s): %d bytes in %d files (aim: at most 1 MB, %d bytes)"
          % (site, total, len(files), 1 << 20))
    for name, size in sorted(files, key=lambda file: -file[1]):
        print("  %-24s %9d" % (name, size))


def wasm_sizes(names, scratch):
    """Each program's .wasm at -O2 and -Oz, before and after wasm-opt."""
    for tool in (WASI_COMPILE[0], ASYNCIFY[0]):
        if not shutil.which(tool):
            print("\nwasm sizes: skipped: %s is not installed (Debian: clang-14, binaryen)" % tool)
            return
    if not os.path.isdir(WASI_LIBCXX):
        print("\nwasm sizes: skipped: no C++ library for wasm32-wasi in %s "
              "(Debian: wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 "
              "libclang-rt-14-dev-wasm32)" % WASI_LIBCXX)
        return
    print("\n%-10s %12s %12s %18s %18s" % ("program", "clang -O2", "clang -Oz",
                                           "-O2, wasm-opt -O2", "-Oz, wasm-opt -Oz"))
    for name in names:
        sizes = []
        for level in ("-O2", "-Oz"):
            built = os.path.join(scratch, "%s%s.wasm" % (name, level))
            subprocess.run(WASI_COMPILE + [level, "-o", built,
                                           os.path.join(ROOT, name, "main.cpp")], check=True)
            sizes.append(os.path.getsize(built))
        for level in ("-O2", "-Oz"):
            passed = os.path.join(scratch, "%s%s-asyncify.wasm" % (name, level))
            subprocess.run(ASYNCIFY + [level, os.path.join(scratch, "%s%s.wasm" % (name, level)),
                                       "-o", passed], check=True)
            sizes.append(os.path.getsize(passed))
        print("%-10s %12d %12d %18d %18d" % tuple([name] + sizes))


def page_times(site):
    """The first prompt's time and a key's echo in headless Chromium."""
    why = None
    if not shutil.which("node"):
        why = "Node.js is not installed (Debian: nodejs)"
    elif not os.path.exists(os.path.join(ROOT, "node_modules", "puppeteer-core")):
        why = "puppeteer-core is not installed (npm ci)"
    elif not os.path.exists("/usr/bin/chromium"):
        why = "Chromium is not installed (Debian: chromium)"
    if why:
        print("\nthe page in Chromium: skipped: " + why)
        return
    done = subprocess.run(["node", os.path.join(ROOT, "bench", "page.mjs"), site, "10", "50"],
                          stdout=subprocess.PIPE, check=True)
    found = json.loads(done.stdout)
    print("\nthe page in headless %s:" % found["browser"])
    print("  first prompt, fresh profile          %8.1f ms (aim: 300 ms)"
          % found["firstPromptFresh"])
    print("  first prompt, cached (median of %d)   %8.1f ms" % (found["openings"] - 1,
                                                            found["firstPromptCached"]))
    print("  a key's echo drawn (median of %d)     %8.1f ms, at most %.1f ms"
          % (found["keys"], found["echoMedian"], found["echoMax"]))


def web_page(site, names):
    """The page's figures, each skipped with its reason where it cannot be had."""
    if os.path.isdir(site):
        site_size(site)
    else:
        print("\nthe site: skipped: no site in %s (cmake --workflow --preset web makes it)" % site)
    with tempfile.TemporaryDirectory() as scratch:
        wasm_sizes(names, scratch)
    if os.path.isdir(site):
        page_times(site)
    else:
        print("the page in Chromium: skipped: no site in %s" % site)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--programs", default=os.path.join(ROOT, "build", "release", "bin"),
                        help="the statically linked programs")
    parser.add_argument("--dynamic-programs", help="the dynamically linked programs")
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--long-runs", type=int, default=5, help="runs of each long input")
    parser.add_argument("--against", help="another build's programs, timed beside on long inputs")
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"),
                        help="the web page's site")
    parser.add_argument("--web-only", action="store_true",
                        help="measure only the web page")
    parser.add_argument("--check", action="store_true",
                        help="only check each program's fixed input, and measure nothing")
    options = parser.parse_args()
    if options.check:
        names = program_names(os.path.dirname(os.path.abspath(options.programs)))
        for name in names:
            inputs_of(name)
        print("fixed inputs of %s: each has rows, each row names its program" % ", ".join(names))
        return
    if options.web_only:
        web_page(options.site, program_names(os.path.dirname(os.path.abspath(options.programs))))
        return
    dynamic_programs = options.dynamic_programs or dynamic_build()

    with tempfile.TemporaryDirectory() as scratch:
        empty = {}
        source = os.path.join(scratch, "empty.c")
        with open(source, "w") as file:
            file.write("int main(void){return 0;}\n")
        for linking, flags in (("static", ["-static"]), ("dynamic", [])):
            empty[linking] = os.path.join(scratch, "empty-" + linking)
            subprocess.run(["cc", "-O2"] + flags + ["-o", empty[linking], source], check=True)
        compiler = subprocess.run(["cc", "--version"], capture_output=True, text=True,
                                  check=True).stdout.splitlines()[0]

        names = program_names(os.path.dirname(os.path.abspath(options.programs)))
        measured = cases(options.programs, dynamic_programs, empty, names)
        paths = []
        for index, row in enumerate(measured):
            path = os.path.join(scratch, "input%d" % index)
            with open(path, "wb") as file:
                file.write(row[3])
            paths.append(path)

        long = [len(row[3]) > LONG_INPUT for row in measured]
        short = [i for i, is_long in enumerate(long) if not is_long]
        counts = [None if is_long else instructions(row[2], path)
                  for row, path, is_long in zip(measured, paths, long)]
        times = [None] * len(measured)
        for i, seconds in zip(short, wall_times([(measured[i][2], paths[i]) for i in short],
                                                options.runs, scratch)):
            times[i] = seconds
        against = {}
        for i in (i for i, is_long in enumerate(long) if is_long):
            commands = [(measured[i][2], paths[i])]
            other = None
            if options.against and measured[i][1] == "static":
                other = [os.path.join(options.against, os.path.basename(measured[i][2][0]))]
                commands.append((other, paths[i]))
            found = wall_times(commands, options.long_runs, scratch, warmup=1)
            times[i] = found[0]
            if other:
                against[i] = found[1]

    baseline = {row[1]: index for index, row in reversed(list(enumerate(measured)))
                if row[0] == "empty C program"}
    print("classicrypt benchmark, %s, %s, %s, %d cores, %s" % (
        time.strftime("%Y-%m-%d"), platform.node() or "?", platform.processor() or
        platform.machine(), os.cpu_count(), compiler))
    print("%-20s %-8s %12s %9s %12s %9s" % ("command", "linked", "instructions", "x empty",
                                           "wall (ms)", "x empty"))
    for index, ((name, linking, _, _, peer), count, seconds) in enumerate(
            zip(measured, counts, times)):
        empty_index = baseline[linking]
        if count is None:
            line = "%-20s %-8s %12s %9s %12.1f %9s" % (name, linking, "-", "-", seconds * 1000,
                                                      "-")
        else:
            line = "%-20s %-8s %12d %9.2f %12.3f %9.2f" % (
                name, linking, count, count / counts[empty_index], seconds * 1000,
                seconds / times[empty_index])
        if peer:
            line += "   (peer of %s)" % peer
        if index in against:
            line += "   %.2f x %s's (%.1f ms)" % (seconds / against[index], options.against,
                                                 against[index] * 1000)
        print(line)
    web_page(options.site, names)


if __name__ == "__main__":
    main()
