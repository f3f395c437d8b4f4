#!/usr/bin/env python3
"""Lists, each at its file and line, every text that the manuals and the
mutation table quote from the programs and that the programs no longer write:
after a message has changed, every place that still quotes the old text. It
does not search for an old text: every quotation must be one that the
programs write now, so a stale one is named whatever the change was.

  check_quotes.py --runner="CMD" --names="a b c" --sources=DIR
                  [--groff=PATH --macros=DIR] FILE...

A quotation must be held twice: by the table, on stdout or stderr of a case
of its program (CMD --outputs lists them), and by the program's source
(DIR/PROGRAM/main.cpp): it must be made of the C strings there, the first
one from any point in it, the last to any point, each string whole in
between, a printf conversion standing for a number (%d) or any text of a
line (%s); and any text of a line after a string that the program follows
with bytes of its own (std::fwrite of an array, next in the source). So a
stale quotation is named whether the table was recorded anew or not.

What counts as a quotation, and of which program:
  README.md   a code span in double quotes, `"Run Test 1 is fail."`, of the
              program whose section (## name) it is in, elsewhere of any;
              and each line of an example (an indented block after a line
              <!-- example -->), what was typed left out (the lines that
              <!-- example, typed: "line" "line" --> names, each in turn at
              the end of a line)
  man page    text in \\(lq and \\(rq (a quotation may run on over lines),
              in text lines and in macros' arguments alike; and each line
              of an example (.EX to .EE), what was typed (bold, \\fB..\\fR)
              and the notes (italics, \\fI..\\fR) left out, the text of
              .input-ends "text" (the line where the input ends) included;
              of the page's program. An example may hold no other request
              than .sp, .shell and .input-ends: what another writes is not
              known here, so it fails the check
  README.txt  (windows/) text in double quotes outside indented lines (those
              are commands), of any program, but for the notation of the
              zip's manuals (check_examples.py: the prompt line, ^Z,
              (Enter), (N blank lines))
  mutate.py   each C string in a mutant's code (every field but its
              description `what` and its claim `equivalent`; a piece of
              code cut inside a string counts from or up to the cut), a
              printf conversion standing for any text, of the mutant's
              program; of a mutant claimed equivalent, whose text no run
              shows, held by the source alone. A string of its change
              (`to`, `before`, `after`) that the program does not write
              passes when it is a string of the mutant's other fields that
              the program does write (or, where they have none, one of the
              program's strings) with one edit in one place, whose new
              text, if any, the program writes too: that edit is the
              mutant's change
"..." stands for text left out; blanks at the end of a line do not count
(they are invisible, and the table pins them), nor do an example's first
and last lines (the shell's "$ PROGRAM" and "$").

With --groff, each man page is rendered as man shows it and as the zip's
manual (--macros: the folder of windows/man.local) for 80 columns, as man_page_PROGRAM
checks it, and a line of an example that is wider is named: a program's
longer text does not fit there as the example shows it.
"""

import argparse
import ast
import codecs
import difflib
import importlib.util
import inspect
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_examples  # noqa: E402  (the notation of the manuals' examples)

C_STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CONVERSION = re.compile(r"%[-+ #0]*[0-9]*(?:\.[0-9]+)?[hlLqjzt]*[diouxXeEfFgGaAcsp]")
MAN_ESCAPES = (("\\-", "-"), ("\\(aq", "'"), ("\\(dq", '"'), ("\\~", " "), ("\\&", ""),
               ("\\e", "\\"))
MAN_FONT = re.compile(r"\\f(?:[BIRP]|\[[A-Z]*\])")
# The requests an example may hold, and what each is: .sp a blank line, .shell
# the shell's line, .input-ends "text" the line where the input ends.
EXAMPLE_REQUESTS = ("sp", "shell", "input-ends")
# A mutant's fields that are prose, not the program's code, and the field
# that holds its change of the program's text.
MUTANT_PROSE = ("what", "equivalent")
MUTANT_CHANGE = ("to", "before", "after")
WIDTH = 80


