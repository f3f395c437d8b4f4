#!/usr/bin/env python3
"""Rewrites a dialogue table's expect/send steps as answers marked in stdout.

    python3 tests/convert_steps.py tests/dialogues.txt

Each case's `expect X` / `send Y` entries go, and its stdout gets `{Y}` at the
end of X's text in it (each X found after the one before); a last expect
without a send (a terminal that hangs up there) leaves no mark; a case
without a stdout yet (a draft to record) gets its answers alone as one. Where a mark
falls inside a name, the name is written as its define's items, and a string
is cut in two. The file is rewritten in place; a case already converted, or
without steps, stays to the byte. Run once; it can be run again on a table
that still has steps (a branch merged later) and leaves the rest alone.
"""

import re
import sys

NAME = re.compile(r"[A-Za-z0-9_]+")


def unquote(text, at):
    """The bytes of the string at text[at] (a quote), and where it ends."""
    out = bytearray()
    at += 1
    simple = {"n": 10, "r": 13, "t": 9, "0": 0, "\\": 92, '"': 34}
    while text[at] != '"':
        c = text[at]
        if c == "\\":
            e = text[at + 1]
            if e == "x":
                out.append(int(text[at + 2:at + 4], 16))
                at += 4
                continue
            out.append(simple[e])
            at += 2
            continue
        out += c.encode("latin-1")
        at += 1
    return bytes(out), at + 1


def quote(data):
    shown = []
    for byte in data:
        c = chr(byte)
        if c == "\n":
            shown.append("\\n")
        elif c == "\r":
            shown.append("\\r")
        elif c == "\t":
            shown.append("\\t")
        elif c in '\\"':
            shown.append("\\" + c)
        elif byte < 0x20 or byte >= 0x7F:
            shown.append("\\x%02x" % byte)
        else:
            shown.append(c)
    return '"' + "".join(shown) + '"'


def items_of(text, defines):
    """The items of a value: (raw text, kind, payload, times, bytes)."""
    items, at = [], 0
    while at < len(text):
        c = text[at]
        if c.isspace():
            at += 1
            continue
        if c == "#":
            end = text.find("\n", at)
            at = len(text) if end < 0 else end
            continue
        if c == "{":
            raise SystemExit("already converted: " + text)
        start = at
        if c == '"':
            unit, at = unquote(text, at)
            kind, payload = "string", unit
        else:
            m = NAME.match(text, at)
            if not m:
                raise SystemExit("cannot read value: " + text[at:])
            kind, payload = "name", m.group(0)
            unit = defines[payload][1]
            at = m.end()
        times = 1
        m = re.compile(r" *\* *(\d+)").match(text, at)
        if m:
            times = int(m.group(1))
            at = m.end()
        items.append((text[start:at], kind, payload, times, unit * times))
    return items


def single(kind, payload, times):
    base = quote(payload) if kind == "string" else payload
    return base if times == 1 else "%s * %d" % (base, times)


def marked(items, marks, defines, pos=0):
    """Tokens of items with each (offset, answer) of marks, sorted, written
    at its offset (those at the end are left in marks); returns the tokens."""
    tokens = []

    def at(offset):
        while marks and marks[0][0] == offset:
            tokens.append(marks.pop(0)[1])

    def inside(begin, end):
        return [m for m in marks if begin < m[0] < end]

    for raw, kind, payload, times, data in items:
        at(pos)
        if not inside(pos, pos + len(data)):
            tokens.append(raw)
            pos += len(data)
            continue
        unit = len(data) // times
        for copy in range(times):
            at(pos)
            here = inside(pos, pos + unit)
            if not here:
                tokens.append(single(kind, payload, 1))
            elif kind == "string":
                cut = pos
                for offset, answer in here:
                    tokens.append(quote(payload[cut - pos:offset - pos]))
                    tokens.append(answer)
                    marks.remove((offset, answer))
                    cut = offset
                tokens.append(quote(payload[cut - pos:]))
            else:
                for m in here:
                    marks.remove(m)
                tokens += marked(items_of(defines[payload][0], defines), here, defines, pos)
            pos += unit
    return tokens


def convert(lines):
    entries = []  # [key, [line indexes]]
    for i, line in enumerate(lines):
        if not line.strip() or line.startswith("#"):
            continue
        if line[0].isspace():
            entries[-1][1].append(i)
        else:
            entries.append([line.split(" ", 1)[0], [i]])
    defines = {}
    text_of = lambda e: "\n".join(lines[i] for i in e[1])
    replaced = {}
    dropped = set()
    case = []
    for entry in entries + [["case", []]]:
        key = entry[0]
        if key == "define":
            rest = text_of(entry)[len("define "):]
            name = NAME.match(rest).group(0)
            value = rest[len(name):]
            data = b"".join(item[4] for item in items_of(value, defines))
            defines[name] = (value, data)
            continue
        if key == "case":
            steps, stdout = [], None
            for k, e in case:
                value = text_of(e)[len(k) + 1:]
                if k == "expect":
                    steps.append([b"".join(i[4] for i in items_of(value, defines)), []])
                elif k == "send":
                    # Its items as written, comments left out (a comment
                    # would hide the closing brace).
                    steps[-1][1].append(" ".join(i[0] for i in items_of(value, defines)))
                elif k == "stdout":
                    stdout = (e, value)
            if steps and stdout is None:
                # A draft to record: its answers alone, where its stdout goes.
                answers = ["{" + " ".join(sends) + "}" for _, sends in steps if sends]
                last = max(e[1][-1] for k, e in case if k in ("expect", "send"))
                replaced[last] = ["stdout " + " ".join(answers)]
                for k, e in case:
                    if k in ("expect", "send"):
                        dropped.update(i for i in e[1] if i != last)
            elif steps:
                items = items_of(stdout[1], defines)
                out = b"".join(i[4] for i in items)
                marks, at = [], 0
                for n, (expect, sends) in enumerate(steps):
                    found = out.find(expect, at)
                    if found < 0:
                        raise SystemExit("expect not in stdout: " + text_of(case[0][1]))
                    at = found + len(expect)
                    if sends:
                        marks.append((at, "{" + " ".join(sends) + "}"))
                    elif n + 1 != len(steps):
                        raise SystemExit("an expect without a send before the last")
                tokens = marked(items, marks, defines)
                tokens += [answer for _, answer in marks]
                body, line = [], "stdout"
                for token in tokens:
                    line += " " + token
                    if token.startswith("{"):
                        body.append(line)
                        line = "   "
                if line.strip():
                    body.append(line)
                replaced[stdout[0][1][0]] = body
                dropped.update(stdout[0][1][1:])
                for k, e in case:
                    if k in ("expect", "send"):
                        dropped.update(e[1])
            case = []
        case.append((key, entry))
    out = []
    for i, line in enumerate(lines):
        if i in replaced:
            out += replaced[i]
        elif i not in dropped:
            out.append(line)
    return out


def main():
    path = sys.argv[1]
    with open(path, encoding="latin-1", newline="") as f:
        text = f.read()
    crlf = "\r\n" in text
    lines = text.replace("\r\n", "\n").split("\n")
    result = "\n".join(convert(lines))
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write(result.replace("\n", "\r\n") if crlf else result)


if __name__ == "__main__":
    main()
