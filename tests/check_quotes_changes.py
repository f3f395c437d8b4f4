#!/usr/bin/env python3
"""Checks that check_quotes.py names every place that quotes a message after
the message has changed, and nothing else: for each change below, made to a
copy of its program's source, it must name exactly the lines of its files
that hold the old text (as they read, a man page's escapes and fonts read
as roff reads them). Each change is checked twice: with the table as it is
(a define the recorder did not rewrite still holds the old text) and with
the table's every copy of the old text changed too (recorded anew).

  check_quotes_changes.py --runner="CMD" --names="a b c" --sources=DIR FILE...

(check_quotes.py's options, without the width check's).

A change whose old text its program's source does not hold once fails: the
message has changed; give the change a text that the program writes now.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_quotes  # noqa: E402

# (program, old text, new text): a prompt, a warning, a verdict, a text in a
# formatted line, a message with its reason, each program's, one of them
# quoted in a man page's .input-ends and in a paraphrase.
CHANGES = (
    ("keyshift", "not number!", "not a number!"),
    ("keyshift", "5 bit", "5 letters"),
    ("randtest", "('yes' or 'no')", "(yes or no)"),
    ("randtest", "random. No rule.", "random, with no rule."),
    ("randtest", "%d-long run", "%d-bit run"),
    ("randtest", "Number of 0s", "Zeros"),
    ("dotdash", "dotdash: read error", "dotdash: cannot read"),
    ("dotdash", "at most 50 characters", "up to 50 characters"),
    ("countup", "countup: write error", "countup: output error"),
)
NAMED = re.compile(r"^(.*?):(\d+): ")


def holders(files, old):
    """The lines of files that hold old (each of its pieces around a %d):
    {(path, line)}."""
    found = set()
    for path in files:
        for number, line in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
            read = check_quotes.man_text(check_quotes.MAN_FONT.sub("", line))
            if any(piece and piece in form for form in (line, read) for piece in old.split("%d")):
                found.add((path, number))
    return found


def changed(text, old, new):
    """text with each copy of old, as a program writes it (a number for
    each %d), changed to new."""
    pattern = "([-+]?[0-9]+)".join(re.escape(piece) for piece in old.split("%d"))
    return re.sub(pattern, lambda m: new.replace("%d", "{}").format(*m.groups()), text)


def named(command):
    """The lines that check_quotes.py names, and its exit status."""
    run = subprocess.run(command, capture_output=True, text=True)
    places = {(m.group(1), int(m.group(2))) for m in map(NAMED.match, run.stdout.splitlines()) if m}
    return places, run.returncode, run.stdout + run.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runner", required=True)
    parser.add_argument("--sources", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("files", nargs="+", metavar="FILE")
    options = parser.parse_args()
    check = [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                          "check_quotes.py"), f"--names={options.names}"]
    table = os.path.join(options.sources, "tests", "dialogues.txt")
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        for index, (program, old, new) in enumerate(CHANGES):
            code = open(os.path.join(options.sources, program, "main.cpp"), encoding="utf-8").read()
            if code.count(old) != 1:
                faults.append(f"{program}/main.cpp holds {old!r} {code.count(old)} times, not "
                              "once: give this change a text the program writes now")
                continue
            # The programs' sources, one of them changed, and the table as
            # the recorder would write it.
            sources = os.path.join(scratch, str(index))
            for name in options.names.split():
                os.makedirs(os.path.join(sources, name))
                with open(os.path.join(sources, name, "main.cpp"), "w", encoding="utf-8") as copy:
                    copy.write(code.replace(old, new) if name == program else
                               open(os.path.join(options.sources, name, "main.cpp"),
                                    encoding="utf-8").read())
            recorded = os.path.join(sources, "dialogues.txt")
            with open(recorded, "w", encoding="utf-8") as copy:
                copy.write(changed(open(table, encoding="utf-8").read(), old, new))
            expected = holders(options.files, old)
            runs = (("as the table is", options.runner),
                    ("with the table recorded anew", f"{options.runner} --table={recorded}"))
            for how, runner in runs:
                places, status, said = named(
                    check + [f"--runner={runner}", f"--sources={sources}"] + options.files)
                if places != expected or status != 1:
                    faults.append(
                        f"{program}: {old!r} changed to {new!r}, {how}: check_quotes.py exits "
                        f"with {status}; it should also name {sorted(expected - places)}, and "
                        f"not {sorted(places - expected)}\n{said}")
    if faults:
        print("\n".join(faults))
    print(f"{len(CHANGES)} changes: {len(faults)} not as they should be")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