def table_outputs(runner):
    """Each program's outputs in the table: stdout and stderr of each case."""
    listed = subprocess.run(runner + ["--outputs"], capture_output=True, check=True).stdout
    outputs = {}
    for line in listed.decode("utf-8", "surrogateescape").splitlines():
        program, rest = line.split(" ", 1)
        outputs.setdefault(program, []).extend(
            re.sub(r" +\n", "\n", c_text(text)) for text in C_STRING.findall(rest))
    return outputs


def c_text(escaped):
    """The text of a C string's contents (UTF-8 bytes)."""
    raw = codecs.decode(escaped.encode("utf-8", "surrogateescape"), "unicode_escape")
    return raw.encode("latin-1").decode("utf-8", errors="surrogateescape")


# ------------------------------------------------------------ the sources


TOKEN = re.compile(r"//[^\n]*|/\*.*?\*/|^[ \t]*#[^\n]*|'(?:[^'\\\n]|\\.)*'|\s+|"
                   r'"(?:[^"\\\n]|\\.)*"|\w+|.', re.S | re.M)


def source_strings(path):
    """The C strings of a C++ source, outside comments, preprocessor lines
    and character literals, adjacent ones joined as the compiler joins them,
    each with whether the program's own bytes (std::fwrite of an array) are
    the next thing the source writes after it."""
    strings, adjacent = [], False
    for token in TOKEN.finditer(open(path, encoding="utf-8").read()):
        text = token.group()
        if text.startswith('"'):
            if adjacent:
                strings[-1][0] += c_text(text[1:-1])
            else:
                strings.append([c_text(text[1:-1]), False])
            adjacent = True
        elif not (text.isspace() or text.startswith("//") or text.startswith("/*")):
            adjacent = False
            if text == "fwrite" and strings:
                strings[-1][1] = True
    return strings


def units(string):
    """A C string as what it writes: characters, and its printf conversions
    ("d" a number, "s" any text of a line)."""
    pieces, index = [], 0
    for conversion in CONVERSION.finditer(string):
        pieces.extend(string[index : conversion.start()].replace("%%", "%"))
        pieces.append(("d",) if conversion.group()[-1] in "diouxX" else ("s",))
        index = conversion.end()
    pieces.extend(string[index:].replace("%%", "%"))
    return pieces


def ends_of(piece, text, start):
    """Where in text, from start, each way of writing piece (a character or
    a conversion) can end."""
    if isinstance(piece, str):
        return [start + 1] if text.startswith(piece, start) else []
    if piece == ("d",):
        found = re.compile(r"[-+]?[0-9]+").match(text, start)
        return list(range(start + 1, found.end() + 1)) if found else []
    line_end = text.find("\n", start)
    return list(range(start, (len(text) if line_end < 0 else line_end) + 1))


class Source:
    """What a program's source can write."""

    def __init__(self, path):
        found = [(string, before_bytes) for string, before_bytes in source_strings(path) if string]
        self.strings = [(units(string), before_bytes) for string, before_bytes in found]
        self.texts = [CONVERSION.sub("...", string.replace("%%", "%")) for string, _ in found]

    @staticmethod
    def walk(string, first, text, start):
        """The ends in text of string's pieces from its piece first on, each
        with whether the string ended there."""
        states, seen, ends = [(first, start)], set(), set()
        while states:
            piece, position = states.pop()
            if (piece, position) in seen:
                continue
            seen.add((piece, position))
            if piece == len(string) or position == len(text):
                ends.add((position, piece == len(string)))
                continue
            states.extend((piece + 1, end) for end in ends_of(string[piece], text, position))
        return ends

    def writes(self, text):
        """Whether text can be written by the source's strings (see the
        module's help)."""
        if not text:
            return True
        # Where in text a string ended, each with whether the program's own
        # bytes may follow.
        ended = {}
        for string, before_bytes in self.strings:
            for first, piece in enumerate(string):
                # Not from a %s: any text would be its own.
                if piece == ("s",) or (isinstance(piece, str) and piece != text[0]):
                    continue
                for position, whole in self.walk(string, first, text, 0):
                    if position == len(text):
                        return True
                    if whole and position > 0:
                        ended[position] = ended.get(position, False) or before_bytes
        done = set()
        while len(done) < len(ended):
            start = min(position for position in ended if position not in done)
            done.add(start)
            begins = [start]
            if ended[start]:
                line_end = text.find("\n", start)
                if line_end < 0:
                    return True
                begins += range(start + 1, line_end + 1)
            for begin in begins:
                for string, before_bytes in self.strings:
                    for position, whole in self.walk(string, 0, text, begin):
                        if position == len(text):
                            return True
                        if whole and position > begin:
                            ended[position] = ended.get(position, False) or before_bytes
        return False


