#!/usr/bin/env python3
"""Checks that every text the manuals and the mutation table quote from the
programs is one the dialogue table holds, and lists, each at its file and
line, every quotation that none of its program's cases holds on stdout or
stderr: after a message has changed and its cases are recorded anew, this is
every place that still quotes the old text.

  check_quotes.py --runner="CMD" --names="a b c" FILE...

The table's outputs come from the runner (CMD --outputs). A quotation is
  README.md   a code span in double quotes, `"Run Test 1 is fail."`, of the
              program whose section (## name) it is in, elsewhere of any;
              and each line of an example (an indented block after a line
              <!-- example -->), what was typed left out (the lines that
              <!-- example, typed: "line" "line" --> names, each in turn at
              the end of a line)
  man page    text in \\(lq and \\(rq, and each line of an example (.EX to
              .EE), what was typed (bold, \\fB..\\fR) and the notes (italics,
              \\fI..\\fR) left out; of the page's program
  mutate.py   each C string of the text a mutant replaces, a conversion of
              printf (%d) standing for any text; of the mutant's program
"..." stands for text left out; blanks at the end of a line do not count
(they are invisible, and the table pins them), nor do an example's first
and last lines (the shell's "$ PROGRAM" and "$").
"""

import argparse
import codecs
import importlib.util
import json
import os
import re
import subprocess
import sys

C_STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
CONVERSION = re.compile(r"%[-+ #0]*[0-9]*(?:\.[0-9]+)?[hlLqjzt]*[diouxXeEfFgGaAcsp]")
MAN_ESCAPES = (("\\-", "-"), ("\\(aq", "'"), ("\\&", ""), ("\\e", "\\"))


def table_outputs(runner):
    """Each program's outputs in the table: stdout and stderr of each case."""
    listed = subprocess.run(runner + ["--outputs"], capture_output=True, check=True).stdout
    outputs = {}
    for line in listed.decode("latin-1").splitlines():
        program, rest = line.split(" ", 1)
        outputs.setdefault(program, []).extend(
            c_text(text) for text in C_STRING.findall(rest))
    return outputs


def c_text(escaped):
    """The text of a C string's contents (as the table writes one)."""
    raw = codecs.decode(escaped.encode("latin-1"), "unicode_escape").encode("latin-1")
    return raw.decode("utf-8", errors="surrogateescape")


def pattern_regex(pattern):
    """A regular expression for pattern, where each "..." stands for any text."""
    return re.compile(".*?".join(re.escape(piece) for piece in pattern.split("...")), re.S)


def man_text(line):
    for escape, text in MAN_ESCAPES:
        line = line.replace(escape, text)
    return line


def readme(path, names):
    """The quotations of README.md: (line, programs, text)."""
    section, typed, example, program = None, [], False, None
    for number, line in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
        if example and (line.startswith("    ") or not line):
            text = line[4:]
            shell = re.fullmatch(r"\$(?: ([a-z0-9]+))?", text)
            if shell:
                program = shell.group(1) or program
            elif typed and text.endswith(typed[0]):
                yield number, [program], text[: len(text) - len(typed.pop(0))]
            else:
                yield number, [program], text
            continue
        example = False
        marker = re.fullmatch(r'<!-- example(, typed:((?: "[^"]*")+))? -->', line)
        if marker:
            typed, example = re.findall(r'"([^"]*)"', marker.group(2) or ""), True
        elif line.startswith("## "):
            section = line[3:] if line[3:] in names else None
        for quoted in re.findall(r'`"([^`]*)"`', line):
            yield number, [section] if section else names, quoted


def man_page(path):
    """The quotations of a man page: (line, programs, text)."""
    program = os.path.splitext(os.path.basename(path))[0]
    in_example = False
    for number, line in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
        if line.startswith(".EX"):
            in_example = True
        elif line.startswith(".EE"):
            in_example = False
        elif in_example and not line.startswith("."):
            text = man_text(re.sub(r"\\f[BI].*?\\f[RP]", "", line))
            if not re.fullmatch(r"\$( [a-z0-9]+)?", text):
                yield number, [program], text
        else:
            for quoted in re.findall(r"\\\(lq(.*?)\\\(rq", line):
                yield number, [program], man_text(quoted)


def mutants(path):
    """The C strings that the mutants of the mutation table replace:
    (line, programs, text)."""
    found = importlib.util.spec_from_file_location("mutate", path)
    table = importlib.util.module_from_spec(found)
    found.loader.exec_module(table)
    for mutant in table.MUTANTS:
        if mutant["equivalent"]:
            continue
        for string in C_STRING.findall(" ".join(edit["at"] for edit in mutant["edits"])):
            text = CONVERSION.sub("...", c_text(string).replace("%%", "%"))
            yield mutant["line"], [mutant["program"]], text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runner", required=True, help="the test runner, with its options")
    parser.add_argument("--names", required=True, help="the programs' names")
    parser.add_argument("files", nargs="+", metavar="FILE")
    options = parser.parse_args()
    names = options.names.split()
    outputs = table_outputs(options.runner.split())
    faults = []
    for path in options.files:
        name = os.path.basename(path)
        quotations = (readme(path, names) if name == "README.md"
                      else mutants(path) if name.endswith(".py") else man_page(path))
        for number, programs, text in quotations:
            text = re.sub(r" +$", "", text, flags=re.M)
            if not text.strip(" ."):
                continue
            regex = pattern_regex(text)
            if not any(regex.search(re.sub(r" +\n", "\n", output))
                       for program in programs for output in outputs.get(program, [])):
                faults.append(f"{path}:{number}: {json.dumps(text, ensure_ascii=False)}: no case of "
                              f"{' or '.join(programs)} holds this text")
    if faults:
        print("\n".join(faults))
        print(f"{len(faults)} quotations of the programs are texts that the table does not hold: "
              "each is a text the program no longer writes, or one no case pins")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
