#!/usr/bin/env python3
"""Mutation pass over the programs.

Each mutant below is one realistic single-point bug: where in the program
it lies (the function and the blocks around it), an anchor (a short piece
of one line there) and the change on the anchor's line: a replacement, the
line dropped, lines added (mutant() says how). A mutant quotes no more of
the program than its anchor, so that an edit of a program breaks only the
mutants of the lines it touched. For every mutant the program is
copied to a scratch folder, changed, and built with the release build's own
commands: the compile command its compile_commands.json gives for that
main.cpp (-Werror left out) and the link command its ninja file gives for
that program, only the paths swapped. The program is put beside the
other, unchanged release programs, and the suite is run against that
folder: every test but those that, run on the unchanged programs first,
started other programs and not this one (the runner's JSON report names the
programs each test started), the quickest first, up to the first failure,
each run of a program cut at MUTANT_TIMEOUT seconds (a test with a run that
was cut is run again uncut before it counts). A mutant the suite fails on
is killed; one it passes survived. A mutant marked `bounds` that survives is
built once more with the commands of the asan build (build/asan; `cmake
--preset asan` is enough, nothing of it needs to be built) and run again.

Before anything is built, each mutant's anchor is found in its function and
its change located in the source: the function it is in and the blocks
around it inside that function (a scan of braces outside comments and
literals), and the pass stops when an anchor is not there, is there more
than once and `where` does not tell which, or the change is not where the
mutant's `where` says. `--list` prints, for every mutant, where it lands and
the lines it changes, and builds nothing; --check checks the same and
prints only what is wrong, each at its mutant's line of this file (ctest
runs it). A program of the build that
has no mutants stops the pass, and so does a mutant of a program that the
build does not have.

A mutant marked `equivalent` carries the reason why no run can tell it from
the real program. The claim is shown by a run: it is still run against the
suite, and then, all of a program's such mutants at once, side by side with
the release program on every input and kind of streams (the runner's
--compare, every program's at once, in parts that run beside the suite's
runs on the other mutants); a run that tells them apart, or a kill by the
suite, means the claim is wrong. Mutants that build to the same bytes are
run once; one that builds to the program's own bytes is the program.

    python3 tests/mutate.py [--build=build/release] [--asan-build=build/asan]
                            [--jobs=N] [--program=P] [--only=REGEX] [--repeat=N]
                            [--gtest-filter=FILTER] [--list] [--check] [--keep]
                            [--equivalent-only]

--jobs is how many CPUs the pass keeps busy, by default as many as it may
run on (taskset limits them). The comparison of the claims is most of its
work: it runs in parts, WORKERS_A_JOB a job at a time, and beside them as
many builds and test runs of mutants, since each waits on its programs much
of the time. --program takes one program's mutants, --only those whose
id or description match. --equivalent-only takes the mutants marked
equivalent only, builds each and compares it, without the suite (what CI
runs).

Exits with status 1 when a mutant not marked equivalent survives, when a
mutant marked equivalent is killed or told apart from the program by a run,
when a kind of streams could not be compared, when a mutant is not one
(its anchor is not placed, it changes nothing, or it does not compile),
when it lands elsewhere than its `where` says, when no test of the suite
starts a program, or when the unchanged program, built the same way, fails
the suite or, built with the release build's commands, is not byte for byte
the release build's program (a build that is not up to date, or commands
the pass did not follow).
"""

import argparse
import concurrent.futures
import filecmp
import hashlib
import itertools
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

# The programs, as the build lists them (programs.txt in its folder); set in main().
PROGRAMS = []

MUTANTS = []


def edit(at, to=None, drop=False, before=None, after=None, below=None):
    """One change of a mutant, made on the line that holds the anchor `at`
    (see mutant())."""
    return {"at": at, "to": to, "drop": drop, "before": before, "after": after, "below": below}


def mutant(program, where, at, *, what, to=None, drop=False, before=None, after=None, below=None,
           also=(), equivalent=None, bounds=False):
    """where: where the change must lie, as the pass finds it in the source (see
    landing()): the function, then, separated by " | ", pieces of the headers
    of blocks around the change inside it, outer ones first, e.g.
    "readCipher | if (first == 'y')". A mutant that lands elsewhere is
    rejected before anything is built.
    at: the anchor, a piece of one line of the program (the line, or a token
    on it) that occurs once in the function `where` names; where it occurs
    there more often, once among the places whose change lands where `where`
    says (place()); below, a piece of the line below the anchor's, tells
    apart lines alike in the same blocks. The change is made on the anchor's
    line:
      to: the anchor replaced by this text, on its line;
      drop: the statement that starts on the anchor's line dropped: the line,
        or, when the line leaves a block or a parenthesis open, every line
        through the one that closes it;
      before, after: lines put before or after the anchor's line (before: in
        the dropped statement's place), each indented as the anchor's line,
        plus its own indentation.
    also: the same bug's changes elsewhere, each an edit() of its own anchor.
    equivalent: why no run can tell the mutant from the program. The pass
    shows it: the mutant and the program run side by side on every input of
    the program (its table cases, its hostile inputs, the entries generated
    for it in tests/compare.cpp) on every kind of streams, with stdin ended
    and left open, and a run that differs in anything it shows kills the
    claim.
    bounds: the bug reads or writes past an array. What that does depends on
    the stack layout, so the mutant is also built as the asan build builds,
    and killed when either build fails."""
    MUTANTS.append(
        {"program": program, "where": where, **edit(at, to, drop, before, after, below),
         "also": list(also), "what": what, "equivalent": equivalent, "bounds": bounds,
         "line": sys._getframe(1).f_lineno})


# Pieces of the claims below. Each claim says why no run can tell the mutant
# from the program; what was tried is not written here: the pass shows every
# claim by running the mutant and the program side by side (compare_claims),
# on inputs the runner names in its report.
SAME_IO = (" Its reads and writes are the program's, call for call, so no kind of streams tells "
           "them apart; only an input could, and none does.")
READ_ERRORS = (" Only a failed read that leaves errno 0 could show it, and a failed read sets "
               "errno (the GNU C library's and Microsoft's, as the suite's read errors show).")

# ---------------------------------------------------------------- randtest

R = "randtest"

# The mode question: prompt, flush, reading the answer's line.
mutant(R, "readCipher", "\"Would you like to enter 31-bit cipher manually?('yes' or 'no')\\n> \"",
       to="\"Would you like to enter 31-bit cipher manually?('yes' or 'no')\\n>\"",
       what="mode prompt loses its final blank")
mutant(R, "readCipher", "if (!flushed()) {", drop=True,
       what="mode prompt not flushed before the answer is read")
mutant(R, "readCipher | if (!flushed())", "if (!flushed()) {", drop=True,
       before="std::fflush(stdout);",
       what="mode prompt: a failed flush not noticed, the answer is read")
mutant(R, "readCipher", "const int first", to="int first",
       after="while (first == ' ' || first == '\\t') {\n    first = nextByte(input);\n}",
       what="mode answer: leading blanks skipped before its first character")
mutant(R, "readCipher", "const int first", to="int first",
       after="while (first != EOF && std::isspace(first) != 0) {\n    first = nextByte(input);\n}",
       what="mode answer: leading white space, newlines included, skipped (scanf \" %c\")")
mutant(R, "readCipher | for (int c = first; c != EOF && c != '\\n';)", "EOF && c != '\\n'",
       to="EOF && std::isspace(static_cast<unsigned char>(c)) == 0",
       what="mode answer read as a word: stops at the first blank, not at the line end")
mutant(R, "readCipher | for (int c = first; c != EOF && c != '\\n';)", "EOF && c != '\\n';",
       to="EOF && c != '\\n' && c != ' ';", what="mode answer stops at a space")
mutant(R, "readCipher | for (int c = first; c != EOF && c != '\\n';)", "EOF && c != '\\n'",
       to="EOF", what="mode answer: read to the end of input, not of the line")
mutant(R, "readCipher | for (int c = first; c != EOF && c != '\\n';)", "c = first",
       to="c = nextByte(input)",
       what="mode answer: the line's rest read from the byte after the first, even after a newline")
mutant(R, "readCipher", "for (int c = first; c != EOF && c != '\\n';) {", drop=True,
       what="mode answer: only its first byte read, the rest of the line left")
mutant(R, "readCipher", "const bool answerGivenBack = giveBack(input);", before="nextByte(input);",
       what="mode answer: one byte read past the end of its line")
mutant(R, "readCipher | for (int c = first; c != EOF && c != '\\n';)",
       "for (int c = first; c != EOF && c != '\\n';)",
       to="for (int c = first, n = 1; c != EOF && c != '\\n' && n < 4; ++n)",
       what="mode answer read into a short fixed buffer: at most 4 bytes of its line")
mutant(R, "readCipher | for (int c = first; c != EOF && c != '\\n';)", "EOF && c != '\\n';",
       to="EOF && c != '\\n' && c != '\\r';",
       what="mode answer ends at a CR, the LF after it left for the values")
mutant(R, "readCipher", "const int first", to="int first",
       also=[edit("c = nextByte(input);", after="if (c != EOF && c != '\\n') {\n    first = c;\n}")],
       what="mode answer: its last character counts, not its first")
mutant(R, "readCipher | if (first == 'y')", "first == 'y'", to="first == 'Y'",
       what="mode: only an upper-case Y types")
mutant(R, "readCipher | if (first == 'y')", "if (first == 'y')",
       to="if (first == 'y' || first == 'Y')", what="mode: an upper-case Y types too")
mutant(R, "readCipher | if (first == 'y')", "first == 'y'", to="std::tolower(first) == 'y'",
       what="mode: the answer's case is ignored")
mutant(R, "readCipher | if (first == 'y')", "first == 'y'", to="first != 'n'",
       what="mode: everything but n types")
mutant(R, "readCipher | if (first == 'y')", "first == 'y'",
       to="first != EOF && first != '\\n' && first != 'n'",
       what="mode: every non-empty answer but n types")
mutant(R, "readCipher | if (inputFailed(input) || !answerGivenBack)",
       "inputFailed(input) || !answerGivenBack", to="!answerGivenBack",
       what="mode answer: a failed read is not noticed")
mutant(R, "readCipher | if (inputFailed(input) || !answerGivenBack)", "input.reason", to="0",
       what="mode answer: the failed read's errno is not kept")
mutant(R, "readCipher | if (inputFailed(input) || !answerGivenBack)", "inputFailed(input)",
       to="std::feof(stdin) == 0",
       what="mode answer: every answer that does not end the input is taken for a failed read")
mutant(R, "readCipher", "say(\"\\n\");", drop=True, what="no newline after the mode answer")

# Typed entry of the 31 values.
mutant(R, "readCipher | if (first == 'y') | for (int i = 0; i < count;)", "i < count",
       to="i <= count", what="typed entry asks for 32 values")
mutant(R, "readCipher | if (first == 'y') | for (int i = 0; i < count;)", "i < count;",
       to="i < count - 1;", what="typed entry asks for 30 values")
mutant(R, "readCipher | if (first == 'y') | for (int i = 0; i < count;)", "int i = 0",
       to="int i = 1", what="typed entry starts at element 1")
mutant(R, "readCipher | if (first == 'y') | for (int i = 0; i < count;)", "cipherBits[i]",
       to="cipherBits[i + 1]", what="typed value stored one element on, the last past the array",
       bounds=True)
mutant(R, "readCipher | if (first == 'y')", "return FILLED;", before="nextByte(input);",
       what="one byte read after the 31st value: where the last value ends the file, one more read")
mutant(R, "readCipher | if (first == 'y') | for (int i = 0; i < count;)",
       "say(\"cipher[%d] = \", i)", to="say(\"cipher[%d] = \", i + 1)",
       what="value prompts counted from 1")
mutant(R, "readCipher | if (first == 'y') | for (int i = 0; i < count;)", "\"cipher[%d] = \"",
       to="\"cipher[%d]= \"", what="value prompt loses a blank")
mutant(R, "readCipher | if (first == 'y') | for (int i = 0; i < count;)", "if (!flushed()) {",
       drop=True, what="value prompt not flushed before the read")
mutant(R, "readCipher | if (first == 'y') | for (int i = 0; i < count;) | if (!flushed())",
       "if (!flushed()) {", drop=True, before="std::fflush(stdout);",
       what="value prompt: a failed flush not noticed, the value is read")
mutant(R, "readCipher | if (first == 'y') | if (result == READ_FAILED || !givenBack)",
       "input.reason", to="0", what="typed value: the failed read's errno is not kept")
mutant(R, "readCipher | if (first == 'y') | if (result == READ_FAILED || !givenBack)",
       "result == READ_FAILED || !givenBack", to="!givenBack",
       what="typed value: a failed read is taken for a value")
