#!/usr/bin/env python3
"""Mutation pass over the programs.

Each mutant below is one realistic single-point bug: a piece of a program's
source (which must occur exactly once in it), what it is replaced with, and
where in the program the change must land. For every mutant the program is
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

Before anything is built, each mutant's change is located in the source: the
function it is in and the blocks around it inside that function (a scan of
braces outside comments and literals), and the pass stops when that is not
where the mutant's `where` says. `--list` prints, for every mutant, where it
lands and the lines it changes, and builds nothing; --check checks the same
and prints only what is wrong (ctest runs it). A program of the build that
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
(its text does not occur exactly once, or it does not compile), when it
lands elsewhere
than its `where` says, when no test of the suite starts a program, or when
the unchanged program, built the same way, fails the suite or, built with
the release build's commands, is not byte
for byte the release build's program (a build that is not up to date, or
commands the pass did not follow).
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


def mutant(program, find, replace, what, where, equivalent=None, bounds=False):
    """where: where the change must lie, as the pass finds it in the source (see
    landing()): the function, then, separated by " | ", pieces of the headers
    of blocks around the change inside it, outer ones first, e.g.
    "readCipher | if (first == 'y')". A mutant that lands elsewhere is
    rejected before anything is built.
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
        {"program": program, "find": find, "replace": replace, "what": what, "where": where,
         "equivalent": equivalent, "bounds": bounds, "line": sys._getframe(1).f_lineno})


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
mutant(R, "manually?('yes' or 'no')\\n> \"", "manually?('yes' or 'no')\\n>\"",
       "mode prompt loses its final blank",
       where="readCipher")
mutant(R, "    if (!flushed()) {\n        return WRITE_FAILED;\n    }\n    // One whole line",
       "    // One whole line", "mode prompt not flushed before the answer is read",
       where="readCipher")
mutant(R, "    if (!flushed()) {\n        return WRITE_FAILED;\n    }\n    // One whole line",
       "    std::fflush(stdout);\n    // One whole line",
       "mode prompt: a failed flush not noticed, the answer is read",
       where="readCipher | if (!flushed())")
mutant(R, "    const int first = nextByte(input);",
       "    int first = nextByte(input);\n"
       "    while (first == ' ' || first == '\\t') {\n        first = nextByte(input);\n    }",
       "mode answer: leading blanks skipped before its first character",
       where="readCipher")
mutant(R, "    const int first = nextByte(input);",
       "    int first = nextByte(input);\n"
       "    while (first != EOF && std::isspace(first) != 0) {\n        first = nextByte(input);\n"
       "    }",
       "mode answer: leading white space, newlines included, skipped (scanf \" %c\")",
       where="readCipher")
mutant(R, "for (int c = first; c != EOF && c != '\\n';)",
       "for (int c = first; c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0;)",
       "mode answer read as a word: stops at the first blank, not at the line end",
       where="readCipher | for (int c = first; c != EOF && c != '\\n';)")
mutant(R, "for (int c = first; c != EOF && c != '\\n';)",
       "for (int c = first; c != EOF && c != '\\n' && c != ' ';)",
       "mode answer stops at a space",
       where="readCipher | for (int c = first; c != EOF && c != '\\n';)")
mutant(R, "for (int c = first; c != EOF && c != '\\n';)",
       "for (int c = first; c != EOF;)",
       "mode answer: read to the end of input, not of the line",
       where="readCipher | for (int c = first; c != EOF && c != '\\n';)")
mutant(R, "for (int c = first; c != EOF && c != '\\n';)",
       "for (int c = nextByte(input); c != EOF && c != '\\n';)",
       "mode answer: the line's rest read from the byte after the first, even after a newline",
       where="readCipher | for (int c = first; c != EOF && c != '\\n';)")
mutant(R, "    for (int c = first; c != EOF && c != '\\n';) {\n        c = nextByte(input);\n    }\n",
       "",
       "mode answer: only its first byte read, the rest of the line left",
       where="readCipher")
mutant(R, "    for (int c = first; c != EOF && c != '\\n';) {\n        c = nextByte(input);\n    }\n",
       "    for (int c = first; c != EOF && c != '\\n';) {\n        c = nextByte(input);\n    }\n"
       "    nextByte(input);\n",
       "mode answer: one byte read past the end of its line",
       where="readCipher")
mutant(R, "    for (int c = first; c != EOF && c != '\\n';) {\n        c = nextByte(input);\n    }\n",
       "    for (int c = first, n = 1; c != EOF && c != '\\n' && n < 4; ++n) {\n"
       "        c = nextByte(input);\n    }\n",
       "mode answer read into a short fixed buffer: at most 4 bytes of its line",
       where="readCipher | for (int c = first; c != EOF && c != '\\n';)")
mutant(R, "    for (int c = first; c != EOF && c != '\\n';) {\n        c = nextByte(input);\n    }\n",
       "    for (int c = first; c != EOF && c != '\\n' && c != '\\r';) {\n"
       "        c = nextByte(input);\n    }\n",
       "mode answer ends at a CR, the LF after it left for the values",
       where="readCipher | for (int c = first; c != EOF && c != '\\n';)")
mutant(R, "    const int first = nextByte(input);\n"
       "    for (int c = first; c != EOF && c != '\\n';) {\n        c = nextByte(input);\n    }",
       "    int first = nextByte(input);\n"
       "    for (int c = first; c != EOF && c != '\\n';) {\n        c = nextByte(input);\n"
       "        if (c != EOF && c != '\\n') {\n            first = c;\n        }\n    }",
       "mode answer: its last character counts, not its first",
       where="readCipher")
mutant(R, "if (first == 'y') {", "if (first == 'Y') {", "mode: only an upper-case Y types",
       where="readCipher | if (first == 'y')")
mutant(R, "if (first == 'y') {", "if (first == 'y' || first == 'Y') {",
       "mode: an upper-case Y types too",
       where="readCipher | if (first == 'y')")
mutant(R, "if (first == 'y') {", "if (std::tolower(first) == 'y') {",
       "mode: the answer's case is ignored",
       where="readCipher | if (first == 'y')")
mutant(R, "if (first == 'y') {", "if (first != 'n') {", "mode: everything but n types",
       where="readCipher | if (first == 'y')")
mutant(R, "if (first == 'y') {", "if (first != EOF && first != '\\n' && first != 'n') {",
       "mode: every non-empty answer but n types",
       where="readCipher | if (first == 'y')")
mutant(R, "    if (inputFailed(input) || !answerGivenBack) {",
       "    if (!answerGivenBack) {",
       "mode answer: a failed read is not noticed",
       where="readCipher | if (inputFailed(input) || !answerGivenBack)")
mutant(R, "    if (inputFailed(input) || !answerGivenBack) {\n        reportReadError(input.reason);",
       "    if (inputFailed(input) || !answerGivenBack) {\n        reportReadError(0);",
       "mode answer: the failed read's errno is not kept",
       where="readCipher | if (inputFailed(input) || !answerGivenBack)")
mutant(R, "    if (inputFailed(input) || !answerGivenBack) {",
       "    if (std::feof(stdin) == 0 || !answerGivenBack) {",
       "mode answer: every answer that does not end the input is taken for a failed read",
       where="readCipher | if (inputFailed(input) || !answerGivenBack)")
mutant(R, "    say(\"\\n\");\n\n    if (first == 'y')", "\n    if (first == 'y')",
       "no newline after the mode answer",
       where="readCipher")

# Typed entry of the 31 values.
mutant(R, "for (int i = 0; i < count;) {\n            say",
       "for (int i = 0; i <= count;) {\n            say", "typed entry asks for 32 values",
       where="readCipher | if (first == 'y') | for (int i = 0; i < count;)")
mutant(R, "for (int i = 0; i < count;) {\n            say",
       "for (int i = 0; i < count - 1;) {\n            say",
       "typed entry asks for 30 values",
       where="readCipher | if (first == 'y') | for (int i = 0; i < count;)")
mutant(R, "for (int i = 0; i < count;) {\n            say",
       "for (int i = 1; i < count;) {\n            say", "typed entry starts at element 1",
       where="readCipher | if (first == 'y') | for (int i = 0; i < count;)")
mutant(R, "readBit(input, &cipherBits[i]);", "readBit(input, &cipherBits[i + 1]);",
       "typed value stored one element on, the last past the array",
       where="readCipher | if (first == 'y') | for (int i = 0; i < count;)", bounds=True)
mutant(R, "        }\n        return FILLED;\n    }\n\n    // Seeded",
       "        }\n        nextByte(input);\n        return FILLED;\n    }\n\n    // Seeded",
       "one byte read after the 31st value: where the last value ends the file, one more read",
       where="readCipher | if (first == 'y')")
mutant(R, "say(\"cipher[%d] = \", i);", "say(\"cipher[%d] = \", i + 1);",
       "value prompts counted from 1",
       where="readCipher | if (first == 'y') | for (int i = 0; i < count;)")
mutant(R, "say(\"cipher[%d] = \", i);", "say(\"cipher[%d]= \", i);",
       "value prompt loses a blank",
       where="readCipher | if (first == 'y') | for (int i = 0; i < count;)")
mutant(R, "            if (!flushed()) {\n                return WRITE_FAILED;\n            }\n"
       "            const ReadResult",
       "            const ReadResult", "value prompt not flushed before the read",
       where="readCipher | if (first == 'y') | for (int i = 0; i < count;)")
mutant(R, "            if (!flushed()) {\n                return WRITE_FAILED;\n            }\n"
       "            const ReadResult",
       "            std::fflush(stdout);\n            const ReadResult",
       "value prompt: a failed flush not noticed, the value is read",
       where="readCipher | if (first == 'y') | for (int i = 0; i < count;) | if (!flushed())")
mutant(R, "            if (result == READ_FAILED || !givenBack) {\n                reportReadError(input.reason);",
       "            if (result == READ_FAILED || !givenBack) {\n                reportReadError(0);",
       "typed value: the failed read's errno is not kept",
       where="readCipher | if (first == 'y') | if (result == READ_FAILED || !givenBack)")