# ------------------------------------------------------------ the quotations


def man_text(line):
    for escape, text in MAN_ESCAPES:
        line = line.replace(escape, text)
    return line


def readme(path, names):
    """The quotations of README.md: (line, programs, text)."""
    section, typed, example, program, carried = None, [], False, None, None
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
        # A code span may run on over lines, which Markdown joins with a blank.
        text, start = (line, number) if carried is None else (carried[1] + " " + line, carried[0])
        carried = (start, text) if text.count("`") % 2 else None
        if carried is None:
            for quoted in re.findall(r'`"([^`]*)"`', text):
                yield start, [section] if section else names, quoted


def windows_readme(path, names):
    """The quotations of the zip's README.txt: (line, programs, text)."""
    notation = re.compile("|".join([re.escape(check_examples.PROMPTS[True][0]) + ".*",
                                    re.escape(check_examples.CTRL_Z),
                                    re.escape(check_examples.ENTER_NOTE),
                                    check_examples.BLANK_LINES_NOTE.pattern]))
    for number, line in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
        if not line.startswith(" "):
            for quoted in re.findall(r'"([^"]*)"', line):
                if not notation.fullmatch(quoted):
                    yield number, names, quoted


def macro_argument(arguments):
    """The first argument of a request's line, as roff reads it."""
    found = re.match(r'\s*(?:"((?:[^"]|"")*)"|(\S+))', arguments)
    return "" if not found else (found.group(1) or "").replace('""', '"') or found.group(2) or ""


def man_page(path):
    """The quotations of a man page: (line, programs, text)."""
    program = os.path.splitext(os.path.basename(path))[0]
    in_example, open_quote = False, None
    for number, line in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
        request = re.match(r"[.']\s*([^\s\\]+)(.*)", line)
        if request and request.group(1) == "EX":
            in_example = True
        elif request and request.group(1) == "EE":
            in_example = False
        elif in_example and request:
            name = request.group(1)
            if name not in EXAMPLE_REQUESTS:
                yield number, None, (f"the request .{name} in an example (what it writes is not "
                                     "known here)")
            elif name == "input-ends":
                argument = macro_argument(request.group(2))
                yield number, [program], man_text(MAN_FONT.sub("", argument))
        elif in_example and not line.startswith(".\\\""):
            text = man_text(re.sub(r"\\f[BI].*?\\f[RP]", "", line))
            if not re.fullmatch(r"\$( [a-z0-9]+)?", text):
                yield number, [program], text
        elif not line.startswith(".\\\""):
            # A quotation may begin on one line and end on another: roff joins
            # filled text lines with a blank.
            text = line if open_quote is None else open_quote[1] + " " + line
            start = number if open_quote is None else open_quote[0]
            open_quote = None
            for quoted in re.findall(r"\\\(lq(.*?)\\\(rq", text):
                yield start, [program], man_text(MAN_FONT.sub("", quoted))
            rest = text[text.rfind("\\(rq") + 1 :] if "\\(rq" in text else text
            if "\\(lq" in rest:
                open_quote = (start, rest[rest.rfind("\\(lq") :])
    if open_quote:
        yield open_quote[0], None, "a quotation opened with \\(lq and never closed with \\(rq"


def quotes_odd(value):
    """Whether value holds an odd number of quotes that begin or end a C
    string (not escaped within one)."""
    return len(re.findall(r'(?<!\\)"', re.sub(r"\\\\", "", value))) % 2 == 1


def string_side(value, code):
    """For a piece of code with an odd number of quotes that code holds:
    "start" if it begins inside a string, "end" if it ends inside one; None
    when the piece is whole, or not in code."""
    index = code.find(value)
    if not quotes_odd(value) or index < 0:
        return None
    for token in TOKEN.finditer(code):
        if token.end() > index:
            return "start" if token.group().startswith('"') and token.start() < index else "end"
    return None