mutant(R, "readCipher | if (first == 'y') | for (int i = 0; i < count;)",
       "if (result == READ_FAILED || !givenBack) {", drop=True,
       what="typed value: a failed read is taken for the end of input")
mutant(R, "readCipher | if (first == 'y') | if (result == READ_END)", "say(\"\\n\");", drop=True,
       what="end of input: the dialogue line is not ended")
mutant(R, "readCipher | if (first == 'y') | if (result == READ_END)", "i, count", to="i + 1, count",
       what="end of input: counts the element asked for as entered")
mutant(R, "readCipher | if (first == 'y') | if (result == READ_END)", "i, count", to="count, i",
       what="end of input: the two numbers swapped")
mutant(R, "readCipher | if (first == 'y') | if (result == READ_END)",
       "\"randtest: end of input after %d of %d values\\n\"",
       to="\"randtest: end of input after %d of %d values\"",
       what="end of input: the message has no line end")
mutant(R, "readCipher | if (first == 'y') | if (result == READ_END)",
       "\"randtest: end of input after %d of %d values\\n\"",
       to="\"randtest: read error: %d of %d values\\n\"",
       what="end of input reported as a read error")
mutant(R, "readCipher | if (first == 'y') | if (result == READ_REJECTED)",
       "\">Warning : please enter only 0 or 1.\\n\"", to="\">Warning : please enter only 0 or 1.\"",
       what="warning without its line end")
mutant(R, "readCipher | if (first == 'y') | for (int i = 0; i < count;)", "} else {", drop=True,
       before="}\n++i;", what="a rejected value still moves on to the next element")

# readBit: skipping white space, the token, the separator after it.
mutant(R, "readBit", "while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {",
       drop=True, what="value: leading white space not skipped")
mutant(R, "readBit | while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0)",
       "c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0", to="c == ' ' || c == '\\n'",
       what="value: only blanks and newlines skipped before it")
mutant(R, "readBit | while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0)",
       "while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0)",
       to="if (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0)",
       what="value: at most one white-space byte skipped before it")
mutant(R, "readBit | if (c == EOF)", "inputFailed(input) ? READ_FAILED : READ_END",
       to="READ_FAILED", what="value: end of input taken for a failed read")
mutant(R, "readBit | if (c == EOF)", "inputFailed(input) ? READ_FAILED : READ_END", to="READ_END",
       what="value: a failed read before a token taken for the end")
mutant(R, "readBit | if (c == '+' || c == '-')", "if (c == '+' || c == '-')", to="if (c == '-')",
       what="value: a plus sign not taken")
mutant(R, "readBit | if (c == '+' || c == '-')", "negative = c == '-'", to="negative = true",
       what="value: every sign negative")
mutant(R, "readBit | if (c == '+' || c == '-')", "c = nextByte(input);", drop=True,
       what="value: the sign is kept as part of the digits")
mutant(R, "readBit | if (c >= '0' && c <= '9')", "if (c >= '0' && c <= '9')",
       to="if (c > '0' && c <= '9')", what="value: 0 is no digit")
mutant(R, "readBit | if (c >= '0' && c <= '9')", "if (c >= '0' && c <= '9')",
       to="if (c >= '/' && c <= '9')", what="value: '/' counts as the digit -1")
mutant(R, "readBit | if (c >= '0' && c <= '9')", "if (c >= '0' && c <= '9')",
       to="if (c >= '0' && c < '9')", what="value: 9 is no digit",
       equivalent="a token with a 9 in it has a value of 9 or more, or is no decimal number, and is "
       "rejected with the same warning either way." + SAME_IO)
mutant(R, "readBit | if (c >= '0' && c <= '9')", "if (c >= '0' && c <= '9')",
       to="if (c >= '0' && c <= ':')", what="value: ':' counts as the digit 10",
       equivalent="a ':' makes the value 10 or more, which is rejected with the same warning as a token "
       "that is no number." + SAME_IO)
mutant(R, "readBit | if (c >= '0' && c <= '9')", "anyDigit = true;", drop=True,
       what="value: digits not noted")
mutant(R, "readBit | if (value > 1)", "value > 1", to="value > 2",
       what="value: saturates above 2 instead of above 1",
       equivalent="the value still saturates (at most 2 * 10 + 9 before the cap), and 2 is rejected like "
       "any value above 1." + SAME_IO)
mutant(R, "readBit | if (value > 1)", "value > 1", to="value >= 1",
       what="value: saturates at 1, so 1 is rejected")
mutant(R, "readBit | if (value > 1)", "value = 2", to="value = 1",
       what="value: saturates at 1, so 2 and above pass as 1")
mutant(R, "readBit | if (c >= '0' && c <= '9')", "if (value > 1) {", drop=True,
       what="value: no saturation, a long number overflows")
mutant(R, "readBit | else", "wellFormed = false;", drop=True,
       what="value: non-digits in a token ignored")
mutant(R, "readBit | while (c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0)",
       "std::isspace(static_cast<unsigned char>(c)) == 0", to="c != ' ' && c != '\\n'",
       what="value: a token ends only at a blank or a newline")
mutant(R, "readBit | if (c != EOF)", "putBack(input, c); // the separator", to="// the separator",
       what="value: the separator after a token is consumed, not put back")
mutant(R, "readBit | if (c != EOF)", "putBack(input, c)", to="nextByte(input)",
       what="value: one byte after the separator read and dropped")
mutant(R, "readBit", "} else if (inputFailed(input)) {", drop=True, before="}",
       what="value: a read that fails in the middle of a token is not noticed")
mutant(R, "readBit | if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0))",
       "wellFormed || !anyDigit", to="anyDigit", what="value: tokens with non-digits accepted")
mutant(R, "readBit | if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0))",
       "wellFormed || !anyDigit || value", to="wellFormed || value",
       what="value: a token without digits accepted as 0")
mutant(R, "readBit | if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0))",
       "value > 1", to="value > 2", what="value: 2 accepted")
mutant(R, "readBit | if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0))",
       "value > 1 || (negative && value != 0)", to="value > 1", what="value: -1 accepted")
mutant(R, "readBit | if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0))",
       "value > 1 || (negative && value != 0)", to="value > 1 || negative",
       what="value: -0 rejected")

# Random entry: seed, reduction, which bits are printed and which judged.
mutant(R, "readCipher", "uint32_t>(std::time(nullptr))", to="uint32_t>(std::time(nullptr) + 1)",
       what="random: seeded with the time plus one second")
mutant(R, "readCipher", "uint32_t>(std::time(nullptr))", to="uint32_t>(std::time(nullptr) / 2)",
       what="random: the same draw for two seconds")
mutant(R, "readCipher", "std::mt19937 generator( // NOLINT(cert-msc32-c,cert-msc51-cpp)", drop=True,
       before="std::mt19937 generator; // NOLINT(cert-msc32-c,cert-msc51-cpp)",
       what="random: never seeded, the same draw every run")
mutant(R, "readCipher", "std::mt19937 generator(", drop=True,
       also=[edit("for (int i = 0; i < count; ++i) {", after="    std::mt19937 generator( // NOLINT(cert-msc32-c,cert-msc51-cpp)\n        static_cast<std::uint32_t>(std::time(nullptr)));")],
       what="random: seeded anew for every bit, so all 31 are equal")
mutant(R, "readCipher | for (int i = 0; i < count; ++i)", "generator() % 2U", to="generator() % 3U",
       what="random: values 0 to 2")
mutant(R, "readCipher | for (int i = 0; i < count; ++i)", "generator()", to="(generator() >> 1)",
       what="random: the second-lowest bit of each draw")
mutant(R, "readCipher | for (int i = 0; i < count; ++i)", "int>(generator() % 2U)",
       to="int>(generator() % 2U == 0U)", what="random: each drawn bit inverted")
mutant(R, "readCipher | for (int i = 0; i < count; ++i)", "i, cipherBits[i]",
       to="i, 1 - cipherBits[i]", what="random: prints the inverse of the judged bits")
mutant(R, "readCipher | for (int i = 0; i < count; ++i)", "i, cipherBits[i]",
       to="i + 1, cipherBits[i]", what="random: lines counted from 1")
mutant(R, "readCipher", "return FILLED;",
       before="const int first0 = cipherBits[0];\ncipherBits[0] = cipherBits[1];\n"
       "cipherBits[1] = first0;", what="random: judges the printed bits with the first two swapped")
mutant(R, "readCipher", "return FILLED;", before="cipherBits[count - 1] = cipherBits[count - 2];",
       what="random: judges the printed bits with the last one a copy of the one before")
mutant(R, "readCipher", "return FILLED;",
       before="for (int i = 0; i < count / 2; ++i) {\n    const int kept = cipherBits[i];\n"
       "    cipherBits[i] = cipherBits[count - 1 - i];\n    cipherBits[count - 1 - i] = kept;\n}",
       what="random: judges the printed bits in reverse order",
       equivalent="both tests see only the numbers of zeros and ones, the number of runs and how many "
       "runs there are of each length, and reversing a sequence changes none of them." + SAME_IO)
mutant(R, "readCipher", "return FILLED;", before="cipherBits[0] = cipherBits[0] == 0 ? 1 : 0;",
       what="random: judges the printed bits with the first one inverted")
# At a terminal, or with stdin left open, this read waits for a key.
mutant(R, "readCipher", "return FILLED;", before="nextByte(input);",
       what="random: one byte read after the draw, which waits for a key at a terminal")
mutant(R, "readCipher | for (int i = 0; i < count; ++i)", "i < count;", to="i < count - 1;",
       what="random: draws 30 bits")
mutant(R, "readCipher | for (int i = 0; i < count; ++i)", "int i = 0", to="int i = 1",
       what="random: element 0 not drawn")

# Run Test 1.
mutant(R, "runTest1 | if (cipherBits[i] == 0)", "cipherBits[i] == 0", to="cipherBits[i] != 1",
       what="balance: counts what is not 1 as a zero",
       equivalent="only 0 and 1 are ever stored." + SAME_IO)
mutant(R, "runTest1 | for (int i = 0; i < count; ++i)", "i < count;", to="i < count - 1;",
       what="balance: the last element not counted")
mutant(R, "runTest1 | for (int i = 0; i < count; ++i)", "int i = 0", to="int i = 1",
       what="balance: the first element not counted")
mutant(R, "runTest1 | for (int i = 0; i < count; ++i)", "++zeros;", to="++ones;",
       also=[edit("++ones;", to="++zeros;")], what="balance: counts swapped")
mutant(R, "runTest1", "\"\\nNumber of 0s : %d\", zeros", to="\"\\nNumber of 0s : %d\", ones",
       what="balance: prints the ones as zeros")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones >= -1", to="ones >= -2",
       what="balance: lower bound -2",
       equivalent="with 31 elements zeros - ones is odd, so it is never -2." + SAME_IO)
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones >= -1", to="ones >= 0",
       what="balance: lower bound 0")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones >= -1", to="ones > -1",
       what="balance: lower bound > -1")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones >= -1", to="ones >= -3",
       what="balance: lower bound -3")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones >= -1", to="ones > -3",
       what="balance: lower bound > -3",
       equivalent="zeros - ones is odd, so > -3 is >= -1." + SAME_IO)
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones <= 1", to="ones <= 2",
       what="balance: upper bound 2",
       equivalent="with 31 elements zeros - ones is odd, so it is never 2." + SAME_IO)
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones <= 1", to="ones <= 0",
       what="balance: upper bound 0")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones <= 1", to="ones < 1",
       what="balance: upper bound < 1")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones <= 1", to="ones <= 3",
       what="balance: upper bound 3")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones <= 1", to="ones < 3",
       what="balance: upper bound < 3", equivalent="zeros - ones is odd, so < 3 is <= 1." + SAME_IO)
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "ones >= -1 && zeros",
       to="ones >= -1 || zeros", what="balance: either bound is enough")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)",
       "zeros - ones >= -1 && zeros - ones <= 1", to="ones - zeros >= -1 && zeros - ones <= 3",
       what="balance: one bound on the wrong difference, the other widened")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)",
       "ones >= -1 && zeros - ones <= 1", to="ones <= 1", what="balance: only the upper bound")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)",
       "ones >= -1 && zeros - ones <= 1", to="ones >= -1", what="balance: only the lower bound")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)",
       "if (zeros - ones >= -1 && zeros - ones <= 1)",
       to="if (zeros - ones >= -1 && zeros - ones <= 1 && zeros != 15)",
       what="balance: 15 zeros and 16 ones fail")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)",
       "if (zeros - ones >= -1 && zeros - ones <= 1)",
       to="if (zeros - ones >= -1 && zeros - ones <= 1 && zeros != 16)",
       what="balance: 16 zeros and 15 ones fail")
mutant(R, "runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)", "return 1;", to="return 0;",
       what="balance: returns 0 on a pass",
       equivalent="main does not use Run Test 1's result; the verdict follows Run Test 2." + SAME_IO)