mutant(R, "            if (result == READ_FAILED || !givenBack) {", "            if (!givenBack) {",
       "typed value: a failed read is taken for a value",
       where="readCipher | if (first == 'y') | if (result == READ_FAILED || !givenBack)")
mutant(R, "            if (result == READ_FAILED || !givenBack) {\n                reportReadError(input.reason);\n"
       "                return STOPPED;\n            }\n",
       "", "typed value: a failed read is taken for the end of input",
       where="readCipher | if (first == 'y') | for (int i = 0; i < count;)")
mutant(R, "                say(\"\\n\");\n                std::fprintf(stderr, \"randtest: end",
       "                std::fprintf(stderr, \"randtest: end",
       "end of input: the dialogue line is not ended",
       where="readCipher | if (first == 'y') | if (result == READ_END)")
mutant(R, "values\\n\", i, count);", "values\\n\", i + 1, count);",
       "end of input: counts the element asked for as entered",
       where="readCipher | if (first == 'y') | if (result == READ_END)")
mutant(R, "values\\n\", i, count);", "values\\n\", count, i);",
       "end of input: the two numbers swapped",
       where="readCipher | if (first == 'y') | if (result == READ_END)")
mutant(R, "values\\n\", i, count);", "values\", i, count);",
       "end of input: the message has no line end",
       where="readCipher | if (first == 'y') | if (result == READ_END)")
mutant(R, "\"randtest: end of input after %d of %d values\\n\"",
       "\"randtest: read error: %d of %d values\\n\"",
       "end of input reported as a read error",
       where="readCipher | if (first == 'y') | if (result == READ_END)")
mutant(R, "say(\">Warning : please enter only 0 or 1.\\n\");",
       "say(\">Warning : please enter only 0 or 1.\");",
       "warning without its line end",
       where="readCipher | if (first == 'y') | if (result == READ_REJECTED)")
mutant(R, "            } else {\n                ++i;\n            }",
       "            }\n            ++i;",
       "a rejected value still moves on to the next element",
       where="readCipher | if (first == 'y') | for (int i = 0; i < count;)")

# readBit: skipping white space, the token, the separator after it.
mutant(R, "    int c = nextByte(input);\n"
       "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = nextByte(input);\n    }\n",
       "    int c = nextByte(input);\n",
       "value: leading white space not skipped",
       where="readBit")
mutant(R, "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = nextByte(input);\n    }\n    if (c == EOF) {",
       "    while (c == ' ' || c == '\\n') {\n"
       "        c = nextByte(input);\n    }\n    if (c == EOF) {",
       "value: only blanks and newlines skipped before it",
       where="readBit | while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0)")
mutant(R, "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = nextByte(input);\n    }\n    if (c == EOF) {",
       "    if (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = nextByte(input);\n    }\n    if (c == EOF) {",
       "value: at most one white-space byte skipped before it",
       where="readBit | while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0)")
mutant(R, "        return inputFailed(input) ? READ_FAILED : READ_END;",
       "        return READ_FAILED;", "value: end of input taken for a failed read",
       where="readBit | if (c == EOF)")
mutant(R, "        return inputFailed(input) ? READ_FAILED : READ_END;",
       "        return READ_END;", "value: a failed read before a token taken for the end",
       where="readBit | if (c == EOF)")
mutant(R, "    if (c == '+' || c == '-') {", "    if (c == '-') {", "value: a plus sign not taken",
       where="readBit | if (c == '+' || c == '-')")
mutant(R, "        negative = c == '-';", "        negative = true;", "value: every sign negative",
       where="readBit | if (c == '+' || c == '-')")
mutant(R, "        negative = c == '-';\n        c = nextByte(input);",
       "        negative = c == '-';", "value: the sign is kept as part of the digits",
       where="readBit | if (c == '+' || c == '-')")
mutant(R, "        if (c >= '0' && c <= '9') {", "        if (c > '0' && c <= '9') {",
       "value: 0 is no digit",
       where="readBit | if (c >= '0' && c <= '9')")
mutant(R, "        if (c >= '0' && c <= '9') {", "        if (c >= '/' && c <= '9') {",
       "value: '/' counts as the digit -1",
       where="readBit | if (c >= '0' && c <= '9')")
mutant(R, "        if (c >= '0' && c <= '9') {", "        if (c >= '0' && c < '9') {",
       "value: 9 is no digit",
       where="readBit | if (c >= '0' && c <= '9')",
       equivalent="a token with a 9 in it has a value of 9 or more, or is no decimal number, and is "
       "rejected with the same warning either way." + SAME_IO)
mutant(R, "        if (c >= '0' && c <= '9') {", "        if (c >= '0' && c <= ':') {",
       "value: ':' counts as the digit 10",
       where="readBit | if (c >= '0' && c <= '9')",
       equivalent="a ':' makes the value 10 or more, which is rejected with the same warning as a token "
       "that is no number." + SAME_IO)
mutant(R, "            anyDigit = true;\n", "", "value: digits not noted",
       where="readBit | if (c >= '0' && c <= '9')")
mutant(R, "            if (value > 1) {\n                value = 2;",
       "            if (value > 2) {\n                value = 2;",
       "value: saturates above 2 instead of above 1",
       where="readBit | if (value > 1)",
       equivalent="the value still saturates (at most 2 * 10 + 9 before the cap), and 2 is rejected like "
       "any value above 1." + SAME_IO)
mutant(R, "            if (value > 1) {\n                value = 2;",
       "            if (value >= 1) {\n                value = 2;",
       "value: saturates at 1, so 1 is rejected",
       where="readBit | if (value > 1)")
mutant(R, "            if (value > 1) {\n                value = 2;",
       "            if (value > 1) {\n                value = 1;",
       "value: saturates at 1, so 2 and above pass as 1",
       where="readBit | if (value > 1)")
mutant(R, "            if (value > 1) {\n                value = 2;\n            }\n", "",
       "value: no saturation, a long number overflows",
       where="readBit | if (c >= '0' && c <= '9')")
mutant(R, "            wellFormed = false;\n", "", "value: non-digits in a token ignored",
       where="readBit | else")
mutant(R, "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0) {\n"
       "        if (c >= '0'",
       "    while (c != EOF && c != ' ' && c != '\\n') {\n        if (c >= '0'",
       "value: a token ends only at a blank or a newline",
       where="readBit | while (c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0)")
mutant(R, "        putBack(input, c); // the separator", "        // the separator",
       "value: the separator after a token is consumed, not put back",
       where="readBit | if (c != EOF)")
mutant(R, "        putBack(input, c); // the separator",
       "        nextByte(input); // the separator",
       "value: one byte after the separator read and dropped",
       where="readBit | if (c != EOF)")
mutant(R, "    } else if (inputFailed(input)) {\n        return READ_FAILED;\n    }\n"
       "    if (!wellFormed",
       "    }\n    if (!wellFormed",
       "value: a read that fails in the middle of a token is not noticed",
       where="readBit")
mutant(R, "if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {",
       "if (!anyDigit || value > 1 || (negative && value != 0)) {",
       "value: tokens with non-digits accepted",
       where="readBit | if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0))")
mutant(R, "if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {",
       "if (!wellFormed || value > 1 || (negative && value != 0)) {",
       "value: a token without digits accepted as 0",
       where="readBit | if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0))")
mutant(R, "if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {",
       "if (!wellFormed || !anyDigit || value > 2 || (negative && value != 0)) {",
       "value: 2 accepted",
       where="readBit | if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0))")
mutant(R, "if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {",
       "if (!wellFormed || !anyDigit || value > 1) {",
       "value: -1 accepted",
       where="readBit | if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0))")
mutant(R, "if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {",
       "if (!wellFormed || !anyDigit || value > 1 || negative) {",
       "value: -0 rejected",
       where="readBit | if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0))")

# Random entry: seed, reduction, which bits are printed and which judged.
mutant(R, "static_cast<std::uint32_t>(std::time(nullptr)));",
       "static_cast<std::uint32_t>(std::time(nullptr) + 1));",
       "random: seeded with the time plus one second",
       where="readCipher")
mutant(R, "static_cast<std::uint32_t>(std::time(nullptr)));",
       "static_cast<std::uint32_t>(std::time(nullptr) / 2));",
       "random: the same draw for two seconds",
       where="readCipher")
mutant(R, "    std::mt19937 generator( // NOLINT(cert-msc32-c,cert-msc51-cpp)\n"
       "        static_cast<std::uint32_t>(std::time(nullptr)));",
       "    std::mt19937 generator; // NOLINT(cert-msc32-c,cert-msc51-cpp)",
       "random: never seeded, the same draw every run",
       where="readCipher")
mutant(R, "    std::mt19937 generator( // NOLINT(cert-msc32-c,cert-msc51-cpp)\n"
       "        static_cast<std::uint32_t>(std::time(nullptr)));\n"
       "    for (int i = 0; i < count; ++i) {\n",
       "    for (int i = 0; i < count; ++i) {\n"
       "        std::mt19937 generator( // NOLINT(cert-msc32-c,cert-msc51-cpp)\n"
       "            static_cast<std::uint32_t>(std::time(nullptr)));\n",
       "random: seeded anew for every bit, so all 31 are equal",
       where="readCipher")
mutant(R, "cipherBits[i] = static_cast<int>(generator() % 2U);",
       "cipherBits[i] = static_cast<int>(generator() % 3U);", "random: values 0 to 2",
       where="readCipher | for (int i = 0; i < count; ++i)")
mutant(R, "cipherBits[i] = static_cast<int>(generator() % 2U);",
       "cipherBits[i] = static_cast<int>((generator() >> 1) % 2U);",
       "random: the second-lowest bit of each draw",
       where="readCipher | for (int i = 0; i < count; ++i)")
