#!/usr/bin/env python3
"""Runs one program in a pseudo-terminal, as a Linux terminal emulator sets
one up (canonical mode with echo, stty sane, iutf8), types a dialogue into it
and gives back all that the terminal showed: the program's output and the
line discipline's echo, byte for byte, as the page must show them too.

Reads JSON on stdin: {"program": PATH, "steps": [STEP...]}, each STEP
{"after": TEXT, "times": N, "keys": [BASE64...], "paste": BASE64 or null}: once the
program has written TEXT N times since the last step's keys, each key is written on
its own; a paste is written in one go while the program is stopped, so that
all of it is echoed before the program reads any, as on the page. Writes JSON:
{"shown": BASE64, "status": N (128 + the signal, as a shell says), "seen": [N...]}
where seen gives how often each step's TEXT was in the output at its step.
"""

import base64
import json
import os
import pty
import select
import signal
import sys
import termios

IUTF8 = 0o40000  # termios.IUTF8, which Python 3.11's termios lacks
# Time for the program to answer, generous for a loaded machine: only a
# program that never answers reaches it.
PATIENCE = 120.0


def main():
    dialogue = json.load(sys.stdin)
    pid, master = pty.fork()
    if pid == 0:
        attributes = termios.tcgetattr(0)
        attributes[0] |= IUTF8
        termios.tcsetattr(0, termios.TCSANOW, attributes)
        os.execv(dialogue["program"], [dialogue["program"]])
    shown = bytearray()

    def read_until(done, what):
        while not done():
            ready, _, _ = select.select([master], [], [], PATIENCE)
            if not ready:
                sys.exit("%s: no %s after %g s; the terminal showed %r"
                         % (dialogue["program"], what, PATIENCE, bytes(shown)))
            try:
                got = os.read(master, 65536)
            except OSError:
                got = b""
            if not got:
                return False
            shown.extend(got)
        return True

    seen = []
    mark = 0
    for step in dialogue["steps"]:
        after = step["after"].encode()
        times = step["times"]
        if not read_until(lambda: shown[mark:].count(after) >= times, repr(step["after"])):
            sys.exit("%s ended before it wrote %r" % (dialogue["program"], step["after"]))
        seen.append(shown.count(after))
        mark = len(shown)
        for key in step["keys"]:
            # A printable key is echoed as itself; the echo is waited for, as a
            # terminal shows it before the next key is typed (and Ctrl+C would
            # otherwise discard an echo the terminal had not read yet).
            typed = base64.b64decode(key)
            start = len(shown)
            os.write(master, typed)
            if typed[0] >= 0x20 and typed != b"\x7f":
                read_until(lambda: typed in shown[start:], "echo of %r" % typed)
        if step.get("paste"):
            pasted = base64.b64decode(step["paste"])
            # What the echo of printable text and CRs is: the text, each CR as CR LF.
            if any(byte < 0x20 and byte != 0x0D for byte in pasted) or b"\x7f" in pasted:
                sys.exit("a paste here is printable text and CRs only")
            echo = pasted.replace(b"\r", b"\r\n")
            os.kill(pid, signal.SIGSTOP)
            os.waitpid(pid, os.WUNTRACED)
            start = len(shown)
            os.write(master, pasted)
            read_until(lambda: len(shown) - start >= len(echo), "echo of the paste")
            if shown[start:] != echo:
                sys.exit("the paste's echo was %r, not %r" % (bytes(shown[start:]), echo))
            os.kill(pid, signal.SIGCONT)
            mark = len(shown)
    read_until(lambda: False, "end")
    _, status = os.waitpid(pid, 0)
    os.close(master)
    code = 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
    json.dump({"shown": base64.b64encode(bytes(shown)).decode(), "status": code, "seen": seen},
              sys.stdout)


if __name__ == "__main__":
    main()