# runEnd and Run Test 2.
mutant(R, "runEnd", "cipherBits[start] == 0", to="cipherBits[start] != 0",
       what="runs: a run ends at its own value")
mutant(R, "runEnd", "cipherBits[start] == 0 ? 1 : 0", to="cipherBits[start] == 1 ? 0 : 1",
       what="runs: tests for 1 rather than 0", equivalent="only 0 and 1 are ever stored." + SAME_IO)
mutant(R, "runEnd", "start + 1", to="start", what="runs: the walk starts at the run's start",
       equivalent="element start is never `other`, so the first test advances to start + 1." + SAME_IO)
mutant(R, "runEnd", "start + 1", to="start + 2", what="runs: the walk skips a byte")
mutant(R, "runEnd | while (end < count && cipherBits[end] != other)", "count && cipherBits[end]",
       to="count - 1 && cipherBits[end]", what="runs: the last element never extends a run")
mutant(R, "runEnd | while (end < count && cipherBits[end] != other)", "end < count",
       to="end <= count", what="runs: the walk may look one past the end", bounds=True)
mutant(R, "runTest2", "expectedRuns = (count + 1)", to="expectedRuns = count",
       what="expected runs: 15")
mutant(R, "runTest2", "count + 1", to="count + 2", what="expected runs: (N + 2) / 2",
       equivalent="N is always 31, and 32 / 2 and 33 / 2 are both 16 in integer division." + SAME_IO)
mutant(R, "runTest2", "count + 1", to="count + 3", what="expected runs: (N + 3) / 2")
mutant(R, "runTest2 | for (int i = 0; i < count; i = runEnd(cipherBits, count, i))", "i < count",
       to="i <= count", what="runs: counted once past the end")
mutant(R, "runTest2 | for (int i = 0; i < count; i = runEnd(cipherBits, count, i))", "i < count;",
       to="i < count - 1;", what="runs: a run that starts at the last element not counted")
mutant(R, "runTest2 | for (int i = 0; i < count; i = runEnd(cipherBits, count, i))", "int i = 0",
       to="int i = 1", what="runs: the walk starts at element 1")
mutant(R, "runTest2 | if (numberOfRuns != expectedRuns)", "numberOfRuns != expectedRuns",
       to="numberOfRuns < expectedRuns", what="stage 1: too many runs pass")
mutant(R, "runTest2 | if (numberOfRuns != expectedRuns)", "numberOfRuns != expectedRuns",
       to="numberOfRuns > expectedRuns", what="stage 1: too few runs pass")
mutant(R, "runTest2 | if (numberOfRuns != expectedRuns)", "if (numberOfRuns != expectedRuns)",
       to="if (numberOfRuns != expectedRuns + 1)", what="stage 1: 17 runs expected")
mutant(R, "runTest2 | if (numberOfRuns != expectedRuns)", "if (numberOfRuns != expectedRuns)",
       to="if (numberOfRuns != expectedRuns - 1)", what="stage 1: 15 runs expected")
mutant(R, "runTest2 | for (int i = 0; i < count;)", "i < count;", to="i < count - 1;",
       what="run lengths: a run that starts at the last element not counted")
mutant(R, "runTest2 | for (int i = 0; i < count;)", "runLengthCount[end - i]",
       to="runLengthCount[end - i - 1]", what="run lengths: counted one too short")
mutant(R, "runTest2 | for (int i = 0; i < count;)", "runLengthCount[end - i]",
       to="runLengthCount[end - i + 1]", what="run lengths: counted one too long")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "int k = 1", to="int k = 0",
       what="distribution: starts at length 0")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "int k = 1", to="int k = 2",
       what="distribution: starts at length 2")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "k <= CIPHER_LENGTH",
       to="k < CIPHER_LENGTH", what="distribution: stops before length 31",
       equivalent="the loop never gets past k = 5: it returns at the first mismatch, and when k = 1 to 5 "
       "match the sum reaches 16 runs at k = 5." + SAME_IO)
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "k <= CIPHER_LENGTH", to="k <= 5",
       what="distribution: stops after length 5",
       equivalent="the loop never gets past k = 5 (see above)." + SAME_IO)
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "k <= CIPHER_LENGTH", to="k <= 4",
       what="distribution: stops after length 4")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)",
       "ceil((count + 1) / std::pow(2.0, k + 1))", to="ceil(count / std::pow(2.0, k + 1))",
       what="expected count: N / 2^(k+1)",
       equivalent="for k = 1 to 5, the only k the loop reaches, ceil(31 / 2^(k+1)) and ceil(32 / "
       "2^(k+1)) are both 8, 4, 2, 1, 1." + SAME_IO)
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "count + 1", to="count + 2",
       what="expected count: (N + 2) / 2^(k+1)")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "pow(2.0, k + 1)",
       to="pow(2.0, k)", what="expected count: (N + 1) / 2^k")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "pow(2.0, k + 1)",
       to="pow(2.0, k + 2)", what="expected count: (N + 1) / 2^(k+2)")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)",
       "ceil((count + 1) / std::pow(2.0, k + 1))", to="floor((count + 1) / std::pow(2.0, k + 1))",
       what="expected count: rounded down")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)",
       "ceil((count + 1) / std::pow(2.0, k + 1))", to="round((count + 1) / std::pow(2.0, k + 1))",
       what="expected count: rounded to nearest",
       equivalent="for k = 1 to 5 the quotients are 8, 4, 2, 1 and 0.5, and round takes 0.5 away from "
       "zero to 1, as ceil does." + SAME_IO)
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "runLengthCount[k] ? 1 : 2",
       to="runLengthCount[k] ? 1 : 1",
       what="distribution: a mismatch is printed once and still fails")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "runLengthCount[k] ? 1 : 2",
       to="runLengthCount[k] ? 1 : 3", what="distribution: a mismatch is printed three times")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "expected == runLengthCount[k]",
       to="expected <= runLengthCount[k]", what="distribution: more runs than expected pass")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "expected == runLengthCount[k]",
       to="expected >= runLengthCount[k]", what="distribution: fewer runs than expected pass")
mutant(R, "runTest2 | for (int p = 0; p < pairs; ++p)", "p < pairs", to="p <= pairs",
       what="distribution: every pair printed once more")
mutant(R, "runTest2 | for (int p = 0; p < pairs; ++p)", "int p = 0", to="int p = 1",
       what="distribution: every pair printed once less")
mutant(R, "runTest2 | if (pairs == 2)", "pairs == 2", to="pairs > 2",
       what="distribution: a mismatch never fails")
mutant(R, "runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", "sum += expected",
       to="sum += runLengthCount[k]", what="distribution: sums the counts found",
       equivalent="the sum is reached only when the count found equals the expected one." + SAME_IO)
mutant(R, "runTest2 | if (sum == numberOfRuns)", "sum == numberOfRuns", to="sum >= numberOfRuns",
       what="distribution: stops once the sum is reached or passed",
       equivalent="the sums are 8, 12, 14, 15, 16 and the runs 16: the sum meets 16 exactly." + SAME_IO)
mutant(R, "runTest2 | if (sum == numberOfRuns)", "sum == numberOfRuns", to="sum > numberOfRuns",
       what="distribution: goes on past the sum")
mutant(R, "runTest2 | if (sum == numberOfRuns)", "if (sum == numberOfRuns)",
       to="if (sum == numberOfRuns - 1)", what="distribution: stops one run short")
mutant(R, "main | if (runTest2(cipherBits, CIPHER_LENGTH) == 1)",
       "runTest2(cipherBits, CIPHER_LENGTH) == 1", to="runTest2(cipherBits, CIPHER_LENGTH) == 0",
       what="verdict inverted")
mutant(R, "main | if (runTest2(cipherBits, CIPHER_LENGTH) == 1)",
       "runTest2(cipherBits, CIPHER_LENGTH)", to="runTest1(cipherBits, CIPHER_LENGTH)",
       what="verdict follows Run Test 1")
mutant(R, "main", "runTest1(cipherBits, CIPHER_LENGTH);", drop=True, what="Run Test 1 not run")

# Errors and the end of the run.
mutant(R, "reportReadError", "say(\"\\n\");", drop=True,
       what="read error: the dialogue line is not ended")
mutant(R, "reportReadError", "reason != 0 ? std::strerror(reason) : ", to="",
       what="read error: the reason not given")
mutant(R, "readCipher | if (first == 'y') | if (result == READ_FAILED || !givenBack)",
       "input.reason", to="errno",
       what="typed value: the reason is errno where the failure counts, which the flushes since a "
       "read-ahead failed have cleared")
mutant(R, "reportReadError", "\"randtest: read error: %s\\n\"", to="\"randtest: read error: %s\"",
       what="read error: the message has no line end")
mutant(R, "main | if (entry != FILLED)", "finishRun(1, entry == WRITE_FAILED)",
       to="finishRun(0, entry == WRITE_FAILED)", what="a run stopped by its input exits with 0")
mutant(R, "main | if (entry != FILLED)", "finishRun(1, entry == WRITE_FAILED)", to="finishRun(1)",
       what="a failed write of a prompt is reported twice")
mutant(R, "main | if (runTest2(cipherBits, CIPHER_LENGTH) == 1)",
       "\"\\n\\nThe cipher is random. No rule.\\n\\n\"",
       to="\"\\n\\nThe cipher is random. No rule.\\n\"", what="verdict ends with one newline")

# ---------------------------------------------------------------- keyshift

K = "keyshift"

mutant(K, "ischaracter | for (int i = 0; i < SIZE; ++i)", "i < SIZE;", to="i < SIZE - 1;",
       what="digit test: the last position not examined")
mutant(K, "ischaracter | for (int i = 0; i < SIZE; ++i)", "int i = 0", to="int i = 1",
       what="digit test: the first position not examined")
mutant(K, "ischaracter | for (int i = 0; i < SIZE; ++i)", "i < SIZE", to="i <= SIZE",
       what="digit test: one position past the entry examined", bounds=True)
mutant(K, "ischaracter | if (std::isdigit(static_cast<unsigned char>(string[i])) != 0)",
       "isdigit(static_cast<unsigned char>(string[i])) != 0",
       to="isalnum(static_cast<unsigned char>(string[i])) != 0 && std::isalpha(static_cast<unsigned char>(string[i])) == 0",
       what="digit test: alnum and not alpha (the same set in the C locale)",
       equivalent="in the C locale, which the program never leaves, the alphanumerics that are not "
       "letters are exactly the ten digits." + SAME_IO)
mutant(K, "ischaracter | if (std::isdigit(static_cast<unsigned char>(string[i])) != 0)",
       "std::isdigit(static_cast<unsigned char>(string[i])) != 0",
       to="string[i] >= '0' && string[i] < '9'", what="digit test: 9 is no digit")
mutant(K, "ischaracter | if (std::isdigit(static_cast<unsigned char>(string[i])) != 0)",
       "std::isdigit(static_cast<unsigned char>(string[i])) != 0",
       to="string[i] > '0' && string[i] <= '9'", what="digit test: 0 is no digit")
mutant(K, "readEntry", "std::memset(entry, 0, static_cast<std::size_t>(SIZE));", drop=True,
       what="entry: storage not cleared before a read")
mutant(K, "readEntry", "size_t>(SIZE)", to="size_t>(SIZE - 1)",
       what="entry: the last position not cleared")
mutant(K, "readEntry", "while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {",
       drop=True, what="entry: leading white space not skipped")
mutant(K, "readEntry | while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0)",
       "c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0",
       to="c == ' ' || c == '\\t' || c == '\\n'",
       what="entry: only blanks, tabs and newlines skipped before it")
mutant(K, "readEntry | if (c == EOF)", "inputFailed(input) ? READ_FAILED : READ_END",
       to="READ_FAILED", what="entry: end of input taken for a failed read")
mutant(K, "readEntry | if (c == EOF)", "inputFailed(input) ? READ_FAILED : READ_END", to="READ_END",
       what="entry: a failed read before a token taken for the end")
mutant(K, "readEntry | for (int kept = 0;", "std::isspace(static_cast<unsigned char>(c)) == 0",
       to="c != ' ' && c != '\\n'", what="entry: a token ends only at a blank or a newline")
mutant(K, "readEntry | for (int kept = 0;", "EOF && std::isspace(static_cast<unsigned char>(c))",
       to="EOF && c != '\\0' && std::isspace(static_cast<unsigned char>(c))",
       what="entry: a NUL ends the token")
mutant(K, "readEntry | if (kept < SIZE)", "if (kept < SIZE)", to="if (kept < SIZE - 1)",
       what="entry: keeps one character less")
mutant(K, "readEntry | if (kept < SIZE)", "kept < SIZE", to="kept <= SIZE",
       what="entry: keeps one character more, past the storage", bounds=True)