mutant(R, "cipherBits[i] = static_cast<int>(generator() % 2U);",
       "cipherBits[i] = static_cast<int>(generator() % 2U == 0U);",
       "random: each drawn bit inverted",
       where="readCipher | for (int i = 0; i < count; ++i)")
mutant(R, "say(\"cipher[%d] = %d\\n\", i, cipherBits[i]);",
       "say(\"cipher[%d] = %d\\n\", i, 1 - cipherBits[i]);",
       "random: prints the inverse of the judged bits",
       where="readCipher | for (int i = 0; i < count; ++i)")
mutant(R, "say(\"cipher[%d] = %d\\n\", i, cipherBits[i]);",
       "say(\"cipher[%d] = %d\\n\", i + 1, cipherBits[i]);",
       "random: lines counted from 1",
       where="readCipher | for (int i = 0; i < count; ++i)")
mutant(R, "        say(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n    return FILLED;",
       "        say(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n"
       "    const int first0 = cipherBits[0];\n    cipherBits[0] = cipherBits[1];\n"
       "    cipherBits[1] = first0;\n    return FILLED;",
       "random: judges the printed bits with the first two swapped",
       where="readCipher")
mutant(R, "        say(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n    return FILLED;",
       "        say(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n"
       "    cipherBits[count - 1] = cipherBits[count - 2];\n    return FILLED;",
       "random: judges the printed bits with the last one a copy of the one before",
       where="readCipher")
mutant(R, "        say(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n    return FILLED;",
       "        say(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n"
       "    for (int i = 0; i < count / 2; ++i) {\n        const int kept = cipherBits[i];\n"
       "        cipherBits[i] = cipherBits[count - 1 - i];\n"
       "        cipherBits[count - 1 - i] = kept;\n    }\n    return FILLED;",
       "random: judges the printed bits in reverse order",
       where="readCipher",
       equivalent="both tests see only the numbers of zeros and ones, the number of runs and how many "
       "runs there are of each length, and reversing a sequence changes none of them." + SAME_IO)
mutant(R, "        say(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n    return FILLED;",
       "        say(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n"
       "    cipherBits[0] = cipherBits[0] == 0 ? 1 : 0;\n    return FILLED;",
       "random: judges the printed bits with the first one inverted",
       where="readCipher")
# At a terminal, or with stdin left open, this read waits for a key.
mutant(R, "    return FILLED;\n}\n\n// Balance test",
       "    nextByte(input);\n    return FILLED;\n}\n\n// Balance test",
       "random: one byte read after the draw, which waits for a key at a terminal",
       where="readCipher")
mutant(R, "    for (int i = 0; i < count; ++i) {\n        cipherBits[i] = static_cast<int>",
       "    for (int i = 0; i < count - 1; ++i) {\n        cipherBits[i] = static_cast<int>",
       "random: draws 30 bits",
       where="readCipher | for (int i = 0; i < count; ++i)")
mutant(R, "    for (int i = 0; i < count; ++i) {\n        cipherBits[i] = static_cast<int>",
       "    for (int i = 1; i < count; ++i) {\n        cipherBits[i] = static_cast<int>",
       "random: element 0 not drawn",
       where="readCipher | for (int i = 0; i < count; ++i)")

# Run Test 1.
mutant(R, "        if (cipherBits[i] == 0) {\n            ++zeros;",
       "        if (cipherBits[i] != 1) {\n            ++zeros;",
       "balance: counts what is not 1 as a zero",
       where="runTest1 | if (cipherBits[i] == 0)",
       equivalent="only 0 and 1 are ever stored." + SAME_IO)
mutant(R, "    for (int i = 0; i < count; ++i) {\n        if (cipherBits[i] == 0) {",
       "    for (int i = 0; i < count - 1; ++i) {\n        if (cipherBits[i] == 0) {",
       "balance: the last element not counted",
       where="runTest1 | for (int i = 0; i < count; ++i)")
mutant(R, "    for (int i = 0; i < count; ++i) {\n        if (cipherBits[i] == 0) {",
       "    for (int i = 1; i < count; ++i) {\n        if (cipherBits[i] == 0) {",
       "balance: the first element not counted",
       where="runTest1 | for (int i = 0; i < count; ++i)")
mutant(R, "            ++zeros;\n        } else {\n            ++ones;",
       "            ++ones;\n        } else {\n            ++zeros;", "balance: counts swapped",
       where="runTest1 | for (int i = 0; i < count; ++i)")
mutant(R, "say(\"\\nNumber of 0s : %d\", zeros);",
       "say(\"\\nNumber of 0s : %d\", ones);", "balance: prints the ones as zeros",
       where="runTest1")
mutant(R, "zeros - ones >= -1 &&", "zeros - ones >= -2 &&", "balance: lower bound -2",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)",
       equivalent="with 31 elements zeros - ones is odd, so it is never -2." + SAME_IO)
mutant(R, "zeros - ones >= -1 &&", "zeros - ones >= 0 &&", "balance: lower bound 0",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "zeros - ones >= -1 &&", "zeros - ones > -1 &&", "balance: lower bound > -1",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "zeros - ones >= -1 &&", "zeros - ones >= -3 &&", "balance: lower bound -3",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "zeros - ones >= -1 &&", "zeros - ones > -3 &&", "balance: lower bound > -3",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)",
       equivalent="zeros - ones is odd, so > -3 is >= -1." + SAME_IO)
mutant(R, "&& zeros - ones <= 1)", "&& zeros - ones <= 2)", "balance: upper bound 2",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)",
       equivalent="with 31 elements zeros - ones is odd, so it is never 2." + SAME_IO)
mutant(R, "&& zeros - ones <= 1)", "&& zeros - ones <= 0)", "balance: upper bound 0",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "&& zeros - ones <= 1)", "&& zeros - ones < 1)", "balance: upper bound < 1",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "&& zeros - ones <= 1)", "&& zeros - ones <= 3)", "balance: upper bound 3",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "&& zeros - ones <= 1)", "&& zeros - ones < 3)", "balance: upper bound < 3",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)",
       equivalent="zeros - ones is odd, so < 3 is <= 1." + SAME_IO)
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (zeros - ones >= -1 || zeros - ones <= 1) {", "balance: either bound is enough",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (ones - zeros >= -1 && zeros - ones <= 3) {",
       "balance: one bound on the wrong difference, the other widened",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (zeros - ones <= 1) {", "balance: only the upper bound",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (zeros - ones >= -1) {", "balance: only the lower bound",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (zeros - ones >= -1 && zeros - ones <= 1 && zeros != 15) {",
       "balance: 15 zeros and 16 ones fail",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (zeros - ones >= -1 && zeros - ones <= 1 && zeros != 16) {",
       "balance: 16 zeros and 15 ones fail",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)")
mutant(R, "        say(\"\\n>Run Test 1 is successful.\");\n        return 1;",
       "        say(\"\\n>Run Test 1 is successful.\");\n        return 0;",
       "balance: returns 0 on a pass",
       where="runTest1 | if (zeros - ones >= -1 && zeros - ones <= 1)",
       equivalent="main does not use Run Test 1's result; the verdict follows Run Test 2." + SAME_IO)

# runEnd and Run Test 2.
mutant(R, "    const int other = cipherBits[start] == 0 ? 1 : 0;",
       "    const int other = cipherBits[start] != 0 ? 1 : 0;", "runs: a run ends at its own value",
       where="runEnd")
mutant(R, "    const int other = cipherBits[start] == 0 ? 1 : 0;",
       "    const int other = cipherBits[start] == 1 ? 0 : 1;",
       "runs: tests for 1 rather than 0",
       where="runEnd",
       equivalent="only 0 and 1 are ever stored." + SAME_IO)
mutant(R, "    int end = start + 1;", "    int end = start;", "runs: the walk starts at the run's start",
       where="runEnd",
       equivalent="element start is never `other`, so the first test advances to start + 1." + SAME_IO)
mutant(R, "    int end = start + 1;", "    int end = start + 2;", "runs: the walk skips a byte",
       where="runEnd")
mutant(R, "    while (end < count && cipherBits[end] != other) {",
       "    while (end < count - 1 && cipherBits[end] != other) {",
       "runs: the last element never extends a run",
       where="runEnd | while (end < count && cipherBits[end] != other)")
mutant(R, "    while (end < count && cipherBits[end] != other) {",
       "    while (end <= count && cipherBits[end] != other) {",
       "runs: the walk may look one past the end",
       where="runEnd | while (end < count && cipherBits[end] != other)", bounds=True)
mutant(R, "    const int expectedRuns = (count + 1) / 2;", "    const int expectedRuns = count / 2;",
       "expected runs: 15",
       where="runTest2")
mutant(R, "    const int expectedRuns = (count + 1) / 2;",
       "    const int expectedRuns = (count + 2) / 2;", "expected runs: (N + 2) / 2",
       where="runTest2",
       equivalent="N is always 31, and 32 / 2 and 33 / 2 are both 16 in integer division." + SAME_IO)
mutant(R, "    const int expectedRuns = (count + 1) / 2;",
       "    const int expectedRuns = (count + 3) / 2;", "expected runs: (N + 3) / 2",
       where="runTest2")
mutant(R, "    for (int i = 0; i < count; i = runEnd(cipherBits, count, i)) {",
       "    for (int i = 0; i <= count; i = runEnd(cipherBits, count, i)) {",
       "runs: counted once past the end",
       where="runTest2 | for (int i = 0; i < count; i = runEnd(cipherBits, count, i))")
mutant(R, "    for (int i = 0; i < count; i = runEnd(cipherBits, count, i)) {",
       "    for (int i = 0; i < count - 1; i = runEnd(cipherBits, count, i)) {",
       "runs: a run that starts at the last element not counted",
       where="runTest2 | for (int i = 0; i < count; i = runEnd(cipherBits, count, i))")
mutant(R, "    for (int i = 0; i < count; i = runEnd(cipherBits, count, i)) {",
       "    for (int i = 1; i < count; i = runEnd(cipherBits, count, i)) {",
       "runs: the walk starts at element 1",
       where="runTest2 | for (int i = 0; i < count; i = runEnd(cipherBits, count, i))")
mutant(R, "    if (numberOfRuns != expectedRuns) {", "    if (numberOfRuns < expectedRuns) {",
       "stage 1: too many runs pass",
       where="runTest2 | if (numberOfRuns != expectedRuns)")
mutant(R, "    if (numberOfRuns != expectedRuns) {", "    if (numberOfRuns > expectedRuns) {",
       "stage 1: too few runs pass",
       where="runTest2 | if (numberOfRuns != expectedRuns)")
mutant(R, "    if (numberOfRuns != expectedRuns) {", "    if (numberOfRuns != expectedRuns + 1) {",
       "stage 1: 17 runs expected",
       where="runTest2 | if (numberOfRuns != expectedRuns)")
mutant(R, "    if (numberOfRuns != expectedRuns) {", "    if (numberOfRuns != expectedRuns - 1) {",
       "stage 1: 15 runs expected",
       where="runTest2 | if (numberOfRuns != expectedRuns)")
mutant(R, "    for (int i = 0; i < count;) {\n        const int end",
       "    for (int i = 0; i < count - 1;) {\n        const int end",
       "run lengths: a run that starts at the last element not counted",
       where="runTest2 | for (int i = 0; i < count;)")
mutant(R, "        ++runLengthCount[end - i];", "        ++runLengthCount[end - i - 1];",
       "run lengths: counted one too short",
       where="runTest2 | for (int i = 0; i < count;)")
mutant(R, "        ++runLengthCount[end - i];", "        ++runLengthCount[end - i + 1];",
       "run lengths: counted one too long",
       where="runTest2 | for (int i = 0; i < count;)")
mutant(R, "    for (int k = 1; k <= CIPHER_LENGTH; ++k) {", "    for (int k = 0; k <= CIPHER_LENGTH; ++k) {",
       "distribution: starts at length 0",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)")
mutant(R, "    for (int k = 1; k <= CIPHER_LENGTH; ++k) {", "    for (int k = 2; k <= CIPHER_LENGTH; ++k) {",
       "distribution: starts at length 2",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)")
mutant(R, "    for (int k = 1; k <= CIPHER_LENGTH; ++k) {", "    for (int k = 1; k < CIPHER_LENGTH; ++k) {",
       "distribution: stops before length 31",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)",
       equivalent="the loop never gets past k = 5: it returns at the first mismatch, and when k = 1 to 5 "
       "match the sum reaches 16 runs at k = 5." + SAME_IO)
mutant(R, "    for (int k = 1; k <= CIPHER_LENGTH; ++k) {", "    for (int k = 1; k <= 5; ++k) {",
       "distribution: stops after length 5",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)",
       equivalent="the loop never gets past k = 5 (see above)." + SAME_IO)
mutant(R, "    for (int k = 1; k <= CIPHER_LENGTH; ++k) {", "    for (int k = 1; k <= 4; ++k) {",
       "distribution: stops after length 4",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))", "std::ceil(count / std::pow(2.0, k + 1))",
       "expected count: N / 2^(k+1)",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)",
       equivalent="for k = 1 to 5, the only k the loop reaches, ceil(31 / 2^(k+1)) and ceil(32 / "
       "2^(k+1)) are both 8, 4, 2, 1, 1." + SAME_IO)
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))",
       "std::ceil((count + 2) / std::pow(2.0, k + 1))", "expected count: (N + 2) / 2^(k+1)",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))", "std::ceil((count + 1) / std::pow(2.0, k))",
       "expected count: (N + 1) / 2^k",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))",
       "std::ceil((count + 1) / std::pow(2.0, k + 2))", "expected count: (N + 1) / 2^(k+2)",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))", "std::floor((count + 1) / std::pow(2.0, k + 1))",
       "expected count: rounded down",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))", "std::round((count + 1) / std::pow(2.0, k + 1))",
       "expected count: rounded to nearest",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)",
       equivalent="for k = 1 to 5 the quotients are 8, 4, 2, 1 and 0.5, and round takes 0.5 away from "
       "zero to 1, as ceil does." + SAME_IO)