def cut_side(value):
    """Where a piece of code no program has is cut inside a string: at its
    start when what comes before its first quote holds an escape or what
    follows its last quote is code (punctuation), else at its end."""
    if not quotes_odd(value):
        return None
    head, tail = value[: value.find('"')], value[value.rfind('"') + 1 :]
    return "start" if "\\" in head or re.search(r"[;,)]", tail) else "end"


def mutants(path, sources_dir):
    """The C strings of the mutants' code: (line, programs, text, for a
    string of the mutant's change the C strings of its other fields, and
    whether a run shows the text: not for a mutant claimed equivalent, whose
    text no run shows, and only the source holds)."""
    found = importlib.util.spec_from_file_location("mutation_table", path)
    table = importlib.util.module_from_spec(found)
    found.loader.exec_module(table)
    # Where each argument of each call of mutant() begins in the file.
    signature = inspect.signature(table.mutant)
    lines = {}
    for node in ast.walk(ast.parse(open(path, encoding="utf-8").read())):
        if isinstance(node, ast.Call) and getattr(node.func, "id", None) == "mutant":
            try:
                bound = signature.bind(*node.args, **{k.arg: k.value for k in node.keywords})
            except TypeError:
                continue
            lines[node.lineno] = {name: value.lineno for name, value in bound.arguments.items()}
    codes = {}
    for mutant in table.MUTANTS:
        program = mutant["program"]
        if program not in codes:
            codes[program] = open(os.path.join(sources_dir, program, "main.cpp"),
                                  encoding="utf-8").read()
        fields = {name: value for name, value in mutant.items()
                  if isinstance(value, str) and name not in MUTANT_PROSE}
        # A piece of code may begin or end inside a string: where in the
        # program its text lies says which; a text the program no longer has
        # takes the side of another field's, or else where a string is cut.
        sides = {name: string_side(value, codes[program]) for name, value in fields.items()}
        known = [side for side in sides.values() if side]
        strings = {}
        for name, value in fields.items():
            side = sides[name] or (known[0] if known else cut_side(value))
            value = {"start": '"' + value, "end": value + '"'}.get(side, value)
            strings[name] = [CONVERSION.sub("...", c_text(s).replace("%%", "%"))
                             for s in C_STRING.findall(value)]
        for name, texts in strings.items():
            others = None
            if name in MUTANT_CHANGE:
                others = [text for other, more in strings.items() if other not in MUTANT_CHANGE
                          for text in more]
            number = lines.get(mutant.get("line"), {}).get(name, mutant.get("line", 0))
            for text in texts:
                yield (number, [mutant["program"]], text, others, not mutant.get("equivalent"),
                       name)


# ------------------------------------------------------------ the check


def one_edit(text, strings, held):
    """Whether text is one of strings with one edit in one place, whose new
    text (if any) held() accepts: a mutant's change."""
    for string in strings:
        matcher = difflib.SequenceMatcher(None, string, text, autojunk=False)
        # Matches of a character or two inside the edit are chance.
        blocks = [b for b in matcher.get_matching_blocks() if b.size >= 3 or b.size == 0]
        kept = sum(b.size for b in blocks)
        prefix = len(os.path.commonprefix([string, text]))
        suffix = len(os.path.commonprefix([string[prefix:][::-1], text[prefix:][::-1]]))
        if prefix + suffix >= kept and prefix + suffix > 0:
            new = text[prefix : len(text) - suffix]
            if not new.strip() or held(new):
                return True
    return False