mutant(K, "readEntry | if (c != EOF)", "putBack(input, c);", to="// the separator is dropped",
       what="entry: the separator after a token is consumed, not put back")
mutant(K, "readEntry | if (c != EOF)", "putBack(input, c)", to="nextByte(input)",
       what="entry: one byte after the separator read and dropped")
mutant(K, "readEntry", "} else if (inputFailed(input)) {", drop=True, before="}",
       what="entry: a read that fails in the middle of a token is not noticed")
mutant(K, "askFor | while (done != 1)", "if (!flushed()) {", drop=True,
       what="prompt not flushed before the read")
mutant(K, "askFor | while (done != 1) | if (!flushed())", "if (!flushed()) {", drop=True,
       before="std::fflush(stdout);", what="a prompt's failed flush not noticed: the entry is read")
mutant(K, "askFor | if (result == READ_FAILED || !givenBack)", "input.reason", to="0",
       what="read error: the errno is not kept")
mutant(K, "askFor | if (result == READ_FAILED || !givenBack)", "say(\"\\n\");", drop=True,
       what="read error: the dialogue line is not ended")
mutant(K, "askFor | if (result == READ_END)", "say(\"\\n\");", drop=True,
       what="end of input: the dialogue line is not ended")
mutant(K, "askFor | if (result == READ_FAILED || !givenBack)",
       "reason != 0 ? std::strerror(reason) : ", to="", what="read error: the reason not given")
mutant(K, "askFor | if (result == READ_FAILED || !givenBack)", "\"keyshift: read error: %s\\n\"",
       to="\"keyshift: read error: %s\"", what="read error: the message has no line end")
mutant(K, "askFor | if (result == READ_END)",
       "\"keyshift: end of input before the %s was entered\\n\"",
       to="\"keyshift: end of input before the %s was entered\"", what="end of input: no line end")
mutant(K, "askFor | if (result == READ_END)",
       "\"keyshift: end of input before the %s was entered\\n\"",
       to="\"keyshift: read error: %s\\n\"", what="end of input reported as a read error")
mutant(K, "askFor | if (result == READ_END)", "result == READ_END", to="false",
       what="end of input taken for an entry")
mutant(K, "askFor | while (done != 1)", "ischaracter(entry, SIZE)",
       to="ischaracter(entry, SIZE - 1)", what="digit test over one position less")
mutant(K, "askFor | if (done == 0)", "done == 0", to="done != 0",
       what="warning for accepted entries")
mutant(K, "askFor | if (done == 0)", "\"Warning : Please enter only character, not number!\\n\\n\"",
       to="\"Warning : Please enter only character, not number!\\n\"",
       what="warning without its blank line")
mutant(K, "toLetterNumbers | if (text[i] == alphabetUpperCase[j]",
       "alphabetUpperCase[j] || text[i] == alphabetLowerCase[j]", to="alphabetUpperCase[j]",
       what="numbering: lower case not numbered")
mutant(K, "toLetterNumbers | if (text[i] == alphabetUpperCase[j]",
       "alphabetUpperCase[j] || text[i] == alphabetLowerCase[j]", to="alphabetLowerCase[j]",
       what="numbering: upper case not numbered")
mutant(K, "toLetterNumbers | for (int j = 0; j < ALPHABET_LENGTH; ++j)", "j < ALPHABET_LENGTH;",
       to="j < ALPHABET_LENGTH - 1;", what="numbering: z not numbered")
mutant(K, "toLetterNumbers | for (int j = 0; j < ALPHABET_LENGTH; ++j)", "j < ALPHABET_LENGTH",
       to="j <= ALPHABET_LENGTH",
       what="numbering: the alphabets' terminating zero matches a NUL (number 26)")
mutant(K, "toLetterNumbers | for (int j = 0; j < ALPHABET_LENGTH; ++j)", "int j = 0",
       to="int j = 1", what="numbering: a not numbered",
       equivalent="a is numbered 0, which every element holds before numbering." + SAME_IO)
mutant(K, "toLetterNumbers | for (int i = 0; i < SIZE; ++i)", "i < SIZE;", to="i < SIZE - 1;",
       what="numbering: the last position not numbered")
mutant(K, "toLetterNumbers | for (int i = 0; i < SIZE; ++i)", "i < SIZE", to="i <= SIZE",
       what="numbering: one position past the entry numbered", bounds=True)
mutant(K, "toLetterNumbers | for (int i = 0; i < SIZE; ++i)", "i < SIZE;",
       to="i < SIZE && text[i] != '\\0';", what="numbering: stops at the first NUL")
mutant(K, "toLetterNumbers | if (text[i] == alphabetUpperCase[j]", "numbers[i] = j;",
       to="numbers[i] = j + 1;", what="numbering: A is 1")
mutant(K, "printRow | for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i)",
       "PLAIN_LENGTH && std::ferror(stdout)", to="PLAIN_LENGTH - 1 && std::ferror(stdout)",
       what="rows: nine numbers")
mutant(K, "printRow | for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i)",
       "PLAIN_LENGTH && std::ferror(stdout)", to="PLAIN_LENGTH + 1 && std::ferror(stdout)",
       what="rows: eleven numbers")
mutant(K, "printRow | for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i)",
       "i % SIZE", to="(i + 1) % SIZE", what="rows: each number from the next position")
mutant(K, "askFor | if (result == READ_FAILED || !givenBack)", "input.reason", to="errno",
       what="read error: the reason is errno where the failure counts, which the flushes since a "
       "read-ahead failed have cleared")
mutant(K, "printRow | for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i)",
       "\"%d \"", to="\"%d\"", what="rows: numbers without the blank after them")
mutant(K, "printRow | for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i)",
       "i % SIZE", to="i % KEY_LENGTH", what="rows: every row repeats its first five numbers")
mutant(K, "main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       "KEY_LENGTH <= PLAIN_LENGTH", to="KEY_LENGTH < PLAIN_LENGTH",
       what="blocks: only the first enciphered")
mutant(K, "main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       "KEY_LENGTH <= PLAIN_LENGTH;", to="KEY_LENGTH <= PLAIN_LENGTH + 1;",
       what="blocks: bound one above the plain text",
       equivalent="period 3 gives 15, above 11 as above 10: the same two blocks." + SAME_IO)
mutant(K, "main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       "KEY_LENGTH <= PLAIN_LENGTH;", to="KEY_LENGTH <= PLAIN_LENGTH + KEY_LENGTH;",
       what="blocks: a third block, past the arrays", bounds=True)
mutant(K, "main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       "period = 1", to="period = 2",
       what="blocks: period starts at 2, so the first block is 0 to 9",
       equivalent="each position's sum depends only on the position; the one block of positions 0 to 9 "
       "sets every position the two blocks set." + SAME_IO)