mutant(R, "const int pairs = expected == runLengthCount[k] ? 1 : 2;",
       "const int pairs = expected == runLengthCount[k] ? 1 : 1;",
       "distribution: a mismatch is printed once and still fails",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)", )
mutant(R, "const int pairs = expected == runLengthCount[k] ? 1 : 2;",
       "const int pairs = expected == runLengthCount[k] ? 1 : 3;",
       "distribution: a mismatch is printed three times",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)")
mutant(R, "const int pairs = expected == runLengthCount[k] ? 1 : 2;",
       "const int pairs = expected <= runLengthCount[k] ? 1 : 2;",
       "distribution: more runs than expected pass",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)")
mutant(R, "const int pairs = expected == runLengthCount[k] ? 1 : 2;",
       "const int pairs = expected >= runLengthCount[k] ? 1 : 2;",
       "distribution: fewer runs than expected pass",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)")
mutant(R, "        for (int p = 0; p < pairs; ++p) {", "        for (int p = 0; p <= pairs; ++p) {",
       "distribution: every pair printed once more",
       where="runTest2 | for (int p = 0; p < pairs; ++p)")
mutant(R, "        for (int p = 0; p < pairs; ++p) {", "        for (int p = 1; p < pairs; ++p) {",
       "distribution: every pair printed once less",
       where="runTest2 | for (int p = 0; p < pairs; ++p)")
mutant(R, "        if (pairs == 2) {", "        if (pairs > 2) {", "distribution: a mismatch never fails",
       where="runTest2 | if (pairs == 2)")
mutant(R, "        sum += expected;", "        sum += runLengthCount[k];",
       "distribution: sums the counts found",
       where="runTest2 | for (int k = 1; k <= CIPHER_LENGTH; ++k)",
       equivalent="the sum is reached only when the count found equals the expected one." + SAME_IO)
mutant(R, "        if (sum == numberOfRuns) {", "        if (sum >= numberOfRuns) {",
       "distribution: stops once the sum is reached or passed",
       where="runTest2 | if (sum == numberOfRuns)",
       equivalent="the sums are 8, 12, 14, 15, 16 and the runs 16: the sum meets 16 exactly." + SAME_IO)
mutant(R, "        if (sum == numberOfRuns) {", "        if (sum > numberOfRuns) {",
       "distribution: goes on past the sum",
       where="runTest2 | if (sum == numberOfRuns)")
mutant(R, "        if (sum == numberOfRuns) {", "        if (sum == numberOfRuns - 1) {",
       "distribution: stops one run short",
       where="runTest2 | if (sum == numberOfRuns)")
mutant(R, "    if (runTest2(cipherBits, CIPHER_LENGTH) == 1) {",
       "    if (runTest2(cipherBits, CIPHER_LENGTH) == 0) {", "verdict inverted",
       where="main | if (runTest2(cipherBits, CIPHER_LENGTH) == 1)")
mutant(R, "    if (runTest2(cipherBits, CIPHER_LENGTH) == 1) {",
       "    if (runTest1(cipherBits, CIPHER_LENGTH) == 1) {", "verdict follows Run Test 1",
       where="main | if (runTest2(cipherBits, CIPHER_LENGTH) == 1)")
mutant(R, "    runTest1(cipherBits, CIPHER_LENGTH);\n", "",
       "Run Test 1 not run",
       where="main")

# Errors and the end of the run.
mutant(R, "    say(\"\\n\");\n    std::fprintf(stderr, \"randtest: read error",
       "    std::fprintf(stderr, \"randtest: read error",
       "read error: the dialogue line is not ended",
       where="reportReadError")
mutant(R, "reason != 0 ? std::strerror(reason) : ", "", "read error: the reason not given",
       where="reportReadError")
mutant(R, "                reportReadError(input.reason);",
       "                reportReadError(errno);",
       "typed value: the reason is errno where the failure counts, which the flushes since a "
       "read-ahead failed have cleared",
       where="readCipher | if (first == 'y') | if (result == READ_FAILED || !givenBack)")
mutant(R, "\"randtest: read error: %s\\n\"", "\"randtest: read error: %s\"",
       "read error: the message has no line end",
       where="reportReadError")
mutant(R, "        return finishRun(1, entry == WRITE_FAILED);",
       "        return finishRun(0, entry == WRITE_FAILED);",
       "a run stopped by its input exits with 0",
       where="main | if (entry != FILLED)")
mutant(R, "        return finishRun(1, entry == WRITE_FAILED);", "        return finishRun(1);",
       "a failed write of a prompt is reported twice",
       where="main | if (entry != FILLED)")
mutant(R, "say(\"\\n\\nThe cipher is random. No rule.\\n\\n\");",
       "say(\"\\n\\nThe cipher is random. No rule.\\n\");",
       "verdict ends with one newline",
       where="main | if (runTest2(cipherBits, CIPHER_LENGTH) == 1)")

# ---------------------------------------------------------------- keyshift

K = "keyshift"

mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        if (std::isdigit",
       "    for (int i = 0; i < SIZE - 1; ++i) {\n        if (std::isdigit",
       "digit test: the last position not examined",
       where="ischaracter | for (int i = 0; i < SIZE; ++i)")
mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        if (std::isdigit",
       "    for (int i = 1; i < SIZE; ++i) {\n        if (std::isdigit",
       "digit test: the first position not examined",
       where="ischaracter | for (int i = 0; i < SIZE; ++i)")
mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        if (std::isdigit",
       "    for (int i = 0; i <= SIZE; ++i) {\n        if (std::isdigit",
       "digit test: one position past the entry examined",
       where="ischaracter | for (int i = 0; i < SIZE; ++i)", bounds=True)
