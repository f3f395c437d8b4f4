#!/usr/bin/env python3
"""Runs every example dialogue of a manual (README.md, or a man page) against
the programs. (What the manuals quote of the programs' words is checked
against the table: check_quotes.py.)

  check_examples.py --programs=DIR --names="a b c" [--groff=PATH]
                    [--launcher="qemu-aarch64 -L x"] [--windows --macros=FILE | --wasi]
                    DOC...

An example is a terminal session: its first line is "$ PROGRAM", its last line
the shell's "$" once the program has ended, and in between what the program
wrote and what was typed (each typed line ends with Enter), the program's
stderr after its stdout, as a terminal shows it. "..." stands for text left
out. What was typed is marked:
  README.md  an indented code block right after the line <!-- example -->,
             or <!-- example, typed: "line" "line" --> naming the typed lines
             in order; each is found in the block
  man page   a block between .EX and .EE, the typed text in bold (\\fB..\\fR),
             rendered with the page's own definitions (its lines before .TH:
             the shell's lines are its macro .shell). It is checked as man
             shows it: man-db shows two or more blank lines in a row as one,
             so the page writes a note in italics instead, which the check
             reads: (N blank lines) on a line of its own for N blank lines,
             and (Enter) at the end of a line for an empty line typed there.
The typed lines are the program's stdin, which ends after the last one (as
Ctrl+D ends it at a terminal). The program's stdout and then its stderr must be
the rest of the example, blanks at the end of a line aside (they are
invisible, and the dialogue table pins them); it must end with status 0 when
it wrote nothing to stderr, and 1 when it did.

Every program must have an example in README.md, every man page one of its
own, and a man page may show no other no-fill text (.nf), so that no example
goes unchecked.

With --windows the programs are PROGRAM.exe, each typed line ends with CR LF
as a Windows console gives it, and CR LF in what they write is a line end.
A man page's example is then checked as the zip's manual shows it: rendered
with the zip's macros too (--macros, windows/man.local), and blank lines as
they are (no man squeezes them). It is a session of Command Prompt, in the
folder C:\\classicrypt: "C:\\classicrypt>PROGRAM" on its first line, and on its
last the prompt alone, after the line end that cmd writes before it; the
text ^Z typed at the end of a line is Ctrl+Z and Enter, where the input
ends.

With --wasi the programs are PROGRAM.wasm, which the launcher runs under WASI
(the web build's, under Node: tests/wasi_run.mjs); the examples are as they
are natively.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

# What a piece of an example's line is.
WRITTEN, TYPED, NOTE = "written", "typed", "note"
# The shell's prompt in an example: a Linux shell's, and Command Prompt's in
# the zip's manuals (windows/man.local writes it); a command follows it.
PROMPTS = {False: ("$", " "), True: ("C:\\classicrypt>", "")}
# What the console shows of Ctrl+Z, typed where the input ends.
CTRL_Z = "^Z"
BLANK_LINES_NOTE = re.compile(r"\((\d+) blank lines\)")
ENTER_NOTE = "(Enter)"


def pattern_regex(pattern):
    """A regular expression for pattern, where each "..." stands for any text."""
    return re.compile(".*?".join(re.escape(piece) for piece in pattern.split("...")), re.S)


def text_of(line, kinds=(WRITTEN, TYPED, NOTE)):
    return "".join(text for text, kind in line if kind in kinds)


def overstruck(rendered):
    """groff's line as pieces: bold (X, backspace, X) is typed, italic
    (_, backspace, X) a note; a blank between two typed words is typed too,
    and one within a note is the note's."""
    chars = []
    index = 0
    while index < len(rendered):
        if rendered[index + 1 : index + 2] == "\b" and index + 2 < len(rendered):
            first, char = rendered[index], rendered[index + 2]
            chars.append((char, TYPED if first == char else NOTE))
            index += 3
        else:
            chars.append((rendered[index], WRITTEN))
            index += 1
    line = []
    for index, (char, kind) in enumerate(chars):
        if char == " " and 0 < index < len(chars) - 1 and chars[index - 1][1] == chars[index + 1][1]:
            kind = chars[index - 1][1]
        if line and line[-1][1] == kind:
            line[-1] = (line[-1][0] + char, kind)
        else:
            line.append((char, kind))
    return line