mutant(K, "main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       "period = 1", to="period = 0", what="blocks: period starts at 0")
mutant(K, "main", "startPoint = 0", to="startPoint = 1", what="blocks: position 0 not enciphered")
mutant(K, "main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       "startPoint += KEY_LENGTH;", to="startPoint += KEY_LENGTH + 1;",
       what="blocks: position 5 not enciphered")
mutant(K, "main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       "startPoint += KEY_LENGTH;", to="startPoint += KEY_LENGTH - 1;",
       what="blocks: position 4 enciphered twice",
       equivalent="each position's sum depends only on the position; doing it twice writes the same "
       "number." + SAME_IO)
mutant(K, "main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       "startPoint += KEY_LENGTH;", drop=True, what="blocks: the second block starts at 0 again",
       equivalent="the second block does positions 0 to 9, writing the first block's numbers again: each "
       "position's sum depends only on the position." + SAME_IO)
mutant(K, "main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)", "period * KEY_LENGTH;",
       to="period * KEY_LENGTH - 1;", what="blocks: the last position of each block not enciphered")
mutant(K, "main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)", "i < period",
       to="i <= period", what="blocks: one position past each block, past the array at the end",
       bounds=True)
mutant(K, "main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)",
       "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;",
       to="(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % (ALPHABET_LENGTH - 1);",
       what="sum modulo 25")
mutant(K, "main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)",
       "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;",
       to="(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % (ALPHABET_LENGTH + 1);",
       what="sum modulo 27")
mutant(K, "main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)", "i % KEY_LENGTH",
       to="(i + 1) % KEY_LENGTH", what="sum with the key shifted by one")
mutant(K, "main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)",
       "plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]",
       to="plainTextNumbers[i] - cipherNumbers[i % KEY_LENGTH] + ALPHABET_LENGTH",
       what="deciphers instead")
mutant(K, "main | for (int i = 0; i < PLAIN_LENGTH; ++i)", "i < PLAIN_LENGTH;",
       to="i < PLAIN_LENGTH - 1;", what="cipher text: the last letter not set")
mutant(K, "main | for (int i = 0; i < PLAIN_LENGTH; ++i)",
       "alphabetUpperCase[cipherTextNumbers[i]]", to="alphabetLowerCase[cipherTextNumbers[i]]",
       what="cipher text in lower case")
mutant(K, "main | if (std::ferror(stdout) == 0)", "PLAIN_LENGTH, stdout",
       to="PLAIN_LENGTH - 1, stdout", what="cipher text: nine letters")
mutant(K, "main", "\"\\n\\n\"", to="\"\\n\"", what="report ends with one newline")
mutant(K, "main | if (asked == ENTERED)", "asked == ENTERED", to="asked != ENTERED",
       what="a key is asked for only when the plain text failed")
mutant(K, "main | if (asked == ENTERED)", "\"key\"", to="\"plain text\"",
       what="end of input at the key names the plain text")
mutant(K, "main | if (asked != ENTERED)", "finishRun(1, asked == WRITE_FAILED)",
       to="finishRun(0, asked == WRITE_FAILED)", what="a run stopped by its input exits with 0")
mutant(K, "main | if (asked != ENTERED)", "finishRun(1, asked == WRITE_FAILED)", to="finishRun(1)",
       what="a failed write of a prompt is reported twice")

# ---------------------------------------------------------------- dotdash

D = "dotdash"

mutant(D, "readLine | while (length < SIZE - 1)", "SIZE - 1", to="SIZE",
       what="line: 50 characters read, the terminator past the buffer")
mutant(D, "readLine | while (length < SIZE - 1)", "SIZE - 1", to="SIZE - 2",
       what="line: 48 characters read")
mutant(D, "readLine | if (c == EOF)", "if (inputFailed(input)) {", drop=True,
       what="line: a failed read taken for the end of the line")
mutant(D, "readLine | if (inputFailed(input))", "inputFailed(input)", to="std::ferror(stdin) == 0",
       what="line: end of input taken for a failed read")
mutant(D, "readLine | while (length < SIZE - 1)", "if (c == '\\n') {", drop=True,
       what="line: reading goes on past the newline")
mutant(D, "readLine | while (length < SIZE - 1) | if (c == '\\r')", "if (next == '\\n') {",
       drop=True, before="if (next != EOF) {",
       what="line: a CR before the newline kept as a character of the line")
mutant(D, "readLine | while (length < SIZE - 1) | if (c == '\\r')", "if (c == '\\r')",
       to="if (c == '\\r' && length < SIZE - 2)",
       what="line: a CR at the 49th byte kept, its newline left unread")
mutant(D, "readLine | while (length < SIZE - 1) | if (c == '\\r') | else if (next != EOF)",
       "putBack(input, next);", drop=True,
       what="line: the byte after a CR that ends no line dropped")
mutant(D, "readLine | while (length < SIZE - 1)", "line[length++] = static_cast<char>(c);",
       before="if (c == '\\n') {\n    break;\n}", also=[edit("if (c == '\\n')", to="if (false)")],
       what="line: a newline is not stored, and ends the line whenever it comes",
       equivalent="a newline within the first 49 bytes ends the line either way, stored only to be "
       "removed again; a newline after 49 bytes is read by neither, and nothing is read after "
       "the line." + SAME_IO)
mutant(D, "readLine", "line[length] = '\\0';",
       before="if (length == SIZE - 1 && line[length - 1] != '\\n') {\n"
       "    for (int c = nextByte(input); c != EOF && c != '\\n'; c = nextByte(input)) {\n    }\n"
       "    if (inputFailed(input)) {\n        return -1;\n    }\n}",
       what="line: the rest of a long line is read and dropped")
mutant(D, "readLine", "line[length] = '\\0';", drop=True, what="line: no terminating zero",
       equivalent="nothing reads the terminator: the line is written with fwrite by its length, and both "
       "loops stop at the length." + SAME_IO)
mutant(D, "main | if (length > 0 && line[length - 1] == '\\n')", "length > 0", to="length > 1",
       what="a line that is only a newline keeps it")
mutant(D, "main | if (length > 0 && line[length - 1] == '\\n')", "length > 0 && line[length - 1]",
       to="line[length - 1]", what="the byte before the buffer is tested on an empty read",
       bounds=True)
mutant(D, "main | if (length > 0 && line[length - 1] == '\\n')", "line[--length]",
       to="line[length - 1]", what="the newline becomes a NUL that is shown")
mutant(D, "main | if (length > 0 && line[length - 1] == '\\n')", "line[--length] = '\\0'",
       to="--length", what="the newline is dropped, not cleared",
       equivalent="nothing reads past the length (see the terminating zero)." + SAME_IO)
mutant(D, "main | if (line[i] >= 'A' && line[i] <= 'Z')", "line[i] >= 'A'", to="line[i] > 'A'",
       what="lowering: A is not lowered")
mutant(D, "main | if (line[i] >= 'A' && line[i] <= 'Z')", "line[i] <= 'Z'", to="line[i] < 'Z'",
       what="lowering: Z is not lowered")
mutant(D, "main | if (line[i] >= 'A' && line[i] <= 'Z')", "line[i] >= 'A'", to="line[i] >= '@'",
       what="lowering: @ is lowered to a backquote")
mutant(D, "main | if (line[i] >= 'A' && line[i] <= 'Z')", "line[i] <= 'Z'", to="line[i] <= '['",
       what="lowering: [ is lowered to {")
mutant(D, "main | for (int i = 0; i < length; ++i)", "i < length;", to="i < length - 1;",
       below="if (line[i] >= 'A'", what="lowering: the last character not lowered")
mutant(D, "main | for (int i = 0; i < length; ++i)", "i < length", to="i <= length",
       below="if (line[i] >= 'A'", what="lowering: the terminator looked at too",
       equivalent="the terminator is a NUL, which is no capital and stays as it is." + SAME_IO)
mutant(D, "main | if (std::ferror(stdout) == 0)", "size_t>(length)", to="size_t>(length + 1)",
       what="the line is shown with its terminator")
mutant(D, "main | for (int i = 0; i < length; ++i)", "i < length;", to="i < length - 1;",
       below="for (int j = 0;", what="encoding: the last character not encoded")
mutant(D, "main | for (int i = 0; i < length; ++i)", "i < length", to="i <= length",
       below="for (int j = 0;", what="encoding: the terminator looked at too",
       equivalent="the terminator is a NUL, which matches no letter of the alphabet." + SAME_IO)
mutant(D, "main | for (int j = 0; j < ALPHABET_LENGTH; ++j)", "j < ALPHABET_LENGTH",
       to="j <= ALPHABET_LENGTH", what="encoding: the alphabet's terminating zero matches a NUL")
mutant(D, "main | for (int j = 0; j < ALPHABET_LENGTH; ++j)", "j < ALPHABET_LENGTH;",
       to="j < ALPHABET_LENGTH - 1;", what="encoding: z not encoded")
mutant(D, "main | for (int j = 0; j < ALPHABET_LENGTH; ++j)", "int j = 0", to="int j = 1",
       what="encoding: a not encoded")
mutant(D, "main | if (line[i] == alphabet[j])", "\"   \"", to="\"  \"",
       what="codes followed by two blanks")
mutant(D, "morseCode", "\"*-\",   \"-***\"", to="\"-***\",   \"*-\"",
       what="codes of a and b swapped")
mutant(D, "main | if (line[i] == alphabet[j])", "morseCode[j]",
       to="morseCode[(j + 1) % ALPHABET_LENGTH]", what="each letter gets the next one's code")
mutant(D, "main | if (length < 0 || !givenBack)",
       "reason != 0 ? std::strerror(reason) : \"input failed\"", to="std::strerror(reason)",
       what="read error: no words for a missing reason",
       equivalent="a read that fails sets errno, and it is kept right after the read." + READ_ERRORS)
mutant(D, "morseCode", "\"--**\"", to="\"--*\"", what="code of z shortened")
mutant(D, "main", "\"\\n\\n\\n\"", to="\"\\n\\n\"", what="output ends with two newlines")
mutant(D, "main", "if (!flushed()) {", drop=True, what="prompt not flushed before the read")
mutant(D, "main | if (!flushed())", "if (!flushed()) {", drop=True, before="std::fflush(stdout);",
       what="prompt: a failed flush not noticed, the line is read")
mutant(D, "main | if (!flushed())", "finishRun(1, true)", to="finishRun(1)",
       what="a failed write of the prompt is reported twice")
mutant(D, "main | if (length < 0 || !givenBack)", "length < 0", to="length <= 0",
       what="an empty line taken for a failed read")
mutant(D, "main | if (length < 0 || !givenBack)", "\"dotdash: read error: %s\\n\"",
       to="\"dotdash: read error: %s\"", what="read error: the message has no line end")
mutant(D, "main | if (length < 0 || !givenBack)", "input.reason", to="0",
       what="read error: the errno is not kept")
mutant(D, "main | if (length < 0 || !givenBack)", "say(\"\\n\");", drop=True,
       what="read error: the dialogue line is not ended")
mutant(D, "main | if (length < 0 || !givenBack)", "reason != 0 ? std::strerror(reason) : ", to="",
       what="read error: the reason not given")
mutant(D, "main | if (length < 0 || !givenBack)", "finishRun(1)", to="finishRun(0)",
       what="a failed read exits with 0")

# ---------------------------------------------------------------- every program that reads stdin

# The dialogue's writes and the end of a run, as each does them: say()
# writes nothing once a write has failed, flushed() reports the failed
# write's own errno, giveBack() hands a file's rest back after each entry.
FAILED_WRITE = "flushed | if (std::ferror(stdout) != 0)"
for P in (R, K, D):
    mutant(P, "flushed | if (std::ferror(stdout) == 0)", "errno = 0;", drop=True,
           also=[edit("if (std::ferror(stdout) == 0) {", before="errno = 0;")],
           what="write error: errno cleared after a write failed, which loses its reason")
    mutant(P, "flushed | if (std::ferror(stdout) == 0)", "std::ferror(stdout) == 0", to="true",
           what="write error: flushed again after a write failed, with errno cleared")
    if P == D:
        mutant(P, "flushed | if (std::ferror(stdout) == 0)", "errno = 0;", drop=True,
               what="write error: a stale errno may be given as the reason",
               equivalent="errno is cleared only while no write has failed, and the only write "
               "before the check, the flush's, sets errno when it fails: a stale errno is never "
               "the reason." + SAME_IO)
    else:
        # Once a claim like dotdash's: a block's read that failed past its
        # bytes counts entries later, after flushes, with the reason it kept.
        mutant(P, "nextByte | if (input.used == input.held)", "if (std::ferror(stdin) != 0) {", drop=True,
               below="input.reason = errno;",
               what="a block's read that failed past its bytes keeps no reason for the report")
    mutant(P, "flushed | if (std::ferror(stdout) == 0)", "std::fflush(stdout);", drop=True,
           what="write error: not flushed before the check")
    mutant(P, FAILED_WRITE, "errno != 0 ? std::strerror(errno) : \"output failed\"",
           to="std::strerror(errno)", what="write error: \"Success\" for a lost reason",
           equivalent="a write that fails sets errno, and nothing between it and the message "
           "changes errno: the dialogue writes nothing after a failed write, and errno is "
           "cleared only while no write has failed, so the reason is never 0." + SAME_IO)
    mutant(P, FAILED_WRITE, f"\"{P}: write error: %s\\n\"", to=f"\"{P}: write error: %s\"",
           what="write error: the message has no line end")
    mutant(P, "finishRun", "flushed() ? 1", to="flushed() ? status",
           what="a failed write at the end keeps the exit status")
    # After a failed write the dialogue writes nothing more, even where a
    # later write would succeed (a terminal's write that fails once).
    mutant(P, "say | if (std::ferror(stdout) == 0)", "if (std::ferror(stdout) == 0) {", drop=True,
           before="std::printf(format, value, other);" if P == R else "std::fputs(text, stdout);",
           what="the dialogue is written on after a failed write")
    # stdin's buffer: what a terminal line leaves for the shell; a file's
    # blocks, and what they leave for the next reader.
    mutant(P, "INPUT_BUFFER_SIZE", "INPUT_BUFFER_SIZE = 4096", to="INPUT_BUFFER_SIZE = 4095",
           what="stdin's buffer a byte short of a terminal's longest line")
    mutant(P, "main | else", "std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);", drop=True,
           what="stdin keeps the C library's buffer, 1024 bytes at a terminal")
    mutant(P, "isFile", "fstat(fileno(stdin), &status) == 0 && S_ISREG(status.st_mode)", to="false",
           what="a file read as a pipe: nothing given back (but by the C library at exit)")
    mutant(P, "giveBack | if (input.file && unused != input.given)",
           "if (input.file && unused != input.given)",
           to="if (false && input.file && unused != input.given)",
           what="what a file's block holds past the entry is not given back")
    mutant(P, "giveBack | if (input.file && unused != input.given)", "long>(unused);",
           to="long>(unused) + 1;", what="given back a byte short")
# dotdash gives a file back once, after its one line: it reads no block after
# a give-back.
for P in (R, K):
    mutant(P, "giveBack | if (input.file && unused != input.given)", "input.given = unused;", drop=True,
           what="what was given back is forgotten: the next block is read from there again")
    mutant(P,
           "nextByte | if (input.used == input.held) | if (input.given != 0 && "
           "std::fseek(stdin, static_cast<long>(input.given), SEEK_CUR) != 0)",
           "if (input.given != 0 &&", to="if (false && input.given != 0 &&",
           what="the next block is read where the last was given back, again")
    mutant(P,
           "nextByte | if (input.used == input.held) | if (input.given != 0 && "
           "std::fseek(stdin, static_cast<long>(input.given), SEEK_CUR) != 0)",
           "input.given = 0; // nothing to move, nor for giveBack to try again", drop=True,
           what="a failed move past what was given back is tried again by the give-back")
# A read or a seek of a file that fails (stdin-file-read-fails).
for P in (R, K, D):
    mutant(P,
           "giveBack | if (input.file && unused != input.given) | "
           "if (std::fseek(stdin, move, SEEK_CUR) != 0)",
           "input.reason = errno;", drop=True, also=[edit("return false;", drop=True)],
           what="a give-back whose seek fails is ignored: the next reader gets used bytes again")
    mutant(P, "nextByte | if (input.used == input.held) | if (std::ferror(stdin) != 0)",
           "input.reason = errno;", after="input.failed = true;\nreturn EOF;",
           what="a block's read that failed past its bytes counts at once, its bytes unused")
    mutant(P, "nextByte | if (input.used == input.held) | if (std::ferror(stdin) != 0)", "return EOF;",
           drop=True,
           what="a block's read that failed past its bytes does not end the input: read on")
mutant(R, "readCipher", "const bool answerGivenBack = giveBack(input);", drop=True,
       also=[edit("inputFailed(input) || !answerGivenBack", to="inputFailed(input)")],
       what="mode answer: not given back; a failed read reported without it")
mutant(K, "askFor | while (done != 1)", "const bool givenBack = giveBack(input);", drop=True,
       also=[edit("result == READ_FAILED || !givenBack", to="result == READ_FAILED",
                  after="    giveBack(input);")],
       what="an entry given back only when a read of it failed")
mutant(D, "main", "const bool givenBack = giveBack(input);", drop=True,
       also=[edit("length < 0 || !givenBack", to="length < 0")],
       what="the line not given back; a failed read reported without it")

# ---------------------------------------------------------------- countup

C = "countup"

mutant(C, "main | while (i < 20 && std::ferror(stdout) == 0)", "i < 20 && std::ferror(stdout)",
       to="i <= 20 && std::ferror(stdout)", what="counts to 21")
mutant(C, "main | while (i < 20 && std::ferror(stdout) == 0)", "i < 20 && std::ferror(stdout)",
       to="i < 19 && std::ferror(stdout)", what="counts to 19")
mutant(C, "main", "int i = 0", to="int i = 1", what="starts at 2")
mutant(C, "main | while (i < 20 && std::ferror(stdout) == 0)", "++i;", drop=True,
       also=[edit("std::printf(\"%d\\n\", i);", after="++i;")], what="counts from 0")
mutant(C, "main | while (i < 20 && std::ferror(stdout) == 0)", "\"%d\\n\"", to="\"%d \"",
       what="numbers not on lines of their own")
# At a terminal each line is its own write, so a write can fail long before
# the flush at the end, and the next one succeed (EAGAIN, EINTR): the first
# that fails ends the count.
mutant(C, "main | while (i < 20 && std::ferror(stdout) == 0)", "i < 20 && std::ferror(stdout) == 0",
       to="i < 20", what="write error: the count goes on after a failed line")
mutant(C, "main | if (std::ferror(stdout) == 0)", "std::fflush(stdout);", drop=True,
       what="write error: not flushed before the check")
mutant(C, "main | if (std::ferror(stdout) == 0)", "std::ferror(stdout) == 0", to="true",
       what="write error: flushed after a failed line, which loses its reason")
mutant(C, "main | if (std::ferror(stdout) != 0)",
       "errno != 0 ? std::strerror(errno) : \"output failed\"", to="std::strerror(errno)",
       what="write error: \"Success\" for a lost reason",
       equivalent="a write that fails sets errno, and nothing between it and the message changes "
       "errno: the count stops at a failed line, and a failed flush is the last call, so the "
       "reason is never 0")
mutant(C, "main | if (std::ferror(stdout) != 0)", "\"countup: write error: %s\\n\"",
       to="\"countup: write error: %s\"", what="write error: the message has no line end")
mutant(C, "main | if (std::ferror(stdout) != 0)", "return 1;", to="return 0;",
       what="a failed write exits with 0")


# ---------------------------------------------------------------- where a mutant lands

def code_views(text):
    """Two copies of a C++ source, as long as it: in `plain` comments and
    preprocessor lines are blanks; in `masked` the insides of string and
    character literals are too, so that no brace, parenthesis or semicolon in
    them counts."""
    plain = list(text)
    masked = list(text)
    i = 0
    line_start = True
    while i < len(text):
        c = text[i]
        if line_start and text[i:].lstrip(" \t").startswith("#"):
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            for k in range(i, end):
                plain[k] = masked[k] = " "
            i = end
            continue
        line_start = c == "\n"
        if text.startswith("//", i) or text.startswith("/*", i):
            end = text.find("\n" if text[i + 1] == "/" else "*/", i + 2)
            end = len(text) if end < 0 else end + (0 if text[i + 1] == "/" else 2)
            for k in range(i, end):
                if text[k] != "\n":
                    plain[k] = masked[k] = " "
            i = end
            continue
        if c in "\"'":
            k = i + 1
            while k < len(text) and text[k] != c:
                k += 2 if text[k] == "\\" else 1
            for j in range(i + 1, min(k, len(text))):
                masked[j] = "_"
            i = k + 1
            continue
        i += 1
    return "".join(plain), "".join(masked)


def blocks_of(text):
    """Every brace pair of a C++ source as (start, end, header): the block runs
    from the start of its header (just past the statement, block or label
    before it) to just past its closing brace; the header is the code before
    the opening brace, comments dropped and white space squeezed: `int main()`,
    `if (first == 'y')`, `else`, `namespace`, `int counts[N] =`."""
    plain, masked = code_views(text)
    blocks = []
    open_blocks = []
    boundary = 0
    parens = 0
    for i, c in enumerate(masked):
        if c == "(":
            parens += 1
        elif c == ")":
            parens -= 1
        elif c == ";" and parens == 0:
            boundary = i + 1
        elif c == "{":
            start = boundary
            while plain[start].isspace():
                start += 1
            open_blocks.append((start, i))
            boundary = i + 1
        elif c == "}":
            start, brace = open_blocks.pop()
            blocks.append((start, i + 1, " ".join(plain[start:brace].split())))
            boundary = i + 1
    return blocks, plain, masked


def declared_name(header):
    """The name a namespace-scope header or declaration declares: the function
    before its parameter list, or the variable or type."""
    head = re.split(r"[(\[={]", header, maxsplit=1)[0]
    words = re.findall(r"[A-Za-z_]\w*", head)
    return words[-1] if words else header


def landing(views, start, end):
    """Where the text from start to end lies in a source (views: its
    blocks_of()): the names of the blocks around it, outermost first,
    namespaces left out. The first is the function (or the table or type) at
    namespace scope; the others are the headers of the blocks inside it that
    hold the text, a block's header counting as part of the block."""
    blocks, plain, masked = views
    # A change inside a block's braces or header is in the block; text put in
    # just before a header, or just after a closing brace, is not.
    around = sorted((b for b in blocks
                     if (b[0] < start or (b[0] == start and end > start))
                     and end <= b[1] and start < b[1]),
                    key=lambda b: (b[0], -b[1]))
    chain = [header for _, _, header in around if header != "namespace"]
    if chain:
        return [declared_name(chain[0])] + chain[1:]
    # Outside every block: the namespace-scope declaration the change is in.
    before = max(masked.rfind(";", 0, start), masked.rfind("{", 0, start),
                 masked.rfind("}", 0, start))
    after = masked.find(";", end)
    return [declared_name(" ".join(plain[before + 1:after].split()))]


def lands_where_it_says(where, chain):
    """True when the landing chain is what the mutant's `where` names: its
    first part is the function, each later part is part of the header of a
    block around the change, outer ones first, and the last part names the
    innermost block (so "readCipher" alone means readCipher's own body, in no
    block inside it)."""
    parts = where.split(" | ")
    if chain[0] != parts[0]:
        return False
    if len(parts) == 1 or len(chain) == 1:
        return len(parts) == len(chain)
    if parts[-1] not in chain[-1]:
        return False
    at = 1
    for part in parts[1:-1]:
        while at < len(chain) - 1 and part not in chain[at]:
            at += 1
        if at == len(chain) - 1:
            return False
        at += 1
    return True


def line_at(source, at):
    """The line that holds the offset at: where it starts, and where the next
    one does."""
    end = source.find("\n", at)
    return source.rfind("\n", 0, at) + 1, len(source) if end < 0 else end + 1


def statement_end(masked, start):
    """Where the statement whose line starts at start ends, just past the
    line that ends it: its own, unless it leaves a block or a parenthesis
    open; then the first line that closes what it opened (the `}` of `} else
    {` included)."""
    depth = parens = lowest = 0
    first = True
    while start < len(masked):
        end = masked.find("\n", start)
        end = len(masked) if end < 0 else end
        closed = False
        for c in masked[start:end]:
            depth += {"{": 1, "}": -1}.get(c, 0)
            parens += {"(": 1, ")": -1}.get(c, 0)
            if first:
                lowest = min(lowest, depth)
            elif depth <= lowest:
                closed = True
        if parens <= 0 and (closed or depth <= lowest):
            return min(end + 1, len(masked))
        first = False
        start = end + 1
    return len(masked)


def edit_problem(change):
    """Why an edit() is no change of the form mutant() takes, or None."""
    if not change["at"] or "\n" in change["at"]:
        return "its anchor is not a piece of one line"
    if change["to"] is not None and "\n" in change["to"]:
        return "its `to` is more than a line (new lines are `before` or `after`)"
    if change["drop"] and (change["to"] is not None or change["after"] is not None):
        return "it drops its anchor's statement and changes it too (`to`, `after`)"
    if change["to"] is None and not change["drop"] and change["before"] is None and \
            change["after"] is None:
        return "it changes nothing (no `to`, `drop`, `before` or `after`)"
    return None


def region(change, source, masked, at):
    """The lines an edit changes, with its anchor at offset at: (start, end,
    the text that takes their place)."""
    start, end = line_at(source, at)
    line = source[start:end]
    indent = line[:len(line) - len(line.lstrip(" \t"))]

    def lines(text):
        return "".join(indent + piece + "\n" if piece else "\n" for piece in text.split("\n"))

    kept = ""
    if change["drop"]:
        end = statement_end(masked, start)
    elif change["to"] is not None:
        kept = line[:at - start] + change["to"] + line[at - start + len(change["at"]):]
    else:
        kept = line
    text = (lines(change["before"]) if change["before"] is not None else "") + kept
    return start, end, text + (lines(change["after"]) if change["after"] is not None else "")


def trimmed(source, piece):
    """What a piece (start, end, text) changes in source, with what it keeps
    at either end taken off: (start, end, the length of the text put there)."""
    start, end, text = piece
    old = source[start:end]
    prefix = 0
    while prefix < min(len(old), len(text)) and old[prefix] == text[prefix]:
        prefix += 1
    suffix = 0
    while suffix < min(len(old), len(text)) - prefix and old[-1 - suffix] == text[-1 - suffix]:
        suffix += 1
    return start + prefix, end - suffix, len(text) - prefix - suffix


def changed_landing(source, views, pieces):
    """Where the pieces' changes lie (landing()), taken together."""
    spans = [trimmed(source, piece) for piece in pieces]
    return landing(views, min(s[0] for s in spans), max(s[1] for s in spans))


def line_number(source, at):
    return source.count("\n", 0, at) + 1


def line_below(source, at):
    """The line after the one that holds the offset at."""
    return source[slice(*line_at(source, line_at(source, at)[1]))]


def place(m, source, views):
    """The pieces (start, end, text) of source that the mutant's edits
    change, in order, and None; or None and why its edits cannot be placed.
    An edit's anchor is looked for in the function its `where` names (on a
    line above one that holds its `below`); where it is there more than once,
    the one place whose change lands where `where` says is taken, or, of
    several, the one in no block that `where` does not name."""
    function = m["where"].split(" | ")[0]
    masked = views[2]
    pieces = []
    for change in [m, *m["also"]]:
        problem = edit_problem(change)
        if problem:
            return None, problem
        anchor = change["at"]
        # An anchor counts where it starts in code, not in a comment that
        # quotes it.
        everywhere = [i.start() for i in re.finditer(re.escape(anchor), source)
                      if views[1][i.start()] == anchor[0]]
        spots = [i for i in everywhere
                 if landing(views, i, i + len(anchor))[0] == function
                 and (change["below"] is None or change["below"] in line_below(source, i))]
        if not spots:
            elsewhere = sorted({line_number(source, i) for i in everywhere})
            return None, (f"its anchor {anchor!r} is not in {function}" +
                          (f" (it is at {m['program']}/main.cpp:{', '.join(map(str, elsewhere))})"
                           if elsewhere else ""))
        found = [region(change, source, masked, i) for i in spots]
        if len(found) > 1:
            chains = [changed_landing(source, views, [piece]) for piece in found]
            fitting = [piece for piece, chain in zip(found, chains)
                       if lands_where_it_says(m["where"], chain)]
            exactly = [piece for piece, chain in zip(found, chains)
                       if lands_where_it_says(m["where"], chain)
                       and len(chain) == len(m["where"].split(" | "))]
            if len(fitting) > 1 and len(exactly) == 1:
                fitting = exactly
            if len(fitting) != 1:
                return None, (f"its anchor {anchor!r} is {len(spots)} times in {function} "
                              f"({m['program']}/main.cpp:"
                              f"{', '.join(str(line_number(source, i)) for i in spots)}), "
                              f"{len(fitting)} of them where `where` says")
            found = fitting
        pieces.append(found[0])
    pieces.sort()
    if any(a[1] > b[0] for a, b in zip(pieces, pieces[1:])):
        return None, "its edits change the same line"
    return pieces, None


def mutated(source, pieces):
    """source with the pieces put in."""
    for start, end, text in reversed(pieces):
        source = source[:start] + text + source[end:]
    return source


def changed_lines(m, source, pieces):
    """The source lines the mutant changes and the lines that take their
    place in the mutant, as `path:N - line` and `path:N + line`."""
    path = f"{m['program']}/main.cpp"

    def lines(text, a, b, mark, shift=0):
        first = text.rfind("\n", 0, a) + 1
        last = text.find("\n", max(b - 1, a))
        last = len(text) if last < 0 else last
        number = text.count("\n", 0, first) + 1 + shift
        return [f"{path}:{number + k} {mark} {line}"
                for k, line in enumerate(text[first:last].split("\n"))]

    shown = []
    shift = 0
    for piece in pieces:
        start, end, added = trimmed(source, piece)
        after = mutated(source, [piece])
        if end > start:
            shown += lines(source, start, end, "-")
        if added:
            shown += lines(after, start, start + added, "+", shift)
        shift += piece[2].count("\n") - source.count("\n", piece[0], piece[1])
    return shown


# ---------------------------------------------------------------- the pass

# A mutant's tests run with each run of a program cut at this many seconds
# (the runner's --timeout), not at the runner's own time-out: a mutant that
# hangs is killed as surely, and sooner. A test with a run that was cut (the
# runner says so in its report) may end otherwise uncut, and is run again
# uncut (judge()); the unchanged programs always run uncut.
MUTANT_TIMEOUT = 1

# For each of --jobs, how many parts of the comparison run at a time, and how
# many builds and test runs of mutants beside them: each waits on its
# programs much of the time.
WORKERS_A_JOB = 3

# A mutant runs the tests that took under QUICK seconds on the unchanged
# programs first, then those under SLOW, then the rest (test_order()).
QUICK = 0.01
SLOW = 1.0


def build_commands(build, root, program):
    """How the build at `build` compiles and links program: the compile
    command from its compile_commands.json and the link command from its
    ninja file, as argument lists, with the folder they run in and the source,
    object and program paths they name, which the pass swaps for its own."""
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database) or not os.path.exists(os.path.join(build, "build.ninja")):
        raise SystemExit(f"{build}: no compile_commands.json or build.ninja; configure it "
                         "with its preset (the presets use Ninja and export the commands)")
    source = os.path.realpath(os.path.join(root, program, "main.cpp"))
    with open(database) as f:
        entries = [e for e in json.load(f) if os.path.realpath(e["file"]) == source]
    if len(entries) != 1:
        raise SystemExit(f"{database}: {len(entries)} entries for {source}")
    entry = entries[0]
    compile_args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    directory = entry["directory"]
    obj = compile_args[compile_args.index("-o") + 1]
    done = subprocess.run(["ninja", "-C", build, "-t", "commands", program],
                          capture_output=True, text=True, check=True)
    link_args = shlex.split(done.stdout.strip().splitlines()[-1])
    # Ninja wraps the link in `: && ... && :` for its pre- and post-link steps.
    while link_args[:2] == [":", "&&"]:
        link_args = link_args[2:]
    while link_args[-2:] == ["&&", ":"]:
        link_args = link_args[:-2]
    if obj not in link_args or "-o" not in link_args or "&&" in link_args:
        raise SystemExit(f"{build}: the link of {program} is not one plain command: {link_args}")
    return {"directory": directory, "compile": compile_args, "link": link_args,
            "source": entry["file"], "object": obj}