mutant(K, "if (std::isdigit(static_cast<unsigned char>(string[i])) != 0) {",
       "if (std::isalnum(static_cast<unsigned char>(string[i])) != 0 && "
       "std::isalpha(static_cast<unsigned char>(string[i])) == 0) {",
       "digit test: alnum and not alpha (the same set in the C locale)",
       where="ischaracter | if (std::isdigit(static_cast<unsigned char>(string[i])) != 0)",
       equivalent="in the C locale, which the program never leaves, the alphanumerics that are not "
       "letters are exactly the ten digits." + SAME_IO)
mutant(K, "if (std::isdigit(static_cast<unsigned char>(string[i])) != 0) {",
       "if (string[i] >= '0' && string[i] < '9') {", "digit test: 9 is no digit",
       where="ischaracter | if (std::isdigit(static_cast<unsigned char>(string[i])) != 0)")
mutant(K, "if (std::isdigit(static_cast<unsigned char>(string[i])) != 0) {",
       "if (string[i] > '0' && string[i] <= '9') {", "digit test: 0 is no digit",
       where="ischaracter | if (std::isdigit(static_cast<unsigned char>(string[i])) != 0)")
mutant(K, "    std::memset(entry, 0, static_cast<std::size_t>(SIZE));\n", "",
       "entry: storage not cleared before a read",
       where="readEntry")
mutant(K, "    std::memset(entry, 0, static_cast<std::size_t>(SIZE));",
       "    std::memset(entry, 0, static_cast<std::size_t>(SIZE - 1));",
       "entry: the last position not cleared",
       where="readEntry")
mutant(K, "    int c = nextByte(input);\n"
       "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = nextByte(input);\n    }\n",
       "    int c = nextByte(input);\n", "entry: leading white space not skipped",
       where="readEntry")
mutant(K, "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = nextByte(input);\n    }\n    if (c == EOF) {",
       "    while (c == ' ' || c == '\\t' || c == '\\n') {\n"
       "        c = nextByte(input);\n    }\n    if (c == EOF) {",
       "entry: only blanks, tabs and newlines skipped before it",
       where="readEntry | while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0)")
mutant(K, "        return inputFailed(input) ? READ_FAILED : READ_END;",
       "        return READ_FAILED;", "entry: end of input taken for a failed read",
       where="readEntry | if (c == EOF)")
mutant(K, "        return inputFailed(input) ? READ_FAILED : READ_END;",
       "        return READ_END;", "entry: a failed read before a token taken for the end",
       where="readEntry | if (c == EOF)")
mutant(K, "    for (int kept = 0; c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0;",
       "    for (int kept = 0; c != EOF && c != ' ' && c != '\\n';",
       "entry: a token ends only at a blank or a newline",
       where="readEntry | for (int kept = 0;")
mutant(K, "    for (int kept = 0; c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0;",
       "    for (int kept = 0; c != EOF && c != '\\0' && std::isspace(static_cast<unsigned char>(c)) == 0;",
       "entry: a NUL ends the token",
       where="readEntry | for (int kept = 0;")
mutant(K, "        if (kept < SIZE) {", "        if (kept < SIZE - 1) {", "entry: keeps one character less",
       where="readEntry | if (kept < SIZE)")
mutant(K, "        if (kept < SIZE) {", "        if (kept <= SIZE) {",
       "entry: keeps one character more, past the storage",
       where="readEntry | if (kept < SIZE)", bounds=True)
mutant(K, "        putBack(input, c);\n", "        // the separator is dropped\n",
       "entry: the separator after a token is consumed, not put back",
       where="readEntry | if (c != EOF)")
mutant(K, "        putBack(input, c);\n", "        nextByte(input);\n",
       "entry: one byte after the separator read and dropped",
       where="readEntry | if (c != EOF)")
mutant(K, "    } else if (inputFailed(input)) {\n        return READ_FAILED;\n    }\n    return READ_OK;",
       "    }\n    return READ_OK;", "entry: a read that fails in the middle of a token is not noticed",
       where="readEntry")
mutant(K, "        say(prompt);\n        if (!flushed()) {\n"
       "            return WRITE_FAILED;\n        }\n",
       "        say(prompt);\n", "prompt not flushed before the read",
       where="askFor | while (done != 1)")
mutant(K, "        say(prompt);\n        if (!flushed()) {\n"
       "            return WRITE_FAILED;\n        }\n",
       "        say(prompt);\n        std::fflush(stdout);\n",
       "a prompt's failed flush not noticed: the entry is read",
       where="askFor | while (done != 1) | if (!flushed())")
mutant(K, "            const int reason = input.reason;", "            const int reason = 0;",
       "read error: the errno is not kept",
       where="askFor | if (result == READ_FAILED || !givenBack)")
mutant(K, "            say(\"\\n\");\n            std::fprintf(stderr, \"keyshift: read error",
       "            std::fprintf(stderr, \"keyshift: read error", "read error: the dialogue line is not ended",
       where="askFor | if (result == READ_FAILED || !givenBack)")
mutant(K, "            say(\"\\n\");\n            std::fprintf(stderr, \"keyshift: end",
       "            std::fprintf(stderr, \"keyshift: end", "end of input: the dialogue line is not ended",
       where="askFor | if (result == READ_END)")
mutant(K, "reason != 0 ? std::strerror(reason) : ", "", "read error: the reason not given",
       where="askFor | if (result == READ_FAILED || !givenBack)")
mutant(K, "\"keyshift: read error: %s\\n\"", "\"keyshift: read error: %s\"",
       "read error: the message has no line end",
       where="askFor | if (result == READ_FAILED || !givenBack)")
mutant(K, "\"keyshift: end of input before the %s was entered\\n\"",
       "\"keyshift: end of input before the %s was entered\"", "end of input: no line end",
       where="askFor | if (result == READ_END)")
mutant(K, "\"keyshift: end of input before the %s was entered\\n\"",
       "\"keyshift: read error: %s\\n\"", "end of input reported as a read error",
       where="askFor | if (result == READ_END)")
mutant(K, "        if (result == READ_END) {", "        if (false) {",
       "end of input taken for an entry",
       where="askFor | if (result == READ_END)")
mutant(K, "        done = ischaracter(entry, SIZE);", "        done = ischaracter(entry, SIZE - 1);",
       "digit test over one position less",
       where="askFor | while (done != 1)")
mutant(K, "        if (done == 0) {\n            say(\"Warning",
       "        if (done != 0) {\n            say(\"Warning", "warning for accepted entries",
       where="askFor | if (done == 0)")
mutant(K, "\"Warning : Please enter only character, not number!\\n\\n\"",
       "\"Warning : Please enter only character, not number!\\n\"", "warning without its blank line",
       where="askFor | if (done == 0)")
mutant(K, "            if (text[i] == alphabetUpperCase[j] || text[i] == alphabetLowerCase[j]) {",
       "            if (text[i] == alphabetUpperCase[j]) {", "numbering: lower case not numbered",
       where="toLetterNumbers | if (text[i] == alphabetUpperCase[j]")
mutant(K, "            if (text[i] == alphabetUpperCase[j] || text[i] == alphabetLowerCase[j]) {",
       "            if (text[i] == alphabetLowerCase[j]) {", "numbering: upper case not numbered",
       where="toLetterNumbers | if (text[i] == alphabetUpperCase[j]")
