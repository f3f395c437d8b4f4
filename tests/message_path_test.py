#!/usr/bin/env python3
"""Follows the path of a message change, as a maintainer does, in a copy of the tree.

    python3 tests/message_path_test.py [SOURCE_DIR]

Copies the files git tracks (as the working tree has them) into a scratch
folder, configures and builds the copy once (the release preset), then makes
each round of changes below to the programs' messages: it edits the text in
<program>/main.cpp, rebuilds, runs the one record command, and checks that
the table's diff is exactly the change of that text where the table writes
it (a define's line, or the strings of the cases where no define holds it)
and nothing else, that the recorder said so and ended with status 0, and
that the whole table then passes. Each round builds on the one before.
Fails, saying which round and how, at the first that does not hold.
"""

import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# Each round: the record command's --cases (None: every case), and its
# changes: the program, the text in its source, the new text, and the same
# two as the table writes them (escaped); a change without a text in the
# source is one more place of the table that the change before reaches.
ROUNDS = [
    ("a warning, longer", "^keyshift_", [
        ("keyshift", r'not number!\n\n"', r'not a number!\n\n"',
         r"not number!\n\n", r"not a number!\n\n"),
    ]),
    ("a prompt, longer, and an error message that no define holds", "^keyshift_", [
        ("keyshift", "as 10 character without space : ",
         "as 10 characters, letters only, with no space : ",
         "as 10 character without space : ", "as 10 characters, letters only, with no space : "),
        ("keyshift", "end of input before the %s was entered",
         "input ended before the %s was typed",
         "end of input before the ", "input ended before the "),
        ("keyshift", "", "", r" was entered\n", r" was typed\n"),
    ]),
    ("a text inside a formatted line, a warning and another program's prompt, at once", None, [
        ("randtest", r'"\n\nNumber Of Runs : %d"', r'"\n\nRuns counted : %d"',
         r"\n\nNumber Of Runs : ", r"\n\nRuns counted : "),
        ("randtest", ">Warning : please enter only 0 or 1.", ">Warning: 0 or 1 only!",
         ">Warning : please enter only 0 or 1.", ">Warning: 0 or 1 only!"),
        ("dotdash", "Enter a string at most 50 characters please : ", "Line? ",
         "Enter a string at most 50 characters please : ", "Line? "),
    ]),
    ("the first prompt of the answers' transcripts, shorter", "^randtest_", [
        ("randtest", "Would you like to enter 31-bit cipher manually?", "Type the bits?",
         "Would you like to enter 31-bit cipher manually?", "Type the bits?"),
    ]),
    # tests/randtest_random_tests.cpp reads the drawn lines by this format
    # too: the round after this one would have to mend it (quotes lists it).
    ("a prompt of a formatted line, longer, each value's", "^randtest_", [
        ("randtest", 'say("cipher[%d] = ", i)', 'say("bit %d of 31: ", i)',
         re.compile(r"cipher\[(\d+)\] = "), r"bit \1 of 31: "),
    ]),
]
# randtest's draws are checked against the table's prompts too, in the round
# that changed the first of them.
DRAWS_CHECKED = "the first prompt of the answers' transcripts, shorter"

TABLE = "tests/dialogues.txt"
RUNNER = "build/release/tests/classicrypt_tests"


def run(args, cwd, what):
    """Runs args in cwd; their output, or a failure that says what failed."""
    done = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace")
    if done.returncode != 0:
        sys.exit(f"message_path: {what} failed (status {done.returncode}): "
                 f"{' '.join(args)}\n{done.stdout[-6000:]}")
    return done.stdout


def copy_tree(source, into):
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z"], stdout=subprocess.PIPE,
                            check=True).stdout.decode().split("\0")
    for path in filter(None, listed):
        if not os.path.lexists(os.path.join(source, path)):
            continue  # deleted in the working tree
        os.makedirs(os.path.dirname(os.path.join(into, path)), exist_ok=True)
        shutil.copy2(os.path.join(source, path), os.path.join(into, path), follow_symlinks=False)


def edit(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if text.count(old) != 1:
        sys.exit(f"message_path: {path} holds {old!r} {text.count(old)} times, not once: "
                 "the round needs the text it changes")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new))


def read(path):
    with open(path, encoding="latin-1", newline="") as f:
        return f.read()


def main():
    source = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(os.path.dirname(__file__), ".."))
    scratch = tempfile.mkdtemp(prefix="classicrypt_message_path_")
    started = time.monotonic()
    try:
        tree = os.path.join(scratch, "tree")
        copy_tree(source, tree)
        run(["cmake", "--preset", "release"], tree, "configuring the copy")
        run(["cmake", "--build", "--preset", "release"], tree, "building the copy")
        for name, cases, changes in ROUNDS:
            before = read(os.path.join(tree, TABLE))
            expected = before
            for program, old, new, table_old, table_new in changes:
                if old:
                    edit(os.path.join(tree, program, "main.cpp"), old, new)
                if isinstance(table_old, str):
                    table_old = re.compile(re.escape(table_old))
                    table_new = table_new.replace("\\", "\\\\")
                if not table_old.search(expected):
                    sys.exit(f"message_path: round '{name}': the table does not hold {table_old!r}")
                expected = table_old.sub(table_new, expected)
            run(["cmake", "--build", "--preset", "release"], tree, f"round '{name}': the build")
            command = [RUNNER, "--record=" + TABLE] + ([f"--cases={cases}"] if cases else [])
            said = run(command, tree, f"round '{name}': the record command")
            after = read(os.path.join(tree, TABLE))
            if after != expected:
                diff = "".join(difflib.unified_diff(
                    expected.splitlines(True), after.splitlines(True),
                    "the table as the change should leave it", "the table as recorded", n=1))
                sys.exit(f"message_path: round '{name}': the table's diff is not the changed "
                         f"text alone\n{diff[:8000]}\nthe recorder said:\n{said[-3000:]}")
            if " 0 not recorded" not in said:
                sys.exit(f"message_path: round '{name}': a case was not recorded:\n{said}")
            draws = name == DRAWS_CHECKED
            run([RUNNER, "--gtest_filter=Dialogue.*" + (":RandtestRandom.*" if draws else "")],
                tree, f"round '{name}': the table after recording")
            print(f"round '{name}': the diff is the changed text alone; the table passes")
        print(f"message_path: {len(ROUNDS)} rounds followed in "
              f"{time.monotonic() - started:.0f} s")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