def compile_program(source_text, workdir, program, commands):
    """Builds programs/<program> in workdir from source_text with the build's
    own compile and link commands, only the paths of the source, the object
    and the program swapped, and -Werror left out."""
    source = os.path.join(workdir, "main.cpp")
    with open(source, "w") as f:
        f.write(source_text)
    obj = os.path.join(workdir, "main.o")
    binary = os.path.join(workdir, "programs", program)
    os.makedirs(os.path.dirname(binary), exist_ok=True)
    # Whether a warning stops the build is the builder's choice, and it changes
    # no code; many a mutant leaves a variable unused, and is still a program
    # the suite must tell from the real one.
    compile_args = [a for a in commands["compile"] if a != "-Werror"]
    compile_args[compile_args.index("-o") + 1] = obj
    compile_args = [source if a == commands["source"] else a for a in compile_args]
    link_args = [obj if a == commands["object"] else a for a in commands["link"]]
    link_args[link_args.index("-o") + 1] = binary
    for command in (compile_args, link_args):
        done = subprocess.run(command, cwd=commands["directory"], capture_output=True, text=True)
        if done.returncode != 0:
            return False, done.stderr
    return True, ""


def test_pattern(name):
    """name as a term of --gtest_filter, which reads '*', '?', ':' and '-' as
    its own: each such character is taken by '?', which matches it and, at
    worst, a test of a name alike, whose run costs nothing but its time."""
    return re.sub(r"[*?:-]", "?", name)