mutant(K, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {\n            if (text[i]",
       "        for (int j = 0; j < ALPHABET_LENGTH - 1; ++j) {\n            if (text[i]",
       "numbering: z not numbered",
       where="toLetterNumbers | for (int j = 0; j < ALPHABET_LENGTH; ++j)")
mutant(K, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {\n            if (text[i]",
       "        for (int j = 0; j <= ALPHABET_LENGTH; ++j) {\n            if (text[i]",
       "numbering: the alphabets' terminating zero matches a NUL (number 26)",
       where="toLetterNumbers | for (int j = 0; j < ALPHABET_LENGTH; ++j)")
mutant(K, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {\n            if (text[i]",
       "        for (int j = 1; j < ALPHABET_LENGTH; ++j) {\n            if (text[i]",
       "numbering: a not numbered",
       where="toLetterNumbers | for (int j = 0; j < ALPHABET_LENGTH; ++j)",
       equivalent="a is numbered 0, which every element holds before numbering." + SAME_IO)
mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        for (int j = 0;",
       "    for (int i = 0; i < SIZE - 1; ++i) {\n        for (int j = 0;",
       "numbering: the last position not numbered",
       where="toLetterNumbers | for (int i = 0; i < SIZE; ++i)")
mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        for (int j = 0;",
       "    for (int i = 0; i <= SIZE; ++i) {\n        for (int j = 0;",
       "numbering: one position past the entry numbered",
       where="toLetterNumbers | for (int i = 0; i < SIZE; ++i)", bounds=True)
mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        for (int j = 0;",
       "    for (int i = 0; i < SIZE && text[i] != '\\0'; ++i) {\n        for (int j = 0;",
       "numbering: stops at the first NUL",
       where="toLetterNumbers | for (int i = 0; i < SIZE; ++i)")
mutant(K, "                numbers[i] = j;", "                numbers[i] = j + 1;", "numbering: A is 1",
       where="toLetterNumbers | if (text[i] == alphabetUpperCase[j]")
mutant(K, "    for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i) {\n        std::printf(\"%d \", numbers[i % SIZE]);",
       "    for (int i = 0; i < PLAIN_LENGTH - 1 && std::ferror(stdout) == 0; ++i) {\n        std::printf(\"%d \", numbers[i % SIZE]);",
       "rows: nine numbers",
       where="printRow | for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i)")
mutant(K, "    for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i) {\n        std::printf(\"%d \", numbers[i % SIZE]);",
       "    for (int i = 0; i < PLAIN_LENGTH + 1 && std::ferror(stdout) == 0; ++i) {\n        std::printf(\"%d \", numbers[i % SIZE]);",
       "rows: eleven numbers",
       where="printRow | for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i)")
mutant(K, "std::printf(\"%d \", numbers[i % SIZE]);",
       "std::printf(\"%d \", numbers[(i + 1) % SIZE]);", "rows: each number from the next position",
       where="printRow | for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i)")
mutant(K, "            const int reason = input.reason;", "            const int reason = errno;",
       "read error: the reason is errno where the failure counts, which the flushes since a "
       "read-ahead failed have cleared",
       where="askFor | if (result == READ_FAILED || !givenBack)")
mutant(K, "std::printf(\"%d \", numbers[i % SIZE]);", "std::printf(\"%d\", numbers[i % SIZE]);",
       "rows: numbers without the blank after them",
       where="printRow | for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i)")
mutant(K, "std::printf(\"%d \", numbers[i % SIZE]);", "std::printf(\"%d \", numbers[i % KEY_LENGTH]);",
       "rows: every row repeats its first five numbers",
       where="printRow | for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i)")
mutant(K, "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "    for (int period = 1; period * KEY_LENGTH < PLAIN_LENGTH; ++period) {",
       "blocks: only the first enciphered",
       where="main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)")
mutant(K, "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH + 1; ++period) {",
       "blocks: bound one above the plain text",
       where="main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       equivalent="period 3 gives 15, above 11 as above 10: the same two blocks." + SAME_IO)
mutant(K, "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH + KEY_LENGTH; ++period) {",
       "blocks: a third block, past the arrays",
       where="main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)", bounds=True)
mutant(K, "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "    for (int period = 2; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "blocks: period starts at 2, so the first block is 0 to 9",
       where="main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       equivalent="each position's sum depends only on the position; the one block of positions 0 to 9 "
       "sets every position the two blocks set." + SAME_IO)
mutant(K, "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "    for (int period = 0; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "blocks: period starts at 0",
       where="main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)")
mutant(K, "    int startPoint = 0;", "    int startPoint = 1;", "blocks: position 0 not enciphered",
       where="main")
mutant(K, "        startPoint += KEY_LENGTH;", "        startPoint += KEY_LENGTH + 1;",
       "blocks: position 5 not enciphered",
       where="main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)")
mutant(K, "        startPoint += KEY_LENGTH;", "        startPoint += KEY_LENGTH - 1;",
       "blocks: position 4 enciphered twice",
       where="main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       equivalent="each position's sum depends only on the position; doing it twice writes the same "
       "number." + SAME_IO)
mutant(K, "        startPoint += KEY_LENGTH;\n", "",
       "blocks: the second block starts at 0 again",
       where="main | for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period)",
       equivalent="the second block does positions 0 to 9, writing the first block's numbers again: each "
       "position's sum depends only on the position." + SAME_IO)
mutant(K, "        for (int i = startPoint; i < period * KEY_LENGTH; ++i) {",
       "        for (int i = startPoint; i < period * KEY_LENGTH - 1; ++i) {",
       "blocks: the last position of each block not enciphered",
       where="main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)")
mutant(K, "        for (int i = startPoint; i < period * KEY_LENGTH; ++i) {",
       "        for (int i = startPoint; i <= period * KEY_LENGTH; ++i) {",
       "blocks: one position past each block, past the array at the end",
       where="main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)", bounds=True)
mutant(K, "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;",
       "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % (ALPHABET_LENGTH - 1);",
       "sum modulo 25",
       where="main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)")
mutant(K, "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;",
       "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % (ALPHABET_LENGTH + 1);",
       "sum modulo 27",
       where="main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)")
mutant(K, "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;",
       "(plainTextNumbers[i] + cipherNumbers[(i + 1) % KEY_LENGTH]) % ALPHABET_LENGTH;",
       "sum with the key shifted by one",
       where="main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)")
mutant(K, "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;",
       "(plainTextNumbers[i] - cipherNumbers[i % KEY_LENGTH] + ALPHABET_LENGTH) % ALPHABET_LENGTH;",
       "deciphers instead",
       where="main | for (int i = startPoint; i < period * KEY_LENGTH; ++i)")
mutant(K, "    for (int i = 0; i < PLAIN_LENGTH; ++i) {\n        cipherText[i]",
       "    for (int i = 0; i < PLAIN_LENGTH - 1; ++i) {\n        cipherText[i]",
       "cipher text: the last letter not set",
       where="main | for (int i = 0; i < PLAIN_LENGTH; ++i)")
mutant(K, "        cipherText[i] = alphabetUpperCase[cipherTextNumbers[i]];",
       "        cipherText[i] = alphabetLowerCase[cipherTextNumbers[i]];", "cipher text in lower case",
       where="main | for (int i = 0; i < PLAIN_LENGTH; ++i)")
mutant(K, "    std::fwrite(cipherText, 1, PLAIN_LENGTH, stdout);",
       "    std::fwrite(cipherText, 1, PLAIN_LENGTH - 1, stdout);", "cipher text: nine letters",
       where="main | if (std::ferror(stdout) == 0)")
mutant(K, "    say(\"\\n\\n\");\n    return finishRun(0);",
       "    say(\"\\n\");\n    return finishRun(0);", "report ends with one newline",
       where="main")
mutant(K, "    if (asked == ENTERED) {", "    if (asked != ENTERED) {",
       "a key is asked for only when the plain text failed",
       where="main | if (asked == ENTERED)")
mutant(K, "\"Please enter a string for ciphering as 5 bit without space : \", \"key\"",
       "\"Please enter a string for ciphering as 5 bit without space : \", \"plain text\"",
       "end of input at the key names the plain text",
       where="main | if (asked == ENTERED)")
mutant(K, "        return finishRun(1, asked == WRITE_FAILED);",
       "        return finishRun(0, asked == WRITE_FAILED);",
       "a run stopped by its input exits with 0",
       where="main | if (asked != ENTERED)")
mutant(K, "        return finishRun(1, asked == WRITE_FAILED);", "        return finishRun(1);",
       "a failed write of a prompt is reported twice",
       where="main | if (asked != ENTERED)")

# ---------------------------------------------------------------- dotdash

D = "dotdash"

mutant(D, "    while (length < SIZE - 1) {", "    while (length < SIZE) {",
       "line: 50 characters read, the terminator past the buffer",
       where="readLine | while (length < SIZE - 1)")
mutant(D, "    while (length < SIZE - 1) {", "    while (length < SIZE - 2) {", "line: 48 characters read",
       where="readLine | while (length < SIZE - 1)")
mutant(D, "            if (inputFailed(input)) {\n                return -1;\n            }\n", "",
       "line: a failed read taken for the end of the line",
       where="readLine | if (c == EOF)")
mutant(D, "            if (inputFailed(input)) {\n                return -1;",
       "            if (std::ferror(stdin) == 0) {\n                return -1;",
       "line: end of input taken for a failed read",
       where="readLine | if (inputFailed(input))")
mutant(D, "        if (c == '\\n') {\n            break;\n        }\n", "",
       "line: reading goes on past the newline",
       where="readLine | while (length < SIZE - 1)")
mutant(D, "            if (next == '\\n') {\n                c = next;\n            } else if (next != EOF) {",
       "            if (next != EOF) {",
       "line: a CR before the newline kept as a character of the line",
       where="readLine | while (length < SIZE - 1) | if (c == '\\r')")
mutant(D, "        if (c == '\\r') {", "        if (c == '\\r' && length < SIZE - 2) {",
       "line: a CR at the 49th byte kept, its newline left unread",
       where="readLine | while (length < SIZE - 1) | if (c == '\\r')")
mutant(D, "                putBack(input, next);\n", "",
       "line: the byte after a CR that ends no line dropped",
       where="readLine | while (length < SIZE - 1) | if (c == '\\r') | else if (next != EOF)")
mutant(D, "        line[length++] = static_cast<char>(c);\n        if (c == '\\n') {\n            break;",
       "        if (c == '\\n') {\n            break;\n        }\n        line[length++] = static_cast<char>(c);\n"
       "        if (false) {\n            break;",
       "line: a newline is not stored, and ends the line whenever it comes",
       where="readLine | while (length < SIZE - 1)",
       equivalent="a newline within the first 49 bytes ends the line either way, stored only to be "
       "removed again; a newline after 49 bytes is read by neither, and nothing is read after "
       "the line." + SAME_IO)
mutant(D, "    line[length] = '\\0';\n    return length;",
       "    if (length == SIZE - 1 && line[length - 1] != '\\n') {\n"
       "        for (int c = nextByte(input); c != EOF && c != '\\n'; c = nextByte(input)) {\n"
       "        }\n        if (inputFailed(input)) {\n            return -1;\n        }\n    }\n"
       "    line[length] = '\\0';\n    return length;",
       "line: the rest of a long line is read and dropped",
       where="readLine")
mutant(D, "    line[length] = '\\0';\n    return length;", "    return length;",
       "line: no terminating zero",
       where="readLine",
       equivalent="nothing reads the terminator: the line is written with fwrite by its length, and both "
       "loops stop at the length." + SAME_IO)
mutant(D, "    if (length > 0 && line[length - 1] == '\\n') {",
       "    if (length > 1 && line[length - 1] == '\\n') {",
       "a line that is only a newline keeps it",
       where="main | if (length > 0 && line[length - 1] == '\\n')")
mutant(D, "    if (length > 0 && line[length - 1] == '\\n') {",
       "    if (line[length - 1] == '\\n') {",
       "the byte before the buffer is tested on an empty read",
       where="main | if (length > 0 && line[length - 1] == '\\n')", bounds=True)
mutant(D, "        line[--length] = '\\0';", "        line[length - 1] = '\\0';",
       "the newline becomes a NUL that is shown",
       where="main | if (length > 0 && line[length - 1] == '\\n')")
mutant(D, "        line[--length] = '\\0';", "        --length;", "the newline is dropped, not cleared",
       where="main | if (length > 0 && line[length - 1] == '\\n')",
       equivalent="nothing reads past the length (see the terminating zero)." + SAME_IO)
mutant(D, "        if (line[i] >= 'A' && line[i] <= 'Z') {", "        if (line[i] > 'A' && line[i] <= 'Z') {",
       "lowering: A is not lowered",
       where="main | if (line[i] >= 'A' && line[i] <= 'Z')")
mutant(D, "        if (line[i] >= 'A' && line[i] <= 'Z') {", "        if (line[i] >= 'A' && line[i] < 'Z') {",
       "lowering: Z is not lowered",
       where="main | if (line[i] >= 'A' && line[i] <= 'Z')")
mutant(D, "        if (line[i] >= 'A' && line[i] <= 'Z') {", "        if (line[i] >= '@' && line[i] <= 'Z') {",
       "lowering: @ is lowered to a backquote",
       where="main | if (line[i] >= 'A' && line[i] <= 'Z')")
mutant(D, "        if (line[i] >= 'A' && line[i] <= 'Z') {", "        if (line[i] >= 'A' && line[i] <= '[') {",
       "lowering: [ is lowered to {",
       where="main | if (line[i] >= 'A' && line[i] <= 'Z')")
mutant(D, "    for (int i = 0; i < length; ++i) {\n        if (line[i] >= 'A'",
       "    for (int i = 0; i < length - 1; ++i) {\n        if (line[i] >= 'A'",
       "lowering: the last character not lowered",
       where="main | for (int i = 0; i < length; ++i)")
mutant(D, "    for (int i = 0; i < length; ++i) {\n        if (line[i] >= 'A'",
       "    for (int i = 0; i <= length; ++i) {\n        if (line[i] >= 'A'",
       "lowering: the terminator looked at too",
       where="main | for (int i = 0; i < length; ++i)",
       equivalent="the terminator is a NUL, which is no capital and stays as it is." + SAME_IO)
mutant(D, "    std::fwrite(line, 1, static_cast<std::size_t>(length), stdout);",
       "    std::fwrite(line, 1, static_cast<std::size_t>(length + 1), stdout);",
       "the line is shown with its terminator",
       where="main | if (std::ferror(stdout) == 0)")
mutant(D, "    for (int i = 0; i < length; ++i) {\n        for (int j = 0;",
       "    for (int i = 0; i < length - 1; ++i) {\n        for (int j = 0;",
       "encoding: the last character not encoded",
       where="main | for (int i = 0; i < length; ++i)")
mutant(D, "    for (int i = 0; i < length; ++i) {\n        for (int j = 0;",
       "    for (int i = 0; i <= length; ++i) {\n        for (int j = 0;",
       "encoding: the terminator looked at too",
       where="main | for (int i = 0; i < length; ++i)",
       equivalent="the terminator is a NUL, which matches no letter of the alphabet." + SAME_IO)
mutant(D, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {",
       "        for (int j = 0; j <= ALPHABET_LENGTH; ++j) {",
       "encoding: the alphabet's terminating zero matches a NUL",
       where="main | for (int j = 0; j < ALPHABET_LENGTH; ++j)")
mutant(D, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {",
       "        for (int j = 0; j < ALPHABET_LENGTH - 1; ++j) {", "encoding: z not encoded",
       where="main | for (int j = 0; j < ALPHABET_LENGTH; ++j)")
mutant(D, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {",
       "        for (int j = 1; j < ALPHABET_LENGTH; ++j) {", "encoding: a not encoded",
       where="main | for (int j = 0; j < ALPHABET_LENGTH; ++j)")
mutant(D, "say(\"   \");", "say(\"  \");",
       "codes followed by two blanks",
       where="main | if (line[i] == alphabet[j])")
mutant(D, "\"*-\",   \"-***\",", "\"-***\",   \"*-\",", "codes of a and b swapped",
       where="morseCode")
mutant(D, "say(morseCode[j]);",
       "say(morseCode[(j + 1) % ALPHABET_LENGTH]);", "each letter gets the next one's code",
       where="main | if (line[i] == alphabet[j])")
mutant(D, "reason != 0 ? std::strerror(reason) : \"input failed\");",
       "std::strerror(reason));", "read error: no words for a missing reason",
       where="main | if (length < 0 || !givenBack)",
       equivalent="a read that fails sets errno, and it is kept right after the read." + READ_ERRORS)
mutant(D, "\"-*--\", \"--**\"}", "\"-*--\", \"--*\"}", "code of z shortened",
       where="morseCode")
mutant(D, "    say(\"\\n\\n\\n\");", "    say(\"\\n\\n\");",
       "output ends with two newlines",
       where="main")
mutant(D, "    if (!flushed()) {\n        return finishRun(1, true);\n    }\n    int length",
       "    int length", "prompt not flushed before the read",
       where="main")
mutant(D, "    if (!flushed()) {\n        return finishRun(1, true);\n    }\n    int length",
       "    std::fflush(stdout);\n    int length", "prompt: a failed flush not noticed, the line is read",
       where="main | if (!flushed())")
mutant(D, "        return finishRun(1, true);", "        return finishRun(1);",
       "a failed write of the prompt is reported twice",
       where="main | if (!flushed())")
mutant(D, "    if (length < 0 || !givenBack) {", "    if (length <= 0 || !givenBack) {",
       "an empty line taken for a failed read",
       where="main | if (length < 0 || !givenBack)")
mutant(D, "\"dotdash: read error: %s\\n\"", "\"dotdash: read error: %s\"",
       "read error: the message has no line end",
       where="main | if (length < 0 || !givenBack)")
mutant(D, "        const int reason = input.reason;", "        const int reason = 0;",
       "read error: the errno is not kept",
       where="main | if (length < 0 || !givenBack)")
mutant(D, "        say(\"\\n\");\n        std::fprintf(stderr, \"dotdash: read error",
       "        std::fprintf(stderr, \"dotdash: read error", "read error: the dialogue line is not ended",
       where="main | if (length < 0 || !givenBack)")
mutant(D, "reason != 0 ? std::strerror(reason) : ", "", "read error: the reason not given",
       where="main | if (length < 0 || !givenBack)")
mutant(D, "        return finishRun(1);", "        return finishRun(0);",
       "a failed read exits with 0",
       where="main | if (length < 0 || !givenBack)")

# ---------------------------------------------------------------- every program that reads stdin

# The dialogue's writes and the end of a run, as each does them: say()
# writes nothing once a write has failed, flushed() reports the failed
# write's own errno, giveBack() hands a file's rest back after each entry.
FAILED_WRITE = "flushed | if (std::ferror(stdout) != 0)"
for P in (R, K, D):
    mutant(P, "    if (std::ferror(stdout) == 0) {\n        errno = 0;\n        std::fflush(stdout);",
           "    errno = 0;\n    if (std::ferror(stdout) == 0) {\n        std::fflush(stdout);",
           "write error: errno cleared after a write failed, which loses its reason",
           where="flushed | if (std::ferror(stdout) == 0)")
    mutant(P, "    if (std::ferror(stdout) == 0) {\n        errno = 0;\n        std::fflush(stdout);",
           "    if (true) {\n        errno = 0;\n        std::fflush(stdout);",
           "write error: flushed again after a write failed, with errno cleared",
           where="flushed | if (std::ferror(stdout) == 0)")
    if P == D:
        mutant(P, "        errno = 0;\n        std::fflush(stdout);\n    }\n    if (std::ferror",
               "        std::fflush(stdout);\n    }\n    if (std::ferror",
               "write error: a stale errno may be given as the reason",
               where="flushed | if (std::ferror(stdout) == 0)",
               equivalent="errno is cleared only while no write has failed, and the only write "
               "before the check, the flush's, sets errno when it fails: a stale errno is never "
               "the reason." + SAME_IO)
    else:
        # Once a claim like dotdash's: a block's read that failed past its
        # bytes counts entries later, after flushes, with the reason it kept.
        mutant(P, "        if (std::ferror(stdin) != 0) {\n            input.reason = errno;\n"
               "        }\n", "",
               "a block's read that failed past its bytes keeps no reason for the report",
               where="nextByte | if (input.used == input.held)")
    mutant(P, "        errno = 0;\n        std::fflush(stdout);\n    }\n    if (std::ferror",
           "        errno = 0;\n    }\n    if (std::ferror",
           "write error: not flushed before the check",
           where="flushed | if (std::ferror(stdout) == 0)")
    mutant(P, "errno != 0 ? std::strerror(errno) : \"output failed\");",
           "std::strerror(errno));", "write error: \"Success\" for a lost reason",
           where=FAILED_WRITE,
           equivalent="a write that fails sets errno, and nothing between it and the message "
           "changes errno: the dialogue writes nothing after a failed write, and errno is "
           "cleared only while no write has failed, so the reason is never 0." + SAME_IO)
    mutant(P, f"\"{P}: write error: %s\\n\"", f"\"{P}: write error: %s\"",
           "write error: the message has no line end",
           where=FAILED_WRITE)
    mutant(P, "    return writeFailed || !flushed() ? 1 : status;",
           "    return writeFailed || !flushed() ? status : status;",
           "a failed write at the end keeps the exit status",
           where="finishRun")
    # After a failed write the dialogue writes nothing more, even where a
    # later write would succeed (a terminal's write that fails once).
    mutant(P, "    if (std::ferror(stdout) == 0) {\n        std::" +
           ("printf(format, value, other);" if P == R else "fputs(text, stdout);") + "\n    }\n",
           "    std::" + ("printf(format, value, other);" if P == R else "fputs(text, stdout);") +
           "\n", "the dialogue is written on after a failed write",
           where="say | if (std::ferror(stdout) == 0)")
    # stdin's buffer: what a terminal line leaves for the shell; a file's
    # blocks, and what they leave for the next reader.
    mutant(P, "constexpr std::size_t INPUT_BUFFER_SIZE = 4096;",
           "constexpr std::size_t INPUT_BUFFER_SIZE = 4095;",
           "stdin's buffer a byte short of a terminal's longest line", where="INPUT_BUFFER_SIZE")
    mutant(P, "        std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);\n", "",
           "stdin keeps the C library's buffer, 1024 bytes at a terminal", where="main | else")
    mutant(P, "    return fstat(fileno(stdin), &status) == 0 && S_ISREG(status.st_mode);",
           "    return false;",
           "a file read as a pipe: nothing given back (but by the C library at exit)",
           where="isFile")
    mutant(P, "    if (input.file && unused != input.given) {",
           "    if (false && input.file && unused != input.given) {",
           "what a file's block holds past the entry is not given back",
           where="giveBack | if (input.file && unused != input.given)")
    mutant(P, "static_cast<long>(input.given) - static_cast<long>(unused);",
           "static_cast<long>(input.given) - static_cast<long>(unused) + 1;",
           "given back a byte short", where="giveBack | if (input.file && unused != input.given)")
# dotdash gives a file back once, after its one line: it reads no block after
# a give-back.
for P in (R, K):
    mutant(P, "        input.given = unused;\n", "",
           "what was given back is forgotten: the next block is read from there again",
           where="giveBack | if (input.file && unused != input.given)")
    mutant(P, "        if (input.given != 0 &&", "        if (false && input.given != 0 &&",
           "the next block is read where the last was given back, again",
           where="nextByte | if (input.used == input.held) | if (input.given != 0 && "
           "std::fseek(stdin, static_cast<long>(input.given), SEEK_CUR) != 0)")
    mutant(P, "            input.given = 0; // nothing to move, nor for giveBack to try again\n", "",
           "a failed move past what was given back is tried again by the give-back",
           where="nextByte | if (input.used == input.held) | if (input.given != 0 && "
           "std::fseek(stdin, static_cast<long>(input.given), SEEK_CUR) != 0)")
# A read or a seek of a file that fails (stdin-file-read-fails).
for P in (R, K, D):
    mutant(P, "            input.reason = errno;\n            return false;\n", "",
           "a give-back whose seek fails is ignored: the next reader gets used bytes again",
           where="giveBack | if (input.file && unused != input.given) | "
           "if (std::fseek(stdin, move, SEEK_CUR) != 0)")
    mutant(P, "        if (std::ferror(stdin) != 0) {\n            input.reason = errno;\n        }\n",
           "        if (std::ferror(stdin) != 0) {\n            input.reason = errno;\n"
           "            input.failed = true;\n            return EOF;\n        }\n",
           "a block's read that failed past its bytes counts at once, its bytes unused",
           where="nextByte | if (input.used == input.held) | if (std::ferror(stdin) != 0)")
    mutant(P, "            input.failed = true; // the last block's read failed past its bytes\n"
           "            return EOF;\n",
           "            input.failed = true; // the last block's read failed past its bytes\n",
           "a block's read that failed past its bytes does not end the input: read on",
           where="nextByte | if (input.used == input.held) | if (std::ferror(stdin) != 0)")
mutant(R, "    const bool answerGivenBack = giveBack(input);\n"
       "    if (inputFailed(input) || !answerGivenBack) {",
       "    if (inputFailed(input)) {",
       "mode answer: not given back; a failed read reported without it",
       where="readCipher")
mutant(K, "        const bool givenBack = giveBack(input);\n        if (result == READ_FAILED || !givenBack) {",
       "        if (result == READ_FAILED) {\n            giveBack(input);",
       "an entry given back only when a read of it failed",
       where="askFor | while (done != 1)")
mutant(D, "    const bool givenBack = giveBack(input);\n    if (length < 0 || !givenBack) {",
       "    if (length < 0) {",
       "the line not given back; a failed read reported without it",
       where="main")

# ---------------------------------------------------------------- countup

C = "countup"

mutant(C, "    while (i < 20 && std::ferror(stdout) == 0) {",
       "    while (i <= 20 && std::ferror(stdout) == 0) {", "counts to 21",
       where="main | while (i < 20 && std::ferror(stdout) == 0)")
mutant(C, "    while (i < 20 && std::ferror(stdout) == 0) {",
       "    while (i < 19 && std::ferror(stdout) == 0) {", "counts to 19",
       where="main | while (i < 20 && std::ferror(stdout) == 0)")
mutant(C, "    int i = 0;", "    int i = 1;", "starts at 2",
       where="main")
mutant(C, "        ++i;\n        std::printf(\"%d\\n\", i);", "        std::printf(\"%d\\n\", i);\n        ++i;",
       "counts from 0",
       where="main | while (i < 20 && std::ferror(stdout) == 0)")
mutant(C, "std::printf(\"%d\\n\", i);", "std::printf(\"%d \", i);", "numbers not on lines of their own",
       where="main | while (i < 20 && std::ferror(stdout) == 0)")
# At a terminal each line is its own write, so a write can fail long before
# the flush at the end, and the next one succeed (EAGAIN, EINTR): the first
# that fails ends the count.
mutant(C, "    while (i < 20 && std::ferror(stdout) == 0) {", "    while (i < 20) {",
       "write error: the count goes on after a failed line",
       where="main | while (i < 20 && std::ferror(stdout) == 0)")
mutant(C, "        errno = 0;\n        std::fflush(stdout);\n", "        errno = 0;\n",
       "write error: not flushed before the check",
       where="main | if (std::ferror(stdout) == 0)")
mutant(C, "    if (std::ferror(stdout) == 0) {\n        errno = 0;", "    if (true) {\n        errno = 0;",
       "write error: flushed after a failed line, which loses its reason",
       where="main | if (std::ferror(stdout) == 0)")
mutant(C, "errno != 0 ? std::strerror(errno) : \"output failed\");",
       "std::strerror(errno));", "write error: \"Success\" for a lost reason",
       where="main | if (std::ferror(stdout) != 0)",
       equivalent="a write that fails sets errno, and nothing between it and the message changes "
       "errno: the count stops at a failed line, and a failed flush is the last call, so the "
       "reason is never 0")
mutant(C, "\"countup: write error: %s\\n\"", "\"countup: write error: %s\"",
       "write error: the message has no line end",
       where="main | if (std::ferror(stdout) != 0)")
mutant(C, "        return 1;\n    }\n    return 0;", "        return 0;\n    }\n    return 0;",
       "a failed write exits with 0",
       where="main | if (std::ferror(stdout) != 0)")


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


def changed_span(m, source):
    """The part of source the mutant changes, as (start, end), and the length
    of what replaces it: find and replace with their common beginning and end
    taken off."""
    at = source.index(m["find"])
    find, replace = m["find"], m["replace"]
    prefix = 0
    while prefix < min(len(find), len(replace)) and find[prefix] == replace[prefix]:
        prefix += 1
    suffix = 0
    while (suffix < min(len(find), len(replace)) - prefix
           and find[-1 - suffix] == replace[-1 - suffix]):
        suffix += 1
    return at + prefix, at + len(find) - suffix, len(replace) - prefix - suffix


def landing(m, source):
    """Where the mutant's change lies: the names of the blocks around it,
    outermost first, namespaces left out. The first is the function (or the
    table or type) at namespace scope; the others are the headers of the
    blocks inside it that hold the change, a block's header counting as part
    of the block."""
    start, end, _ = changed_span(m, source)
    blocks, plain, masked = blocks_of(source)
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


def lands_where_it_says(m, chain):
    """True when the landing chain is what the mutant's `where` names: its
    first part is the function, each later part is part of the header of a
    block around the change, outer ones first, and the last part names the
    innermost block (so "readCipher" alone means readCipher's own body, in no
    block inside it)."""
    parts = m["where"].split(" | ")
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


def changed_lines(m, source):
    """The source lines the mutant changes and the lines that take their
    place, as `path:N - line` and `path:N + line`."""
    start, end, added = changed_span(m, source)
    after = source.replace(m["find"], m["replace"], 1)
    path = f"{m['program']}/main.cpp"

    def lines(text, a, b, mark):
        first = text.rfind("\n", 0, a) + 1
        last = text.find("\n", max(b - 1, a))
        last = len(text) if last < 0 else last
        number = text.count("\n", 0, first) + 1
        return [f"{path}:{number + k} {mark} {line}"
                for k, line in enumerate(text[first:last].split("\n"))]

    return lines(source, start, end, "-") + lines(after, start, start + added, "+")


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
    """Builds one mutant (or, with find None, an unchanged program) as the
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
    text = sources[program]
    if m["find"] is not None:
        text = text.replace(m["find"], m["replace"], 1)
    commands = (args.asan_commands if sanitize else args.commands)[program]
    ok, errors = compile_program(text, workdir, program, commands)
    if not ok:
        return workdir, {"outcome": "does not compile", "detail": errors.strip().splitlines()[:3]}
    release = os.path.join(args.bin, program)
    if m["find"] is None and not sanitize and not filecmp.cmp(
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
    unchanged = [{"program": p, "find": None, "replace": None} for p in programs]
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
        sanitized = [(p, pool.submit(sanitized_control, args, {"program": p, "find": None},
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
    # Each mutant's text must occur once, change something, and lie where the
    # mutant says; checked before anything is built, and shown by --list.
    for m in chosen:
        source = sources[m["program"]]
        found = source.count(m["find"])
        mark = "  [equivalent]" if m["equivalent"] else ""
        if args.list:
            print(f"{m['id']}  {m['what']}{mark}")
        if found != 1 or m["find"] == m["replace"]:
            print(f"NOT A MUTANT {m['id']}: its text occurs {found} times in "
                  f"{m['program']}/main.cpp" + (" and is not changed" if found == 1 else ""))
            bad = True
            continue
        chain = landing(m, source)
        if not lands_where_it_says(m, chain):
            print(f"LANDS ELSEWHERE {m['id']}  {m['what']}: must be in {m['where']}, "
                  f"lands in {' | '.join(chain)}")
            for line in changed_lines(m, source):
                print(f"    {line}")
            bad = True
        elif args.list:
            print(f"    in {' | '.join(chain)}")
            for line in changed_lines(m, source):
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