def width_faults(path, groff, macros):
    """Each line of an example that is wider than WIDTH columns as man
    renders it, or as the zip's manual (macros: the folder of its
    man.local), the way man_page_PROGRAM renders it."""
    example_lines, in_example = [], False
    for number, line in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
        request = re.match(r"[.']\s*([^\s\\]+)(.*)", line)
        if request and request.group(1) in ("EX", "EE"):
            in_example = request.group(1) == "EX"
        elif in_example and (not request or request.group(1) == "input-ends"):
            text = macro_argument(request.group(2)) if request else line
            example_lines.append((number, man_text(MAN_FONT.sub("", text)).strip()))
    wide = {}
    for rendering, options in (("man", []), ("the zip's manual", ["-M", macros])):
        text = subprocess.run([groff] + options + ["-man", "-Tlatin1", "-P-cbou", "-rLL=78n", path],
                              capture_output=True, check=True).stdout.decode("latin-1")
        # The example's lines come in the order of the page's.
        remaining = list(example_lines)
        for line in text.split("\n"):
            shown, number = line.strip(), None
            if remaining and shown and (shown == remaining[0][1] or
                                        shown.startswith(remaining[0][1] + " ")):
                number = remaining.pop(0)[0]
            if len(line) > WIDTH:
                wide.setdefault(number, [shown]).append(f"{len(line)} columns as {rendering} "
                                                        "renders it")
    return [f"{path}:{number or ''}: {json.dumps(lines[0])} is {', '.join(lines[1:])}: "
            f"wider than {WIDTH}, so man_page_{os.path.splitext(os.path.basename(path))[0]} fails. "
            "An example shows the program's line as it writes it, so a longer text does not fit "
            "where the line is long: type a shorter entry there, or leave part of the line out "
            "(...)" for number, lines in wide.items()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runner", required=True, help="the test runner, with its options")
    parser.add_argument("--names", required=True, help="the programs' names")
    parser.add_argument("--sources", required=True, help="the folder of the programs' folders")
    parser.add_argument("--groff", help="groff, to check the man pages' width")
    parser.add_argument("--macros", help="the zip's man.local, with --groff")
    parser.add_argument("files", nargs="+", metavar="FILE")
    options = parser.parse_args()
    names = options.names.split()
    outputs = table_outputs(options.runner.split())
    sources = {name: Source(os.path.join(options.sources, name, "main.cpp")) for name in names}

    def in_table(programs, text):
        regex = check_examples.pattern_regex(text)
        return any(regex.search(output) for program in programs
                   for output in outputs.get(program, []))

    def in_source(programs, text):
        return any(all(sources[program].writes(piece) for piece in text.split("..."))
                   for program in programs if program in sources)

    def missing_from(programs, text, shown=True):
        missing = []
        if shown and not in_table(programs, text):
            missing.append("no case of the table holds it")
        if not in_source(programs, text):
            missing.append("the source's strings do not write it")
        return missing

    faults = []
    for path in options.files:
        name = os.path.basename(path)
        if name == "README.md":
            quotations = ((n, p, t, None, True, None) for n, p, t in readme(path, names))
        elif name == "README.txt":
            quotations = ((n, p, t, None, True, None) for n, p, t in windows_readme(path, names))
        elif name.endswith(".py"):
            quotations = mutants(path, options.sources)
        else:
            quotations = ((n, p, t, None, True, None) for n, p, t in man_page(path))
            if options.groff:
                faults += width_faults(path, options.groff, options.macros)
        for number, programs, text, others, shown, field in quotations:
            if programs is None:
                faults.append(f"{path}:{number}: {text}")
                continue
            text = re.sub(r" +$", "", text, flags=re.M)
            if not text.strip(" ."):
                continue
            missing = missing_from(programs, text, shown)
            if missing and others is not None:
                # A string of a mutant's change: one edit of a string of the
                # mutant's text that the program writes now; of one of the
                # program's strings where the mutant's text has none.
                current = [other for other in others if not missing_from(programs, other, shown)]
                if not others:
                    current = [string for program in programs for string in sources[program].texts]
                if one_edit(text, current, lambda new: not missing_from(programs, new, shown)):
                    missing = []
            if missing:
                faults.append(f"{path}:{number}: {field + ' ' if field else ''}"
                              f"{json.dumps(text, ensure_ascii=False)}: "
                              f"{' or '.join(programs)} no longer writes this: "
                              f"{', and '.join(missing)}")
    if faults:
        print("\n".join(faults))
        print(f"{len(faults)} places to mend: each quotes what the programs do not write now "
              "(in tests/mutate.py mend both the mutant's text and its change), or is too wide")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