def run_tests(args, programs_dir, workdir, names=None, timeout=None, fail_fast=False):
    """Runs the suite, or only the tests named, against programs_dir, runs cut
    at timeout seconds (the runner's own without it), stopping at the first
    failure with fail_fast. Returns the tests that the runner's JSON report
    lists, in the order they ran, each a dict of name, seconds, failed,
    timed_out (a run was stopped by its time-out) and programs (the names of
    the programs it started, links resolved), which the runner records; and
    None, or None and what went wrong."""
    report = os.path.join(workdir, "report.json")
    if os.path.exists(report):
        os.remove(report)
    command = [args.runner, f"--programs={programs_dir}", f"--table={args.table}",
               "--gtest_brief=1", f"--gtest_output=json:{report}"]
    if names is not None:
        command.append("--gtest_filter=" + ":".join(test_pattern(name) for name in names))
    elif args.gtest_filter:
        command.append(f"--gtest_filter={args.gtest_filter}")
    if timeout is not None:
        command.append(f"--timeout={timeout}")
    if fail_fast:
        command.append("--gtest_fail_fast")
    try:
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True, timeout=600, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return None, "(the suite did not end in 10 minutes)"
    try:
        with open(report) as f:
            suites = json.load(f)["testsuites"]
    except (OSError, ValueError, KeyError):
        said = done.stderr.strip().splitlines()[:1]
        return None, f"(the runner exited with {done.returncode}{': ' if said else ''}" \
                     f"{''.join(said)})"
    tests = [{"name": f"{suite['name']}.{test['name']}",
              "seconds": float(test["time"].rstrip("s")),
              "failed": bool(test.get("failures")),
              "timed_out": "timed_out" in test,
              "programs": test.get("programs", "").split()}
             for suite in suites for test in suite["testsuite"]]
    if done.returncode != 0 and not any(test["failed"] for test in tests):
        return None, f"(the runner exited with {done.returncode})"
    return tests, None


def test_order(control, program):
    """The tests a mutant of program runs, in the groups it runs them in, each
    up to its first failure, from the tests of the unchanged programs
    (control): the tests that started the program, those that took under
    QUICK seconds first, then those under SLOW, then the rest, with the
    tests that started no program, so that a kill costs little more than
    the test that makes it. A test that started programs, none of them this
    one, is left out: until it starts the program, a test runs on a mutant
    as it ran on the program, so one that never started it cannot tell them
    apart."""
    started = [t for t in control if program in t["programs"]]
    quick = [t["name"] for t in started if t["seconds"] < QUICK]
    middling = [t["name"] for t in started if QUICK <= t["seconds"] < SLOW]
    rest = [t["name"] for t in control if t["name"] not in quick + middling
            and (program in t["programs"] or not t["programs"])]
    return [group for group in (quick, middling, rest) if group]


def judge(args, programs_dir, workdir, groups):
    """Runs the groups of tests on a mutant, each up to its first failure, each
    run of a program cut at MUTANT_TIMEOUT seconds. A test none of whose runs
    was cut has ended as it would have uncut, and its failure is the
    mutant's. A test with a cut run may end otherwise uncut: the group goes
    on after it, and if no other test fails, the tests with a cut run are
    run again uncut. Returns (killed, the failed tests or what went wrong)."""
    cut = []
    for group in groups:
        left = group
        while left:
            tests, trouble = run_tests(args, programs_dir, workdir, left, MUTANT_TIMEOUT, True)
            if trouble:
                return True, [trouble]
            cut += [t["name"] for t in tests if t["timed_out"]]
            failed = next((t for t in tests if t["failed"]), None)
            if failed is None:
                break
            if not failed["timed_out"]:
                return True, [failed["name"]]
            ran = [t["name"] for t in tests]
            left = ran[ran.index(failed["name"]) + 1:]
    if cut:
        tests, trouble = run_tests(args, programs_dir, workdir, cut, fail_fast=True)
        if trouble:
            return True, [trouble]
        failed = [t["name"] for t in tests if t["failed"]]
        if failed:
            return True, failed
    return False, []


def build_mutant(args, number, m, sources, sanitize):
    """Builds one mutant (or, with mutated None, an unchanged program) as the
    release build (or, with sanitize, the asan build) builds it, in a scratch
    folder of its own, beside links to the other release programs. Returns
    the folder, and None or a result that ends the mutant's run: it does not
    compile, or the unchanged program is not the release build's bytes."""
    program = m["program"]
    workdir = tempfile.mkdtemp(prefix=f"mutant-{number:03d}-", dir=args.scratch)
    programs_dir = os.path.join(workdir, "programs")
    os.makedirs(programs_dir)
    for other in PROGRAMS:
        if other != program:
            os.symlink(os.path.join(args.bin, other), os.path.join(programs_dir, other))
    text = m["mutated"] or sources[program]
    commands = (args.asan_commands if sanitize else args.commands)[program]
    ok, errors = compile_program(text, workdir, program, commands)
    if not ok:
        return workdir, {"outcome": "does not compile", "detail": errors.strip().splitlines()[:3]}
    release = os.path.join(args.bin, program)
    if m["mutated"] is None and not sanitize and not filecmp.cmp(
            os.path.join(programs_dir, program), release, shallow=False):
        # The pass builds as the release build does only if the unchanged
        # program comes out byte for byte the same.
        return workdir, {"outcome": "built otherwise",
                         "detail": [f"not the same bytes as {release}: is the build older than "
                                    "its sources or than the system's libraries (a static link "
                                    "takes libc.a in)? Rebuild it"]}
    return workdir, None


def tested(args, workdir, groups, sanitized):
    """The outcome of a built mutant's tests: killed, or survived if one of
    --repeat runs of them passes."""
    killers = []
    for _ in range(args.repeat):
        killed, killers = judge(args, os.path.join(workdir, "programs"), workdir, groups)
        if not killed:
            return {"outcome": "survived", "detail": []}
    return {"outcome": "killed",
            "detail": [f"{name} (sanitized build)" if sanitized else name for name in killers]}


def try_one(args, number, m, sources, groups, built=None):
    """Builds the mutant (built: its folder and outcome, when it is built
    already) and runs its tests; a bounds mutant that survives is built again
    with the asan build's commands and tested again. The folder of a mutant
    marked equivalent is kept for the comparison; the others' go, unless
    --keep."""
    workdir, ended = built or build_mutant(args, number, m, sources, False)
    result = ended or tested(args, workdir, groups, sanitized=False)
    if not args.keep and not m["equivalent"]:
        shutil.rmtree(workdir, ignore_errors=True)
    if result["outcome"] == "survived" and m["bounds"]:
        workdir, ended = build_mutant(args, number, m, sources, True)
        result = ended or tested(args, workdir, groups, sanitized=True)
        if not args.keep:
            shutil.rmtree(workdir, ignore_errors=True)
    return result


def sanitized_control(args, c, sources, groups):
    """The unchanged program c built with the asan build's commands, and
    tested as its mutants are, with the runner's own time-out: it must pass,
    or a kill of a sanitized build is in doubt."""
    workdir, ended = build_mutant(args, 0, c, sources, True)
    if ended:
        return ended
    tests, trouble = run_tests(args, os.path.join(workdir, "programs"), workdir,
                               [name for group in groups for name in group])
    failed = [trouble] if trouble else [t["name"] for t in tests if t["failed"]]
    return {"outcome": "killed" if failed else "survived", "detail": failed}


def claims_by_build(args, claims):
    """The claims' folders, one of each build of a program: claims is a list
    of (mutant, its programs folder). Mutants that build to the same bytes
    are run once for all of them; one that builds to the program's own bytes
    is the program, and needs no run. Returns, for each folder, the folder
    whose runs show it (None for the program's own bytes), and for each
    program the folders it is compared with."""
    def digest(folder, program):
        with open(os.path.join(folder, program), "rb") as f:
            return program, hashlib.sha256(f.read()).hexdigest()

    first = {digest(args.bin, program): None for program in {m["program"] for m, _ in claims}}
    shown_by = {}
    run = {}
    for m, folder in sorted(claims, key=lambda claim: claim[0]["number"]):
        shown_by[folder] = first.setdefault(digest(folder, m["program"]), folder)
        if shown_by[folder] == folder:
            run.setdefault(m["program"], []).append(folder)
    return shown_by, run


def compare_part(args, program, folders, part, parts):
    """One part of the comparison of program's claims: the runner's --compare
    of the release program and the folders, on every parts-th run."""
    command = [args.runner, f"--compare={','.join([args.bin] + folders)}",
               f"--program={program}", f"--table={args.table}", f"--part={part}/{parts}"]
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          stdin=subprocess.DEVNULL, text=True)


def compare_verdicts(run, shown_by, done_parts):
    """What the comparison's parts said of each claim's folder: ("same bytes",
    None) for the program's own bytes, ("the same", None) when no run tells
    them apart, ("differs", what differed), ("does not settle", where its
    runs did not) or ("not shown", what kept the comparison from being
    whole: a kind of streams this machine cannot set up, a runner that
    failed). done_parts: (program, the part's finished run)."""
    verdicts = {folder: ("the same", None) for folders in run.values() for folder in folders}
    problems = {program: [] for program in run}
    for program, done in done_parts:
        # Each report begins at the start of a line; its details are indented.
        blocks = [b.rstrip() for b in re.split(r"^(?=\S)", done.stdout, flags=re.M) if b.strip()]
        for block in blocks:
            folder = next((f for f in run[program] if block.startswith(f"{f}: ")), None)
            if folder is None:
                if not re.match(rf"{re.escape(program)}: \d+ runs$", block):
                    problems[program].append(block)
                continue
            said = block[len(folder) + 2:]
            if said.startswith("differs") and verdicts[folder][0] != "differs":
                verdicts[folder] = ("differs", said)
            elif said.startswith("does not settle") and verdicts[folder][0] == "the same":
                verdicts[folder] = ("does not settle", said)
        if done.returncode not in (0, 1) and not problems[program]:
            problems[program].append(f"the runner exited with status {done.returncode}")
    for program, folders in run.items():
        for folder in folders:
            if verdicts[folder][0] == "the same" and problems[program]:
                verdicts[folder] = ("not shown", "; ".join(sorted(set(problems[program]))))
    return {folder: ("same bytes", None) if by is None else verdicts[by]
            for folder, by in shown_by.items()}