class Check:
    def __init__(self, options):
        self.options = options
        self.faults = []
        self.examples = set()  # the programs that have an example

    def run(self, program, stdin):
        """Runs program with stdin (bytes); returns stdout, stderr (CR LF read
        as LF) and the status."""
        command = self.options.launcher.split() + [
            os.path.join(self.options.programs,
                         program + (".exe" if self.options.windows else ".wasm" if self.options.wasi else ""))
        ]
        result = subprocess.run(command, input=stdin, capture_output=True)
        out, err = [
            text.decode(errors="surrogateescape").replace("\r\n", "\n")
            for text in (result.stdout, result.stderr)
        ]
        return out, err, result.returncode

    def example(self, where, lines, hint=""):
        """One example: its lines, each a list of (text, kind) pieces; hint
        is said if it fails."""
        prompt, gap = PROMPTS[self.options.windows]
        command = text_of(lines[0])
        match = re.fullmatch(re.escape(prompt + gap) + r"([a-z0-9]+)", command)
        if not match or match.group(1) not in self.options.names:
            self.faults.append(f'{where}: an example starts with "{prompt}{gap}PROGRAM", not "{command}"')
            return
        program = match.group(1)
        self.examples.add(program)
        if len(lines) < 2 or text_of(lines[-1]) != prompt:
            self.faults.append(f'{where}: an example ends with the shell\'s "{prompt}" on a line of its own')
            return
        # What was typed goes to stdin; the rest is what the program wrote.
        typed, expected, ended = [], "", False
        for line in lines[1:-1]:
            kinds = [kind for _, kind in line]
            if ended and (TYPED in kinds or kinds and kinds[-1] == NOTE):
                self.faults.append(f"{where}: a line is typed after {CTRL_Z}, where the input has ended")
                return
            if self.options.windows and text_of(line, TYPED) == CTRL_Z:
                ended = True
                expected += text_of(line, WRITTEN)
            elif kinds and kinds[-1] == NOTE:  # (Enter)
                typed.append("")
                expected += text_of(line, WRITTEN)
            elif TYPED in kinds:
                if kinds[kinds.index(TYPED) :].count(WRITTEN):
                    self.faults.append(f"{where}: typed text ends its line (it is typed with Enter)")
                    return
                typed.append(text_of(line, TYPED))
                expected += text_of(line, WRITTEN)
            else:
                expected += text_of(line) + "\n"
        if self.options.windows:
            # Command Prompt ends the line before it shows its prompt again.
            if not expected.endswith("\n"):
                self.faults.append(
                    f'{where}: the line before the prompt "{prompt}" is typed; the program\'s own line, '
                    "which Command Prompt ends, comes between"
                )
                return
            expected = expected[:-1]
        line_end = "\r\n" if self.options.windows else "\n"
        stdin = "".join(text + line_end for text in typed).encode()
        out, err, status = self.run(program, stdin)
        actual = re.sub(r" +\n", "\n", out + err)
        expected = re.sub(r" +\n", "\n", expected)
        want_status = 1 if err else 0
        if not pattern_regex(expected).fullmatch(actual):
            shown_input = stdin.decode().replace("\r", "\\r").replace("\n", "\\n")
            self.faults.append(
                f'{where}: {program} does not do what its example shows.\n--- the example (typed: "{shown_input}"):\n'
                f"{expected}\n--- what {program} wrote (stdout, then stderr):\n{actual}---{hint}"
            )
        elif status != want_status:
            self.faults.append(f"{where}: {program} ended with status {status}, not {want_status}")

    def readme(self, path):
        marker = None
        block, block_where, block_marker = [], None, None
        lines = open(path, encoding="utf-8").read().split("\n") + ["<!-- the end -->"]
        for number, line in enumerate(lines, 1):
            where = f"{path}:{number}"
            # A code block: indented lines, blank lines within it included.
            if line.startswith("    ") or (line == "" and block_where):
                if not block_where:
                    block_where, block_marker, marker = where, marker, None
                block.append(line[4:])
                continue
            if block_where:
                while block[-1] == "":
                    block.pop()
                match = re.match(r"\$ ([a-z0-9]+)$", block[0])
                if match and match.group(1) in self.options.names and not block_marker:
                    self.faults.append(
                        f"{block_where}: this example has no <!-- example --> line before it, and would go unchecked"
                    )
                elif block_marker:
                    if match and match.group(1) in self.options.names:
                        self.examples.add(match.group(1))  # there, if not run
                    self.readme_example(block_where, block, re.findall(r'"([^"]*)"', block_marker))
                block, block_where = [], None
            if marker and line:
                self.faults.append(f"{where}: <!-- example --> is not followed by a code block")
                marker = None
            if re.fullmatch(r'<!-- example(, typed:( "[^"]*")+)? -->', line):
                marker = line
            elif line.startswith("<!-- example"):
                self.faults.append(f'{where}: write <!-- example --> or <!-- example, typed: "line" "line" -->')

    def readme_example(self, where, block, typed_lines):
        """Each typed line is found in turn in the block, and marked."""
        lines, at = [[(line, WRITTEN)] for line in block], 0
        for typed in typed_lines:
            found = next(
                (n for n in range(at, len(lines)) if typed and text_of(lines[n]).endswith(typed)), None
            )
            if found is None:
                self.faults.append(f'{where}: the typed line "{typed}" is not in the example')
                return
            text = text_of(lines[found])
            lines[found] = [(text[: len(text) - len(typed)], WRITTEN), (typed, TYPED)]
            at = found + 1
        self.example(where, lines)

    def man_page(self, path):
        program = os.path.splitext(os.path.basename(path))[0]
        block, block_where = None, None
        text = open(path, encoding="utf-8").read()
        # The page's own definitions, and in the zip's rendering the zip's,
        # which groff's man macros load after them.
        self.definitions = text[: text.find("\n.TH ") + 1]
        if self.options.windows:
            self.definitions += open(self.options.macros, encoding="utf-8").read()
        for number, line in enumerate(text.split("\n"), 1):
            where = f"{path}:{number}"
            if line.startswith(".nf"):
                self.faults.append(
                    f"{where}: no-fill text that is not an example goes unchecked; show an example between .EX and .EE"
                )
            elif line.startswith(".EX"):
                block, block_where = [], where
            elif line.startswith(".EE") and block is not None:
                self.man_example(block_where, block)
                block = None
            elif block is not None:
                block.append(line)
        if program not in self.examples:
            self.faults.append(f"{path}: there is no example of {program}")

    def man_example(self, where, block):
        """Rendered as man shows it: bold and italic as overstriking, and two
        or more blank lines in a row as one (man-db squeezes them); for the
        zip's manual, blank lines as they are."""
        with tempfile.NamedTemporaryFile("w", suffix=".tr") as source:
            source.write(self.definitions + ".nf\n" + "\n".join(block) + "\n.fi\n")
            source.flush()
            result = subprocess.run(
                [self.options.groff, "-ww", "-Tascii", "-P-c", source.name], capture_output=True, text=True
            )
        if result.returncode or result.stderr:
            self.faults.append(f"{where}: groff cannot render the example: {result.stderr}")
            return
        lines, hint, blank = [], "", False
        for rendered in result.stdout.rstrip("\n").split("\n"):
            line = overstruck(rendered)
            blank, was_blank = not text_of(line).strip(), blank
            if blank:
                if was_blank and not self.options.windows:
                    hint = (
                        "\n(man shows two or more blank lines in a row as one: where the program writes "
                        "several, write the note (N blank lines) in italics on a line of its own)"
                    )
                    continue
                line = []
            notes = [text for text, kind in line if kind == NOTE]
            count = BLANK_LINES_NOTE.fullmatch(text_of(line))
            if notes and count and notes == [text_of(line)]:
                lines += [[]] * int(count.group(1))
            elif notes and notes != [ENTER_NOTE] or notes and line[-1] != (ENTER_NOTE, NOTE):
                self.faults.append(
                    f"{where}: a note in an example is (N blank lines) on a line of its own, or (Enter) at "
                    f'the end of a line, not "{text_of(line)}"'
                )
                return
            else:
                lines.append(line)
        self.example(where, lines, hint)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--programs", required=True, help="the folder of the programs")
    parser.add_argument("--names", required=True, help="the programs' names")
    parser.add_argument("--groff", help="groff, to render a man page's examples")
    parser.add_argument("--launcher", default="", help="a command each program is started under")
    parser.add_argument("--windows", action="store_true", help="Windows programs (see above)")
    parser.add_argument("--wasi", action="store_true", help="WebAssembly programs (see above)")
    parser.add_argument("--macros", help="with --windows, the zip's macros for a man page (windows/man.local)")
    parser.add_argument("docs", nargs="+", metavar="DOC")
    options = parser.parse_args()
    options.names = options.names.split()
    failed = False
    for doc in options.docs:
        check = Check(options)
        if os.path.basename(doc) == "README.md":
            check.readme(doc)
            for program in options.names:
                if program not in check.examples:
                    check.faults.append(f"{doc}: there is no example of {program}")
        else:
            if not options.groff:
                sys.exit(f"{doc}: --groff is needed: a man page's examples are checked as groff renders them")
            if options.windows and not options.macros:
                sys.exit(f"{doc}: --macros is needed: with --windows a man page is checked as the zip renders it")
            check.man_page(doc)
        if check.faults:
            print("\n".join(check.faults))
            print(f"{doc}: the manual and the programs differ (above)")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