def built_as_released(args, programs, sources, pool):
    """Whether the unchanged programs, built as the pass builds its mutants,
    are the release programs byte for byte; otherwise every kill is in
    doubt."""
    unchanged = [{"program": p, "mutated": None} for p in programs]
    alike = True
    for p, (_, ended) in zip(programs, pool.map(
            lambda c: build_mutant(args, 0, c, sources, False), unchanged)):
        if ended:
            print(f"CONTROL FAILED {p}-unchanged: {ended['outcome']} {ended['detail']}")
            alike = False
    return alike


def start_comparison(args, claims, comparing_pool):
    """Starts the comparison of the claims (mutant, its programs folder) in
    comparing_pool; returns what compare_verdicts() needs of it."""
    shown_by, run = claims_by_build(args, claims)
    parts = 2 * args.workers
    comparing = [(program, comparing_pool.submit(compare_part, args, program, run[program], i,
                                                 parts))
                 for program in sorted(run, key=lambda p: -len(run[p])) for i in range(parts)]
    return run, shown_by, comparing


def groups_from(control, programs):
    """Each program's groups of tests (test_order()) from the unchanged
    programs' run of the suite, or None, having said why, when the unchanged
    programs fail it or no test starts one of them."""
    tests, trouble = control
    failed = [trouble] if trouble else [t["name"] for t in tests if t["failed"]]
    if failed:
        print(f"CONTROL FAILED the release programs: {', '.join(failed[:4])}")
        return None
    unstarted = [p for p in programs if not any(p in t["programs"] for t in tests)]
    for p in unstarted:
        print(f"NO TEST STARTS {p}: the runner's report names no test that started it; "
              f"every mutant of {p} would survive")
    return None if unstarted else {p: test_order(tests, p) for p in programs}


def line_of(m, result):
    """What the pass prints of a mutant the suite has judged, and whether it
    fails the pass; None for a claim the suite passes, which the comparison
    judges."""
    outcome = result["outcome"]
    if outcome == "does not compile":
        return f"NOT A MUTANT  {m['id']}  {m['what']}: does not compile: {result['detail']}", True
    if outcome == "killed" and m["equivalent"]:
        return (f"WRONGLY EQUIVALENT  {m['id']}  {m['what']}: killed by "
                f"{', '.join(result['detail'][:4])}"), True
    if outcome == "killed":
        return f"killed     {m['id']}  {m['what']}  by {', '.join(result['detail'][:3])}", False
    if m["equivalent"]:
        return None, False
    return f"SURVIVED   {m['id']}  {m['what']}", True


def claim_line(m, verdict, said):
    """What the pass prints of a claim, from the comparison's verdict, the
    tally it counts in, and whether it fails the pass."""
    if verdict in ("not shown", "does not settle"):
        return (f"NOT SHOWN  {m['id']}  {m['what']}: " +
                ("the comparison is not whole: " if verdict == "not shown" else "") + said,
                "not shown", True)
    if verdict == "differs":
        return (f"WRONGLY EQUIVALENT  {m['id']}  {m['what']}: a run tells it from the "
                f"program, {said}", "killed", True)
    return (f"equivalent {m['id']}  {m['what']}: " +
            ("builds to the program's own bytes" if verdict == "same bytes"
             else "no run tells it from the program") + f": {m['equivalent']}",
            "equivalent", False)


def run_pass(args, chosen, sources, pool, comparing_pool):
    """Builds and tests every chosen mutant in pool while comparing the claims
    in comparing_pool: the comparison is most of the pass's work, and the
    mutants' tests fill the time its runs wait. Prints what it finds and
    returns the pass's exit status."""
    programs = sorted({m["program"] for m in chosen})
    if not built_as_released(args, programs, sources, pool):
        return 1
    control = None if args.equivalent_only else pool.submit(run_tests, args, args.bin,
                                                            args.scratch)
    numbers = {id(m): 100 + i for i, m in enumerate(chosen)}
    claimed = [m for m in chosen if m["equivalent"]]
    builds = dict(zip(map(id, claimed), pool.map(
        lambda m: build_mutant(args, numbers[id(m)], m, sources, False), claimed)))
    comparison = start_comparison(args, [(m, os.path.join(builds[id(m)][0], "programs"))
                                         for m in claimed if builds[id(m)][1] is None],
                                  comparing_pool)
    groups = {p: [] for p in programs}
    sanitized = []
    if control is not None:
        groups = groups_from(control.result(), programs)
        if groups is None:
            return 1
        sanitized = [(p, pool.submit(sanitized_control, args, {"program": p, "mutated": None},
                                     sources, groups[p]))
                     for p in sorted({m["program"] for m in chosen if m["bounds"]})]

    # A claim that did not compile, or that --equivalent-only only builds, has
    # its outcome already.
    done = [(m, builds[id(m)][1] or {"outcome": "survived"}) for m in claimed
            if builds[id(m)][1] or args.equivalent_only]
    finished = {id(m) for m, _ in done}
    futures = {pool.submit(try_one, args, numbers[id(m)], m, sources, groups[m["program"]],
                           builds.get(id(m))): m
               for m in chosen if id(m) not in finished}
    status = 0
    lines = []
    tally = {"killed": 0, "survived": 0, "equivalent": 0, "not shown": 0, "does not compile": 0}
    claims = []  # (mutant, its programs folder): equivalent ones the suite did not kill
    for m, result in itertools.chain(done, ((futures[f], f.result()) for f in
                                            concurrent.futures.as_completed(futures))):
        line, fails = line_of(m, result)
        if line is None:
            claims.append((m, os.path.join(builds[id(m)][0], "programs")))
            continue
        status |= fails
        tally[result["outcome"]] += 1
        lines.append((m["number"], line))
        print(line, flush=True)
    for p, future in sanitized:
        result = future.result()
        if result["outcome"] != "survived":
            print(f"CONTROL FAILED {p}-unchanged-sanitized: {result['outcome']} "
                  f"{result['detail']}")
            status = 1
    # Each claim of equivalence is shown by a run: the mutant and the program
    # side by side on every input and kind of streams.
    run, shown_by, comparing = comparison
    verdicts = compare_verdicts(run, shown_by, [(p, f.result()) for p, f in comparing])
    for m, folder in sorted(claims, key=lambda claim: claim[0]["number"]):
        line, counted, fails = claim_line(m, *verdicts[folder])
        status |= fails
        tally[counted] += 1
        lines.append((m["number"], line))
        print(line, flush=True)
    print("\nIn order, all but the killed ones:")
    for _, line in sorted(lines):
        if not line.startswith("killed"):
            print(line)
    print(f"\n{len(chosen)} mutants: {tally['killed']} killed, {tally['survived']} survived, "
          f"{tally['equivalent']} equivalent (no run tells them from the program), "
          f"{tally['not shown']} claimed equivalent but not shown, "
          f"{tally['does not compile']} did not compile")
    return int(status)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(root, "build", "release"),
                        help="the build whose programs and test runner are used, and whose "
                        "compile and link commands build the mutants")
    parser.add_argument("--asan-build", dest="asan_build",
                        default=os.path.join(root, "build", "asan"),
                        help="the sanitized build whose commands build the bounds mutants a "
                        "second time; configuring it is enough (cmake --preset asan)")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="how many CPUs the pass keeps busy (default: as many as it may "
                        f"run on); it runs {WORKERS_A_JOB} parts of the comparison a job at a "
                        "time, and as many builds and test runs of mutants beside them, since "
                        "each waits on its programs much of the time")
    parser.add_argument("--program", default="",
                        help="only the mutants of this program")
    parser.add_argument("--only", default="", help="only mutants whose id or description match")
    parser.add_argument("--repeat", type=int, default=1,
                        help="run the suite up to N times per mutant; it survives if one run passes")
    parser.add_argument("--gtest-filter", dest="gtest_filter", default="",
                        help="run only these tests (the final pass runs them all)")
    parser.add_argument("--list", action="store_true",
                        help="list the mutants, where each lands and the lines it changes, and stop")
    parser.add_argument("--check", action="store_true",
                        help="check what --list shows (every program has mutants, each mutant "
                        "lands where it says), print only what is wrong, and stop")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folders")
    parser.add_argument("--equivalent-only", dest="equivalent_only", action="store_true",
                        help="only the mutants marked equivalent: build each and compare it "
                        "with the program on every input and kind of streams, without the "
                        "suite (what CI runs)")
    args = parser.parse_args()
    args.jobs = max(1, args.jobs)
    with open(os.path.join(args.build, "programs.txt")) as listed:
        PROGRAMS.extend(listed.read().split())
    args.bin = os.path.join(os.path.abspath(args.build), "bin")
    args.runner = os.path.join(os.path.abspath(args.build), "tests", "classicrypt_tests")
    args.table = os.path.join(here, "dialogues.txt")

    counters = {}
    for m in MUTANTS:
        counters[m["program"]] = counters.get(m["program"], 0) + 1
        m["id"] = f"{m['program']}-{counters[m['program']]:02d}"
        m["number"] = len(counters) * 1000 + counters[m["program"]]
    # A program without mutants is not checked by the pass at all: every bug
    # in it would go unseen, and the pass would still end with status 0.
    bad = False
    for program in PROGRAMS:
        if program not in counters:
            print(f"NO MUTANTS for {program}: the pass would test nothing of {program}/main.cpp; "
                  f"add its mutants to tests/mutate.py, a section of mutant(\"{program}\", ...) "
                  "as the other programs have (HACKING.md, \"Mutation pass\")")
            bad = True
    for program in sorted(set(counters) - set(PROGRAMS)):
        print(f"MUTANTS OF NO PROGRAM: tests/mutate.py has mutants of {program}, which "
              f"{os.path.join(args.build, 'programs.txt')} does not list: remove them")
        bad = True
    if bad:
        return 1
    if args.program and args.program not in PROGRAMS:
        print(f"--program={args.program}: not a program of the build ({', '.join(PROGRAMS)})")
        return 1
    chosen = [m for m in MUTANTS
              if (re.search(args.only, m["id"]) or re.search(args.only, m["what"]))
              and m["program"] == (args.program or m["program"])
              and (m["equivalent"] or not args.equivalent_only)]

    if not chosen:
        print("NO MUTANTS CHOSEN: no mutant" + (f" of {args.program}" if args.program else "") +
              (" marked equivalent" if args.equivalent_only else "") +
              f" matches --only={args.only!r}")
        return 1
    sources = {}
    for program in PROGRAMS:
        with open(os.path.join(root, program, "main.cpp")) as f:
            sources[program] = f.read()
    # Each mutant's edits must find their lines, change something, and lie
    # where the mutant says; checked before anything is built, and shown by
    # --list.
    views = {program: blocks_of(source) for program, source in sources.items()}
    table = os.path.relpath(os.path.abspath(__file__))
    for m in chosen:
        source = sources[m["program"]]
        mark = "  [equivalent]" if m["equivalent"] else ""
        if args.list:
            print(f"{m['id']}  {m['what']}{mark}")
        pieces, problem = place(m, source, views[m["program"]])
        if pieces is not None:
            m["mutated"] = mutated(source, pieces)
            if m["mutated"] == source:
                problem = "it changes nothing"
        if problem:
            print(f"{table}:{m['line']}: NOT PLACED {m['id']}  {m['what']}: {problem}")
            bad = True
            continue
        chain = changed_landing(source, views[m["program"]], pieces)
        if not lands_where_it_says(m["where"], chain):
            print(f"{table}:{m['line']}: LANDS ELSEWHERE {m['id']}  {m['what']}: must be "
                  f"in {m['where']}, lands in {' | '.join(chain)}")
            for line in changed_lines(m, source, pieces):
                print(f"    {line}")
            bad = True
        elif args.list:
            print(f"    in {' | '.join(chain)}")
            for line in changed_lines(m, source, pieces):
                print(f"    {line}")
    if bad or args.list or args.check:
        if args.check and not bad:
            print(f"{len(chosen)} mutants of {', '.join(PROGRAMS)}: each program has mutants, "
                  "each mutant lands where it says")
        return 1 if bad else 0

    args.commands = {p: build_commands(args.build, root, p) for p in PROGRAMS}
    if any(m["bounds"] for m in chosen):
        args.asan_commands = {p: build_commands(args.asan_build, root, p) for p in PROGRAMS}
    os.makedirs(os.path.join(args.build, "mutants"), exist_ok=True)
    args.scratch = tempfile.mkdtemp(prefix="pass-", dir=os.path.join(args.build, "mutants"))
    args.workers = WORKERS_A_JOB * args.jobs
    pools = [concurrent.futures.ThreadPoolExecutor(max_workers=args.workers) for _ in range(2)]

    try:
        return run_pass(args, chosen, sources, *pools)
    finally:
        for pool in pools:
            pool.shutdown(cancel_futures=True)
        if not args.keep:
            shutil.rmtree(args.scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
