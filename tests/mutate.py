#!/usr/bin/env python3
"""Mutation pass over the four programs.

Each mutant below is one realistic single-point bug: a piece of a program's
source (which must occur exactly once in it) and what it is replaced with.
For every mutant the program is copied to a scratch folder, changed, compiled
the way the release build compiles it, put beside the other three unchanged
release programs, and the whole test suite is run against that folder. A
mutant the suite fails on is killed; one it passes survived.

A mutant marked `equivalent` carries the reason why no test can tell it from
the real program; it is still run, and a run that kills it means the reason
is wrong.

    python3 tests/mutate.py [--build=build/release] [--jobs=6] [--only=REGEX]
                            [--repeat=N] [--gtest-filter=FILTER] [--list] [--keep]

Exits with status 1 when a mutant not marked equivalent survives, when a
mutant marked equivalent is killed, when a mutant is not one (its text does
not occur exactly once, or it does not compile), or when the unchanged
program, built the same way, fails the suite.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

# The programs, as the build lists them (programs.txt in its folder); set in main().
PROGRAMS = []

MUTANTS = []


def mutant(program, find, replace, what, equivalent=None, bounds=False, awaiting=None):
    """bounds: the bug reads or writes past an array. What that does depends on
    the stack layout, so the mutant is also built with the sanitizers, as the
    asan preset builds the programs, and killed when either build fails.
    awaiting: a real bug that no table case can show, and the check of the
    harness that would; until that check is there, the mutant survives (or
    survives now and then) and fails the pass."""
    MUTANTS.append(
        {"program": program, "find": find, "replace": replace, "what": what,
         "equivalent": equivalent, "bounds": bounds, "awaiting": awaiting})


# ---------------------------------------------------------------- randtest

R = "randtest"

# The mode question: prompt, flush, reading the answer's line.
mutant(R, "manually?('yes' or 'no')\\n> \"", "manually?('yes' or 'no')\\n>\"",
       "mode prompt loses its final blank")
mutant(R, "    std::fflush(stdout);\n    // One whole line", "    // One whole line",
       "mode prompt not flushed before the answer is read")
mutant(R, "    const int first = std::getchar();",
       "    int first = std::getchar();\n"
       "    while (first == ' ' || first == '\\t') {\n        first = std::getchar();\n    }",
       "mode answer: leading blanks skipped before its first character")
mutant(R, "    const int first = std::getchar();",
       "    int first = std::getchar();\n"
       "    while (first != EOF && std::isspace(first) != 0) {\n        first = std::getchar();\n"
       "    }",
       "mode answer: leading white space, newlines included, skipped (scanf \" %c\")")
mutant(R, "for (int c = first; c != EOF && c != '\\n';)",
       "for (int c = first; c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0;)",
       "mode answer read as a word: stops at the first blank, not at the line end")
mutant(R, "for (int c = first; c != EOF && c != '\\n';)",
       "for (int c = first; c != EOF && c != '\\n' && c != ' ';)",
       "mode answer stops at a space")
mutant(R, "for (int c = first; c != EOF && c != '\\n';)",
       "for (int c = first; c != EOF;)",
       "mode answer: read to the end of input, not of the line")
mutant(R, "for (int c = first; c != EOF && c != '\\n';)",
       "for (int c = std::getchar(); c != EOF && c != '\\n';)",
       "mode answer: the line's rest read from the byte after the first, even after a newline")
mutant(R, "    for (int c = first; c != EOF && c != '\\n';) {\n        c = std::getchar();\n    }\n",
       "",
       "mode answer: only its first byte read, the rest of the line left")
mutant(R, "    for (int c = first; c != EOF && c != '\\n';) {\n        c = std::getchar();\n    }\n",
       "    for (int c = first; c != EOF && c != '\\n';) {\n        c = std::getchar();\n    }\n"
       "    std::getchar();\n",
       "mode answer: one byte read past the end of its line")
mutant(R, "    for (int c = first; c != EOF && c != '\\n';) {\n        c = std::getchar();\n    }\n",
       "    for (int c = first, n = 1; c != EOF && c != '\\n' && n < 4; ++n) {\n"
       "        c = std::getchar();\n    }\n",
       "mode answer read into a short fixed buffer: at most 4 bytes of its line")
mutant(R, "    for (int c = first; c != EOF && c != '\\n';) {\n        c = std::getchar();\n    }\n",
       "    for (int c = first; c != EOF && c != '\\n' && c != '\\r';) {\n"
       "        c = std::getchar();\n    }\n",
       "mode answer ends at a CR, the LF after it left for the values")
mutant(R, "    const int first = std::getchar();\n"
       "    for (int c = first; c != EOF && c != '\\n';) {\n        c = std::getchar();\n    }",
       "    int first = std::getchar();\n"
       "    for (int c = first; c != EOF && c != '\\n';) {\n        c = std::getchar();\n"
       "        if (c != EOF && c != '\\n') {\n            first = c;\n        }\n    }",
       "mode answer: its last character counts, not its first")
mutant(R, "if (first == 'y') {", "if (first == 'Y') {", "mode: only an upper-case Y types")
mutant(R, "if (first == 'y') {", "if (first == 'y' || first == 'Y') {",
       "mode: an upper-case Y types too")
mutant(R, "if (first == 'y') {", "if (std::tolower(first) == 'y') {",
       "mode: the answer's case is ignored")
mutant(R, "if (first == 'y') {", "if (first != 'n') {", "mode: everything but n types")
mutant(R, "if (first == 'y') {", "if (first != EOF && first != '\\n' && first != 'n') {",
       "mode: every non-empty answer but n types")
mutant(R, "    if (std::ferror(stdin) != 0) {\n        reportReadError(errno);",
       "    if (false) {\n        reportReadError(errno);",
       "mode answer: a failed read is not noticed")
mutant(R, "    if (std::ferror(stdin) != 0) {\n        reportReadError(errno);",
       "    if (std::ferror(stdin) != 0) {\n        reportReadError(0);",
       "mode answer: the failed read's errno is not kept")
mutant(R, "    if (std::ferror(stdin) != 0) {\n        reportReadError(errno);",
       "    if (std::feof(stdin) == 0) {\n        reportReadError(errno);",
       "mode answer: every answer that does not end the input is taken for a failed read")
mutant(R, "    std::putchar('\\n');\n\n    if (first == 'y')", "\n    if (first == 'y')",
       "no newline after the mode answer")

# Typed entry of the 31 values.
mutant(R, "for (int i = 0; i < count;) {\n            std::printf",
       "for (int i = 0; i <= count;) {\n            std::printf", "typed entry asks for 32 values")
mutant(R, "for (int i = 0; i < count;) {\n            std::printf",
       "for (int i = 0; i < count - 1;) {\n            std::printf",
       "typed entry asks for 30 values")
mutant(R, "for (int i = 0; i < count;) {\n            std::printf",
       "for (int i = 1; i < count;) {\n            std::printf", "typed entry starts at element 1")
mutant(R, "readBit(&cipherBits[i]);", "readBit(&cipherBits[i + 1]);",
       "typed value stored one element on, the last past the array", bounds=True)
mutant(R, "    return true;\n}\n\n// Balance test", "    std::getchar();\n    return true;\n}\n\n// Balance test",
       "one byte read after the 31st value",
       equivalent="the 31st token ends at a white-space byte, which is put back, or at the end "
       "of input; the extra read takes that byte back, or meets the end again, so it never "
       "waits, never fails and changes nothing that is shown")
mutant(R, "std::printf(\"cipher[%d] = \", i);", "std::printf(\"cipher[%d] = \", i + 1);",
       "value prompts counted from 1")
mutant(R, "std::printf(\"cipher[%d] = \", i);", "std::printf(\"cipher[%d]= \", i);",
       "value prompt loses a blank")
mutant(R, "            std::fflush(stdout);\n            const ReadResult",
       "            const ReadResult", "value prompt not flushed before the read")
mutant(R, "            if (result == READ_FAILED) {\n                reportReadError(errno);",
       "            if (result == READ_FAILED) {\n                reportReadError(0);",
       "typed value: the failed read's errno is not kept")
mutant(R, "            if (result == READ_FAILED) {", "            if (false) {",
       "typed value: a failed read is taken for a value")
mutant(R, "            if (result == READ_FAILED) {\n                reportReadError(errno);\n"
       "                return false;\n            }\n",
       "", "typed value: a failed read is taken for the end of input")
mutant(R, "                std::putchar('\\n');\n                std::fprintf(stderr, \"randtest: end",
       "                std::fprintf(stderr, \"randtest: end",
       "end of input: the dialogue line is not ended")
mutant(R, "values\\n\", i, count);", "values\\n\", i + 1, count);",
       "end of input: counts the element asked for as entered")
mutant(R, "values\\n\", i, count);", "values\\n\", count, i);",
       "end of input: the two numbers swapped")
mutant(R, "values\\n\", i, count);", "values\", i, count);",
       "end of input: the message has no line end")
mutant(R, "\"randtest: end of input after %d of %d values\\n\"",
       "\"randtest: read error: %d of %d values\\n\"",
       "end of input reported as a read error")
mutant(R, "std::fputs(\">Warning : please enter only 0 or 1.\\n\", stdout);",
       "std::fputs(\">Warning : please enter only 0 or 1.\", stdout);",
       "warning without its line end")
mutant(R, "            } else {\n                ++i;\n            }",
       "            }\n            ++i;",
       "a rejected value still moves on to the next element")

# readBit: skipping white space, the token, the separator after it.
mutant(R, "    int c = std::getchar();\n"
       "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = std::getchar();\n    }\n",
       "    int c = std::getchar();\n",
       "value: leading white space not skipped")
mutant(R, "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = std::getchar();\n    }\n    if (c == EOF) {",
       "    while (c == ' ' || c == '\\n') {\n"
       "        c = std::getchar();\n    }\n    if (c == EOF) {",
       "value: only blanks and newlines skipped before it")
mutant(R, "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = std::getchar();\n    }\n    if (c == EOF) {",
       "    if (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = std::getchar();\n    }\n    if (c == EOF) {",
       "value: at most one white-space byte skipped before it")
mutant(R, "        return std::ferror(stdin) != 0 ? READ_FAILED : READ_END;",
       "        return READ_FAILED;", "value: end of input taken for a failed read")
mutant(R, "        return std::ferror(stdin) != 0 ? READ_FAILED : READ_END;",
       "        return READ_END;", "value: a failed read before a token taken for the end")
mutant(R, "    if (c == '+' || c == '-') {", "    if (c == '-') {", "value: a plus sign not taken")
mutant(R, "        negative = c == '-';", "        negative = true;", "value: every sign negative")
mutant(R, "        negative = c == '-';\n        c = std::getchar();",
       "        negative = c == '-';", "value: the sign is kept as part of the digits")
mutant(R, "        if (c >= '0' && c <= '9') {", "        if (c > '0' && c <= '9') {",
       "value: 0 is no digit")
mutant(R, "        if (c >= '0' && c <= '9') {", "        if (c >= '/' && c <= '9') {",
       "value: '/' counts as the digit -1")
mutant(R, "        if (c >= '0' && c <= '9') {", "        if (c >= '0' && c < '9') {",
       "value: 9 is no digit",
       equivalent="a token with the digit 9 in it has a value of 9 or more (or is no decimal "
       "number), and both ways it is rejected with the same warning")
mutant(R, "        if (c >= '0' && c <= '9') {", "        if (c >= '0' && c <= ':') {",
       "value: ':' counts as the digit 10",
       equivalent="a ':' makes the value 10 or more, which is rejected, as a token that is no "
       "number is, with the same warning")
mutant(R, "            anyDigit = true;\n", "", "value: digits not noted")
mutant(R, "            if (value > 1) {\n                value = 2;",
       "            if (value > 2) {\n                value = 2;",
       "value: saturates above 2 instead of above 1",
       equivalent="the value still saturates (it stays at most 2 * 10 + 9 before the cap), and "
       "2 is rejected like any value above 1")
mutant(R, "            if (value > 1) {\n                value = 2;",
       "            if (value >= 1) {\n                value = 2;",
       "value: saturates at 1, so 1 is rejected")
mutant(R, "            if (value > 1) {\n                value = 2;",
       "            if (value > 1) {\n                value = 1;",
       "value: saturates at 1, so 2 and above pass as 1")
mutant(R, "            if (value > 1) {\n                value = 2;\n            }\n", "",
       "value: no saturation, a long number overflows")
mutant(R, "            wellFormed = false;\n", "", "value: non-digits in a token ignored")
mutant(R, "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0) {\n"
       "        if (c >= '0'",
       "    while (c != EOF && c != ' ' && c != '\\n') {\n        if (c >= '0'",
       "value: a token ends only at a blank or a newline")
mutant(R, "        std::ungetc(c, stdin); // the separator", "        // the separator",
       "value: the separator after a token is consumed, not put back",
       equivalent="the byte put back is always white space, and the next read starts by "
       "skipping white space; after the 31st value nothing more is read")
mutant(R, "        std::ungetc(c, stdin); // the separator",
       "        std::getchar(); // the separator",
       "value: one byte after the separator read and dropped")
mutant(R, "    } else if (std::ferror(stdin) != 0) {\n        return READ_FAILED;\n    }\n"
       "    if (!wellFormed",
       "    }\n    if (!wellFormed",
       "value: a read that fails in the middle of a token is not noticed")
mutant(R, "if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {",
       "if (!anyDigit || value > 1 || (negative && value != 0)) {",
       "value: tokens with non-digits accepted")
mutant(R, "if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {",
       "if (!wellFormed || value > 1 || (negative && value != 0)) {",
       "value: a token without digits accepted as 0")
mutant(R, "if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {",
       "if (!wellFormed || !anyDigit || value > 2 || (negative && value != 0)) {",
       "value: 2 accepted")
mutant(R, "if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {",
       "if (!wellFormed || !anyDigit || value > 1) {",
       "value: -1 accepted")
mutant(R, "if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {",
       "if (!wellFormed || !anyDigit || value > 1 || negative) {",
       "value: -0 rejected")

# Random entry: seed, reduction, which bits are printed and which judged.
mutant(R, "static_cast<std::uint32_t>(std::time(nullptr)));",
       "static_cast<std::uint32_t>(std::time(nullptr) + 1));",
       "random: seeded with the time plus one second",
       equivalent="which bits a second draws is the generator's business and is not fixed; "
       "an offset seed still draws the same bits within a second and different ones in "
       "different seconds")
mutant(R, "static_cast<std::uint32_t>(std::time(nullptr)));",
       "static_cast<std::uint32_t>(std::time(nullptr) / 2));",
       "random: the same draw for two seconds")
mutant(R, "    std::mt19937 generator( // NOLINT(cert-msc32-c,cert-msc51-cpp)\n"
       "        static_cast<std::uint32_t>(std::time(nullptr)));",
       "    std::mt19937 generator; // NOLINT(cert-msc32-c,cert-msc51-cpp)",
       "random: never seeded, the same draw every run")
mutant(R, "    std::mt19937 generator( // NOLINT(cert-msc32-c,cert-msc51-cpp)\n"
       "        static_cast<std::uint32_t>(std::time(nullptr)));\n"
       "    for (int i = 0; i < count; ++i) {\n",
       "    for (int i = 0; i < count; ++i) {\n"
       "        std::mt19937 generator( // NOLINT(cert-msc32-c,cert-msc51-cpp)\n"
       "            static_cast<std::uint32_t>(std::time(nullptr)));\n",
       "random: seeded anew for every bit, so all 31 are equal")
mutant(R, "cipherBits[i] = static_cast<int>(generator() % 2U);",
       "cipherBits[i] = static_cast<int>(generator() % 3U);", "random: values 0 to 2")
mutant(R, "cipherBits[i] = static_cast<int>(generator() % 2U);",
       "cipherBits[i] = static_cast<int>((generator() >> 1) % 2U);",
       "random: the second-lowest bit of each draw",
       equivalent="another bit of the same generator is another generator; which one is used "
       "is open, and its bits are still a fixed function of the second")
mutant(R, "cipherBits[i] = static_cast<int>(generator() % 2U);",
       "cipherBits[i] = static_cast<int>(generator() % 2U == 0U);",
       "random: each drawn bit inverted",
       equivalent="as above: the inverted bits are the bits of another generator, drawn and "
       "judged alike")
mutant(R, "std::printf(\"cipher[%d] = %d\\n\", i, cipherBits[i]);",
       "std::printf(\"cipher[%d] = %d\\n\", i, 1 - cipherBits[i]);",
       "random: prints the inverse of the judged bits")
mutant(R, "std::printf(\"cipher[%d] = %d\\n\", i, cipherBits[i]);",
       "std::printf(\"cipher[%d] = %d\\n\", i + 1, cipherBits[i]);",
       "random: lines counted from 1")
mutant(R, "        std::printf(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n    return true;",
       "        std::printf(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n"
       "    const int first0 = cipherBits[0];\n    cipherBits[0] = cipherBits[1];\n"
       "    cipherBits[1] = first0;\n    return true;",
       "random: judges the printed bits with the first two swapped")
mutant(R, "        std::printf(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n    return true;",
       "        std::printf(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n"
       "    cipherBits[count - 1] = cipherBits[count - 2];\n    return true;",
       "random: judges the printed bits with the last one a copy of the one before")
mutant(R, "        std::printf(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n    return true;",
       "        std::printf(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n"
       "    for (int i = 0; i < count / 2; ++i) {\n        const int kept = cipherBits[i];\n"
       "        cipherBits[i] = cipherBits[count - 1 - i];\n"
       "        cipherBits[count - 1 - i] = kept;\n    }\n    return true;",
       "random: judges the printed bits in reverse order",
       equivalent="both tests see only the numbers of zeros and ones, the number of runs and "
       "how many runs there are of each length, and reversing a sequence changes none of them")
mutant(R, "        std::printf(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n    return true;",
       "        std::printf(\"cipher[%d] = %d\\n\", i, cipherBits[i]);\n    }\n"
       "    cipherBits[0] = cipherBits[0] == 0 ? 1 : 0;\n    return true;",
       "random: judges the printed bits with the first one inverted")
mutant(R, "    for (int i = 0; i < count; ++i) {\n        cipherBits[i] = static_cast<int>",
       "    for (int i = 0; i < count - 1; ++i) {\n        cipherBits[i] = static_cast<int>",
       "random: draws 30 bits")
mutant(R, "    for (int i = 0; i < count; ++i) {\n        cipherBits[i] = static_cast<int>",
       "    for (int i = 1; i < count; ++i) {\n        cipherBits[i] = static_cast<int>",
       "random: element 0 not drawn")

# Run Test 1.
mutant(R, "        if (cipherBits[i] == 0) {\n            ++zeros;",
       "        if (cipherBits[i] != 1) {\n            ++zeros;",
       "balance: counts what is not 1 as a zero",
       equivalent="only 0 and 1 are ever stored")
mutant(R, "    for (int i = 0; i < count; ++i) {\n        if (cipherBits[i] == 0) {",
       "    for (int i = 0; i < count - 1; ++i) {\n        if (cipherBits[i] == 0) {",
       "balance: the last element not counted")
mutant(R, "    for (int i = 0; i < count; ++i) {\n        if (cipherBits[i] == 0) {",
       "    for (int i = 1; i < count; ++i) {\n        if (cipherBits[i] == 0) {",
       "balance: the first element not counted")
mutant(R, "            ++zeros;\n        } else {\n            ++ones;",
       "            ++ones;\n        } else {\n            ++zeros;", "balance: counts swapped")
mutant(R, "std::printf(\"\\nNumber of 0s : %d\", zeros);",
       "std::printf(\"\\nNumber of 0s : %d\", ones);", "balance: prints the ones as zeros")
mutant(R, "zeros - ones >= -1 &&", "zeros - ones >= -2 &&", "balance: lower bound -2",
       equivalent="with 31 elements zeros - ones is odd, so it is never -2")
mutant(R, "zeros - ones >= -1 &&", "zeros - ones >= 0 &&", "balance: lower bound 0")
mutant(R, "zeros - ones >= -1 &&", "zeros - ones > -1 &&", "balance: lower bound > -1")
mutant(R, "zeros - ones >= -1 &&", "zeros - ones >= -3 &&", "balance: lower bound -3")
mutant(R, "zeros - ones >= -1 &&", "zeros - ones > -3 &&", "balance: lower bound > -3",
       equivalent="zeros - ones is odd, so > -3 is >= -1")
mutant(R, "&& zeros - ones <= 1)", "&& zeros - ones <= 2)", "balance: upper bound 2",
       equivalent="with 31 elements zeros - ones is odd, so it is never 2")
mutant(R, "&& zeros - ones <= 1)", "&& zeros - ones <= 0)", "balance: upper bound 0")
mutant(R, "&& zeros - ones <= 1)", "&& zeros - ones < 1)", "balance: upper bound < 1")
mutant(R, "&& zeros - ones <= 1)", "&& zeros - ones <= 3)", "balance: upper bound 3")
mutant(R, "&& zeros - ones <= 1)", "&& zeros - ones < 3)", "balance: upper bound < 3",
       equivalent="zeros - ones is odd, so < 3 is <= 1")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (zeros - ones >= -1 || zeros - ones <= 1) {", "balance: either bound is enough")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (ones - zeros >= -1 && zeros - ones <= 3) {",
       "balance: one bound on the wrong difference, the other widened")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (zeros - ones <= 1) {", "balance: only the upper bound")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (zeros - ones >= -1) {", "balance: only the lower bound")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (zeros - ones >= -1 && zeros - ones <= 1 && zeros != 15) {",
       "balance: 15 zeros and 16 ones fail")
mutant(R, "if (zeros - ones >= -1 && zeros - ones <= 1) {",
       "if (zeros - ones >= -1 && zeros - ones <= 1 && zeros != 16) {",
       "balance: 16 zeros and 15 ones fail")
mutant(R, "        std::fputs(\"\\n>Run Test 1 is successful.\", stdout);\n        return 1;",
       "        std::fputs(\"\\n>Run Test 1 is successful.\", stdout);\n        return 0;",
       "balance: returns 0 on a pass",
       equivalent="main does not use Run Test 1's result; the verdict follows Run Test 2")

# runEnd and Run Test 2.
mutant(R, "    const int other = cipherBits[start] == 0 ? 1 : 0;",
       "    const int other = cipherBits[start] != 0 ? 1 : 0;", "runs: a run ends at its own value")
mutant(R, "    const int other = cipherBits[start] == 0 ? 1 : 0;",
       "    const int other = cipherBits[start] == 1 ? 0 : 1;",
       "runs: tests for 1 rather than 0",
       equivalent="only 0 and 1 are ever stored")
mutant(R, "    int end = start + 1;", "    int end = start;", "runs: the walk starts at the run's start",
       equivalent="element start is never `other`, so the first test advances to start + 1")
mutant(R, "    int end = start + 1;", "    int end = start + 2;", "runs: the walk skips a byte")
mutant(R, "    while (end < count && cipherBits[end] != other) {",
       "    while (end < count - 1 && cipherBits[end] != other) {",
       "runs: the last element never extends a run")
mutant(R, "    while (end < count && cipherBits[end] != other) {",
       "    while (end <= count && cipherBits[end] != other) {",
       "runs: the walk may look one past the end")
mutant(R, "    const int expectedRuns = (count + 1) / 2;", "    const int expectedRuns = count / 2;",
       "expected runs: 15")
mutant(R, "    const int expectedRuns = (count + 1) / 2;",
       "    const int expectedRuns = (count + 2) / 2;", "expected runs: (N + 2) / 2",
       equivalent="N is always 31, and 32 / 2 and 33 / 2 are both 16 in integer division")
mutant(R, "    const int expectedRuns = (count + 1) / 2;",
       "    const int expectedRuns = (count + 3) / 2;", "expected runs: (N + 3) / 2")
mutant(R, "    for (int i = 0; i < count; i = runEnd(cipherBits, count, i)) {",
       "    for (int i = 0; i <= count; i = runEnd(cipherBits, count, i)) {",
       "runs: counted once past the end")
mutant(R, "    for (int i = 0; i < count; i = runEnd(cipherBits, count, i)) {",
       "    for (int i = 0; i < count - 1; i = runEnd(cipherBits, count, i)) {",
       "runs: a run that starts at the last element not counted")
mutant(R, "    for (int i = 0; i < count; i = runEnd(cipherBits, count, i)) {",
       "    for (int i = 1; i < count; i = runEnd(cipherBits, count, i)) {",
       "runs: the walk starts at element 1")
mutant(R, "    if (numberOfRuns != expectedRuns) {", "    if (numberOfRuns < expectedRuns) {",
       "stage 1: too many runs pass")
mutant(R, "    if (numberOfRuns != expectedRuns) {", "    if (numberOfRuns > expectedRuns) {",
       "stage 1: too few runs pass")
mutant(R, "    if (numberOfRuns != expectedRuns) {", "    if (numberOfRuns != expectedRuns + 1) {",
       "stage 1: 17 runs expected")
mutant(R, "    if (numberOfRuns != expectedRuns) {", "    if (numberOfRuns != expectedRuns - 1) {",
       "stage 1: 15 runs expected")
mutant(R, "    for (int i = 0; i < count;) {\n        const int end",
       "    for (int i = 0; i < count - 1;) {\n        const int end",
       "run lengths: a run that starts at the last element not counted")
mutant(R, "        ++runLengthCount[end - i];", "        ++runLengthCount[end - i - 1];",
       "run lengths: counted one too short")
mutant(R, "        ++runLengthCount[end - i];", "        ++runLengthCount[end - i + 1];",
       "run lengths: counted one too long")
mutant(R, "    for (int k = 1; k <= CIPHER_LENGTH; ++k) {", "    for (int k = 0; k <= CIPHER_LENGTH; ++k) {",
       "distribution: starts at length 0")
mutant(R, "    for (int k = 1; k <= CIPHER_LENGTH; ++k) {", "    for (int k = 2; k <= CIPHER_LENGTH; ++k) {",
       "distribution: starts at length 2")
mutant(R, "    for (int k = 1; k <= CIPHER_LENGTH; ++k) {", "    for (int k = 1; k < CIPHER_LENGTH; ++k) {",
       "distribution: stops before length 31",
       equivalent="the loop never gets past k = 5: it returns at the first mismatch, and when "
       "k = 1 to 5 match the sum reaches 16 runs at k = 5")
mutant(R, "    for (int k = 1; k <= CIPHER_LENGTH; ++k) {", "    for (int k = 1; k <= 5; ++k) {",
       "distribution: stops after length 5",
       equivalent="the loop never gets past k = 5 (see above)")
mutant(R, "    for (int k = 1; k <= CIPHER_LENGTH; ++k) {", "    for (int k = 1; k <= 4; ++k) {",
       "distribution: stops after length 4")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))", "std::ceil(count / std::pow(2.0, k + 1))",
       "expected count: N / 2^(k+1)",
       equivalent="for k = 1 to 5, the only k the loop reaches, ceil(31 / 2^(k+1)) and "
       "ceil(32 / 2^(k+1)) are both 8, 4, 2, 1, 1")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))",
       "std::ceil((count + 2) / std::pow(2.0, k + 1))", "expected count: (N + 2) / 2^(k+1)")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))", "std::ceil((count + 1) / std::pow(2.0, k))",
       "expected count: (N + 1) / 2^k")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))",
       "std::ceil((count + 1) / std::pow(2.0, k + 2))", "expected count: (N + 1) / 2^(k+2)")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))", "std::floor((count + 1) / std::pow(2.0, k + 1))",
       "expected count: rounded down")
mutant(R, "std::ceil((count + 1) / std::pow(2.0, k + 1))", "std::round((count + 1) / std::pow(2.0, k + 1))",
       "expected count: rounded to nearest",
       equivalent="for k = 1 to 5 the quotients are 8, 4, 2, 1 and 0.5, and round takes 0.5 "
       "away from zero to 1, as ceil does")
mutant(R, "const int pairs = expected == runLengthCount[k] ? 1 : 2;",
       "const int pairs = expected == runLengthCount[k] ? 1 : 1;",
       "distribution: a mismatch is printed once and still fails", )
mutant(R, "const int pairs = expected == runLengthCount[k] ? 1 : 2;",
       "const int pairs = expected == runLengthCount[k] ? 1 : 3;",
       "distribution: a mismatch is printed three times")
mutant(R, "const int pairs = expected == runLengthCount[k] ? 1 : 2;",
       "const int pairs = expected <= runLengthCount[k] ? 1 : 2;",
       "distribution: more runs than expected pass")
mutant(R, "const int pairs = expected == runLengthCount[k] ? 1 : 2;",
       "const int pairs = expected >= runLengthCount[k] ? 1 : 2;",
       "distribution: fewer runs than expected pass")
mutant(R, "        for (int p = 0; p < pairs; ++p) {", "        for (int p = 0; p <= pairs; ++p) {",
       "distribution: every pair printed once more")
mutant(R, "        for (int p = 0; p < pairs; ++p) {", "        for (int p = 1; p < pairs; ++p) {",
       "distribution: every pair printed once less")
mutant(R, "        if (pairs == 2) {", "        if (pairs > 2) {", "distribution: a mismatch never fails")
mutant(R, "        sum += expected;", "        sum += runLengthCount[k];",
       "distribution: sums the counts found",
       equivalent="the sum is reached only when the count found equals the expected one")
mutant(R, "        if (sum == numberOfRuns) {", "        if (sum >= numberOfRuns) {",
       "distribution: stops once the sum is reached or passed",
       equivalent="the sums are 8, 12, 14, 15, 16 and the runs 16: the sum meets 16 exactly")
mutant(R, "        if (sum == numberOfRuns) {", "        if (sum > numberOfRuns) {",
       "distribution: goes on past the sum")
mutant(R, "        if (sum == numberOfRuns) {", "        if (sum == numberOfRuns - 1) {",
       "distribution: stops one run short")
mutant(R, "    if (runTest2(cipherBits, CIPHER_LENGTH) == 1) {",
       "    if (runTest2(cipherBits, CIPHER_LENGTH) == 0) {", "verdict inverted")
mutant(R, "    if (runTest2(cipherBits, CIPHER_LENGTH) == 1) {",
       "    if (runTest1(cipherBits, CIPHER_LENGTH) == 1) {", "verdict follows Run Test 1")
mutant(R, "    runTest1(cipherBits, CIPHER_LENGTH);\n", "",
       "Run Test 1 not run")

# Errors and the end of the run.
mutant(R, "    std::putchar('\\n');\n    std::fprintf(stderr, \"randtest: read error",
       "    std::fprintf(stderr, \"randtest: read error",
       "read error: the dialogue line is not ended")
mutant(R, "reason != 0 ? std::strerror(reason) : \"input failed\");",
       "\"input failed\");", "read error: the reason not given")
mutant(R, "reason != 0 ? std::strerror(reason) : \"input failed\");",
       "std::strerror(reason));", "read error: no words for a missing reason",
       equivalent="a read that fails sets errno, and nothing between it and the message "
       "changes errno, so the reason is never 0")
mutant(R, "\"randtest: read error: %s\\n\"", "\"randtest: read error: %s\"",
       "read error: the message has no line end")
mutant(R, "    errno = 0;\n    if (std::fflush(stdout) != 0",
       "    if (std::fflush(stdout) != 0", "write error: a stale errno may be given as the reason")
mutant(R, "if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {",
       "if (std::fflush(stdout) != 0) {", "write error: an earlier failed write not noticed")
mutant(R, "if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {",
       "if (std::ferror(stdout) != 0) {", "write error: not flushed before the check")
mutant(R, "errno != 0 ? std::strerror(errno) : \"output failed\");",
       "std::strerror(errno));", "write error: \"Success\" for a lost reason")
mutant(R, "\"randtest: write error: %s\\n\"", "\"randtest: write error: %s\"",
       "write error: the message has no line end")
mutant(R, "        return finishOutput(1);", "        return finishOutput(0);",
       "a run stopped by its input exits with 0")
mutant(R, "        return 1;\n    }\n    return status;", "        return status;\n    }\n    return status;",
       "a failed write keeps the exit status")
mutant(R, "std::fputs(\"\\n\\nThe cipher is random. No rule.\\n\\n\", stdout);",
       "std::fputs(\"\\n\\nThe cipher is random. No rule.\\n\", stdout);",
       "verdict ends with one newline")

# ---------------------------------------------------------------- keyshift

K = "keyshift"

mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        if (std::isdigit",
       "    for (int i = 0; i < SIZE - 1; ++i) {\n        if (std::isdigit",
       "digit test: the last position not examined")
mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        if (std::isdigit",
       "    for (int i = 1; i < SIZE; ++i) {\n        if (std::isdigit",
       "digit test: the first position not examined")
mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        if (std::isdigit",
       "    for (int i = 0; i <= SIZE; ++i) {\n        if (std::isdigit",
       "digit test: one position past the entry examined", bounds=True)
mutant(K, "if (std::isdigit(static_cast<unsigned char>(string[i])) != 0) {",
       "if (std::isalnum(static_cast<unsigned char>(string[i])) != 0 && "
       "std::isalpha(static_cast<unsigned char>(string[i])) == 0) {",
       "digit test: alnum and not alpha (the same set in the C locale)",
       equivalent="in the C locale, which the program never leaves, the alphanumerics that are "
       "not letters are exactly the ten digits")
mutant(K, "if (std::isdigit(static_cast<unsigned char>(string[i])) != 0) {",
       "if (string[i] >= '0' && string[i] < '9') {", "digit test: 9 is no digit")
mutant(K, "if (std::isdigit(static_cast<unsigned char>(string[i])) != 0) {",
       "if (string[i] > '0' && string[i] <= '9') {", "digit test: 0 is no digit")
mutant(K, "    std::memset(entry, 0, static_cast<std::size_t>(SIZE));\n", "",
       "entry: storage not cleared before a read")
mutant(K, "    std::memset(entry, 0, static_cast<std::size_t>(SIZE));",
       "    std::memset(entry, 0, static_cast<std::size_t>(SIZE - 1));",
       "entry: the last position not cleared")
mutant(K, "    int c = std::getchar();\n"
       "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = std::getchar();\n    }\n",
       "    int c = std::getchar();\n", "entry: leading white space not skipped")
mutant(K, "    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {\n"
       "        c = std::getchar();\n    }\n    if (c == EOF) {",
       "    while (c == ' ' || c == '\\t' || c == '\\n') {\n"
       "        c = std::getchar();\n    }\n    if (c == EOF) {",
       "entry: only blanks, tabs and newlines skipped before it")
mutant(K, "        return std::ferror(stdin) != 0 ? READ_FAILED : READ_END;",
       "        return READ_FAILED;", "entry: end of input taken for a failed read")
mutant(K, "        return std::ferror(stdin) != 0 ? READ_FAILED : READ_END;",
       "        return READ_END;", "entry: a failed read before a token taken for the end")
mutant(K, "    for (int kept = 0; c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0;",
       "    for (int kept = 0; c != EOF && c != ' ' && c != '\\n';",
       "entry: a token ends only at a blank or a newline")
mutant(K, "    for (int kept = 0; c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0;",
       "    for (int kept = 0; c != EOF && c != '\\0' && std::isspace(static_cast<unsigned char>(c)) == 0;",
       "entry: a NUL ends the token")
mutant(K, "        if (kept < SIZE) {", "        if (kept < SIZE - 1) {", "entry: keeps one character less")
mutant(K, "        if (kept < SIZE) {", "        if (kept <= SIZE) {",
       "entry: keeps one character more, past the storage")
mutant(K, "        std::ungetc(c, stdin);\n", "        // the separator is dropped\n",
       "entry: the separator after a token is consumed, not put back",
       equivalent="the byte put back is always white space, and the next read starts by "
       "skipping white space; after the key nothing more is read")
mutant(K, "        std::ungetc(c, stdin);\n", "        std::getchar();\n",
       "entry: one byte after the separator read and dropped")
mutant(K, "    } else if (std::ferror(stdin) != 0) {\n        return READ_FAILED;\n    }\n    return READ_OK;",
       "    }\n    return READ_OK;", "entry: a read that fails in the middle of a token is not noticed")
mutant(K, "        std::fputs(prompt, stdout);\n        std::fflush(stdout);",
       "        std::fputs(prompt, stdout);", "prompt not flushed before the read")
mutant(K, "            const int reason = errno;", "            const int reason = 0;",
       "read error: the errno is not kept")
mutant(K, "            std::putchar('\\n');\n            std::fprintf(stderr, \"keyshift: read error",
       "            std::fprintf(stderr, \"keyshift: read error", "read error: the dialogue line is not ended")
mutant(K, "            std::putchar('\\n');\n            std::fprintf(stderr, \"keyshift: end",
       "            std::fprintf(stderr, \"keyshift: end", "end of input: the dialogue line is not ended")
mutant(K, "reason != 0 ? std::strerror(reason) : \"input failed\");",
       "\"input failed\");", "read error: the reason not given")
mutant(K, "\"keyshift: read error: %s\\n\"", "\"keyshift: read error: %s\"",
       "read error: the message has no line end")
mutant(K, "\"keyshift: end of input before the %s was entered\\n\"",
       "\"keyshift: end of input before the %s was entered\"", "end of input: no line end")
mutant(K, "\"keyshift: end of input before the %s was entered\\n\"",
       "\"keyshift: read error: %s\\n\"", "end of input reported as a read error")
mutant(K, "        if (result == READ_END) {", "        if (false) {",
       "end of input taken for an entry")
mutant(K, "        done = ischaracter(entry, SIZE);", "        done = ischaracter(entry, SIZE - 1);",
       "digit test over one position less")
mutant(K, "        if (done == 0) {\n            std::fputs(\"Warning",
       "        if (done != 0) {\n            std::fputs(\"Warning", "warning for accepted entries")
mutant(K, "\"Warning : Please enter only character, not number!\\n\\n\"",
       "\"Warning : Please enter only character, not number!\\n\"", "warning without its blank line")
mutant(K, "            if (text[i] == alphabetUpperCase[j] || text[i] == alphabetLowerCase[j]) {",
       "            if (text[i] == alphabetUpperCase[j]) {", "numbering: lower case not numbered")
mutant(K, "            if (text[i] == alphabetUpperCase[j] || text[i] == alphabetLowerCase[j]) {",
       "            if (text[i] == alphabetLowerCase[j]) {", "numbering: upper case not numbered")
mutant(K, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {\n            if (text[i]",
       "        for (int j = 0; j < ALPHABET_LENGTH - 1; ++j) {\n            if (text[i]",
       "numbering: z not numbered")
mutant(K, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {\n            if (text[i]",
       "        for (int j = 0; j <= ALPHABET_LENGTH; ++j) {\n            if (text[i]",
       "numbering: the alphabets' terminating zero matches a NUL (number 26)")
mutant(K, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {\n            if (text[i]",
       "        for (int j = 1; j < ALPHABET_LENGTH; ++j) {\n            if (text[i]",
       "numbering: a not numbered", equivalent="a is numbered 0, which every element holds "
       "before numbering")
mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        for (int j = 0;",
       "    for (int i = 0; i < SIZE - 1; ++i) {\n        for (int j = 0;",
       "numbering: the last position not numbered")
mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        for (int j = 0;",
       "    for (int i = 0; i <= SIZE; ++i) {\n        for (int j = 0;",
       "numbering: one position past the entry numbered", bounds=True)
mutant(K, "    for (int i = 0; i < SIZE; ++i) {\n        for (int j = 0;",
       "    for (int i = 0; i < SIZE && text[i] != '\\0'; ++i) {\n        for (int j = 0;",
       "numbering: stops at the first NUL")
mutant(K, "                numbers[i] = j;", "                numbers[i] = j + 1;", "numbering: A is 1")
mutant(K, "    for (int i = 0; i < PLAIN_LENGTH; ++i) {\n        std::printf(\"%d \", numbers[i % SIZE]);",
       "    for (int i = 0; i < PLAIN_LENGTH - 1; ++i) {\n        std::printf(\"%d \", numbers[i % SIZE]);",
       "rows: nine numbers")
mutant(K, "    for (int i = 0; i < PLAIN_LENGTH; ++i) {\n        std::printf(\"%d \", numbers[i % SIZE]);",
       "    for (int i = 0; i < PLAIN_LENGTH + 1; ++i) {\n        std::printf(\"%d \", numbers[i % SIZE]);",
       "rows: eleven numbers")
mutant(K, "std::printf(\"%d \", numbers[i % SIZE]);",
       "std::printf(\"%d \", numbers[(i + 1) % SIZE]);", "rows: each number from the next position")
mutant(K, "reason != 0 ? std::strerror(reason) : \"input failed\");",
       "std::strerror(reason));", "read error: no words for a missing reason",
       equivalent="a read that fails sets errno, and nothing between it and the copy of errno "
       "changes errno, so the reason is never 0")
mutant(K, "std::printf(\"%d \", numbers[i % SIZE]);", "std::printf(\"%d\", numbers[i % SIZE]);",
       "rows: numbers without the blank after them")
mutant(K, "std::printf(\"%d \", numbers[i % SIZE]);", "std::printf(\"%d \", numbers[i % KEY_LENGTH]);",
       "rows: every row repeats its first five numbers")
mutant(K, "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "    for (int period = 1; period * KEY_LENGTH < PLAIN_LENGTH; ++period) {",
       "blocks: only the first enciphered")
mutant(K, "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH + 1; ++period) {",
       "blocks: bound one above the plain text",
       equivalent="period 3 gives 15, above 11 as above 10: the same two blocks")
mutant(K, "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH + KEY_LENGTH; ++period) {",
       "blocks: a third block, past the arrays", bounds=True)
mutant(K, "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "    for (int period = 2; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "blocks: period starts at 2, so the first block is 0 to 9",
       equivalent="each position's sum depends only on the position; the one block of "
       "positions 0 to 9 sets every position the two blocks set")
mutant(K, "    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "    for (int period = 0; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {",
       "blocks: period starts at 0")
mutant(K, "    int startPoint = 0;", "    int startPoint = 1;", "blocks: position 0 not enciphered")
mutant(K, "        startPoint += KEY_LENGTH;", "        startPoint += KEY_LENGTH + 1;",
       "blocks: position 5 not enciphered")
mutant(K, "        startPoint += KEY_LENGTH;", "        startPoint += KEY_LENGTH - 1;",
       "blocks: position 4 enciphered twice",
       equivalent="each position's sum depends only on the position; doing it twice writes the "
       "same number")
mutant(K, "        startPoint += KEY_LENGTH;\n", "",
       "blocks: the second block starts at 0 again",
       equivalent="the second block does positions 0 to 9, writing the first block's numbers "
       "again: each position's sum depends only on the position")
mutant(K, "        for (int i = startPoint; i < period * KEY_LENGTH; ++i) {",
       "        for (int i = startPoint; i < period * KEY_LENGTH - 1; ++i) {",
       "blocks: the last position of each block not enciphered")
mutant(K, "        for (int i = startPoint; i < period * KEY_LENGTH; ++i) {",
       "        for (int i = startPoint; i <= period * KEY_LENGTH; ++i) {",
       "blocks: one position past each block, past the array at the end", bounds=True)
mutant(K, "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;",
       "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % (ALPHABET_LENGTH - 1);",
       "sum modulo 25")
mutant(K, "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;",
       "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % (ALPHABET_LENGTH + 1);",
       "sum modulo 27")
mutant(K, "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;",
       "(plainTextNumbers[i] + cipherNumbers[(i + 1) % KEY_LENGTH]) % ALPHABET_LENGTH;",
       "sum with the key shifted by one")
mutant(K, "(plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;",
       "(plainTextNumbers[i] - cipherNumbers[i % KEY_LENGTH] + ALPHABET_LENGTH) % ALPHABET_LENGTH;",
       "deciphers instead")
mutant(K, "    for (int i = 0; i < PLAIN_LENGTH; ++i) {\n        cipherText[i]",
       "    for (int i = 0; i < PLAIN_LENGTH - 1; ++i) {\n        cipherText[i]",
       "cipher text: the last letter not set")
mutant(K, "        cipherText[i] = alphabetUpperCase[cipherTextNumbers[i]];",
       "        cipherText[i] = alphabetLowerCase[cipherTextNumbers[i]];", "cipher text in lower case")
mutant(K, "    std::fwrite(cipherText, 1, PLAIN_LENGTH, stdout);",
       "    std::fwrite(cipherText, 1, PLAIN_LENGTH - 1, stdout);", "cipher text: nine letters")
mutant(K, "    std::fputs(\"\\n\\n\", stdout);\n    return finishOutput(0);",
       "    std::fputs(\"\\n\", stdout);\n    return finishOutput(0);", "report ends with one newline")
mutant(K, "                plainText, PLAIN_LENGTH) ||", "                plainText, PLAIN_LENGTH) &&",
       "a key is asked for only when the plain text failed")
mutant(K, "\"Please enter a string for ciphering as 5 bit without space : \", \"key\"",
       "\"Please enter a string for ciphering as 5 bit without space : \", \"plain text\"",
       "end of input at the key names the plain text")
mutant(K, "    errno = 0;\n    if (std::fflush(stdout) != 0",
       "    if (std::fflush(stdout) != 0", "write error: a stale errno may be given as the reason")
mutant(K, "if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {",
       "if (std::fflush(stdout) != 0) {", "write error: an earlier failed write not noticed")
mutant(K, "errno != 0 ? std::strerror(errno) : \"output failed\");",
       "std::strerror(errno));", "write error: \"Success\" for a lost reason")
mutant(K, "\"keyshift: write error: %s\\n\"", "\"keyshift: write error: %s\"",
       "write error: the message has no line end")
mutant(K, "        return finishOutput(1);", "        return finishOutput(0);",
       "a run stopped by its input exits with 0")

# ---------------------------------------------------------------- dotdash

D = "dotdash"

mutant(D, "    while (length < SIZE - 1) {", "    while (length < SIZE) {",
       "line: 50 characters read, the terminator past the buffer")
mutant(D, "    while (length < SIZE - 1) {", "    while (length < SIZE - 2) {", "line: 48 characters read")
mutant(D, "            if (std::ferror(stdin) != 0) {\n                return -1;\n            }\n", "",
       "line: a failed read taken for the end of the line")
mutant(D, "            if (std::ferror(stdin) != 0) {\n                return -1;",
       "            if (std::ferror(stdin) == 0) {\n                return -1;",
       "line: end of input taken for a failed read")
mutant(D, "        if (c == '\\n') {\n            break;\n        }\n", "",
       "line: reading goes on past the newline")
mutant(D, "        line[length++] = static_cast<char>(c);\n        if (c == '\\n') {\n            break;",
       "        if (c == '\\n') {\n            break;\n        }\n        line[length++] = static_cast<char>(c);\n"
       "        if (false) {\n            break;",
       "line: a newline is not stored, and ends the line whenever it comes",
       equivalent="a newline that comes within the first 49 bytes ends the line either way, "
       "stored only to be removed again; a newline after 49 bytes is never read either way, "
       "and nothing is read after the line")
mutant(D, "    line[length] = '\\0';\n    return length;",
       "    if (length == SIZE - 1 && line[length - 1] != '\\n') {\n"
       "        for (int c = std::getchar(); c != EOF && c != '\\n'; c = std::getchar()) {\n"
       "        }\n        if (std::ferror(stdin) != 0) {\n            return -1;\n        }\n    }\n"
       "    line[length] = '\\0';\n    return length;",
       "line: the rest of a long line is read and dropped")
mutant(D, "    line[length] = '\\0';\n    return length;", "    return length;",
       "line: no terminating zero",
       equivalent="nothing reads the terminator: the line is written with fwrite by its length, "
       "and both loops stop at the length")
mutant(D, "    if (length > 0 && line[length - 1] == '\\n') {",
       "    if (length > 1 && line[length - 1] == '\\n') {",
       "a line that is only a newline keeps it")
mutant(D, "    if (length > 0 && line[length - 1] == '\\n') {",
       "    if (line[length - 1] == '\\n') {",
       "the byte before the buffer is tested on an empty read", bounds=True)
mutant(D, "        line[--length] = '\\0';", "        line[length - 1] = '\\0';",
       "the newline becomes a NUL that is shown")
mutant(D, "        line[--length] = '\\0';", "        --length;", "the newline is dropped, not cleared",
       equivalent="nothing reads past the length (see the terminating zero)")
mutant(D, "        if (line[i] >= 'A' && line[i] <= 'Z') {", "        if (line[i] > 'A' && line[i] <= 'Z') {",
       "lowering: A is not lowered")
mutant(D, "        if (line[i] >= 'A' && line[i] <= 'Z') {", "        if (line[i] >= 'A' && line[i] < 'Z') {",
       "lowering: Z is not lowered")
mutant(D, "        if (line[i] >= 'A' && line[i] <= 'Z') {", "        if (line[i] >= '@' && line[i] <= 'Z') {",
       "lowering: @ is lowered to a backquote")
mutant(D, "        if (line[i] >= 'A' && line[i] <= 'Z') {", "        if (line[i] >= 'A' && line[i] <= '[') {",
       "lowering: [ is lowered to {")
mutant(D, "    for (int i = 0; i < length; ++i) {\n        if (line[i] >= 'A'",
       "    for (int i = 0; i < length - 1; ++i) {\n        if (line[i] >= 'A'",
       "lowering: the last character not lowered")
mutant(D, "    for (int i = 0; i < length; ++i) {\n        if (line[i] >= 'A'",
       "    for (int i = 0; i <= length; ++i) {\n        if (line[i] >= 'A'",
       "lowering: the terminator looked at too",
       equivalent="the terminator is a NUL, which is no capital and stays as it is")
mutant(D, "    std::fwrite(line, 1, static_cast<std::size_t>(length), stdout);",
       "    std::fwrite(line, 1, static_cast<std::size_t>(length + 1), stdout);",
       "the line is shown with its terminator")
mutant(D, "    for (int i = 0; i < length; ++i) {\n        for (int j = 0;",
       "    for (int i = 0; i < length - 1; ++i) {\n        for (int j = 0;",
       "encoding: the last character not encoded")
mutant(D, "    for (int i = 0; i < length; ++i) {\n        for (int j = 0;",
       "    for (int i = 0; i <= length; ++i) {\n        for (int j = 0;",
       "encoding: the terminator looked at too",
       equivalent="the terminator is a NUL, which matches no letter of the alphabet")
mutant(D, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {",
       "        for (int j = 0; j <= ALPHABET_LENGTH; ++j) {",
       "encoding: the alphabet's terminating zero matches a NUL")
mutant(D, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {",
       "        for (int j = 0; j < ALPHABET_LENGTH - 1; ++j) {", "encoding: z not encoded")
mutant(D, "        for (int j = 0; j < ALPHABET_LENGTH; ++j) {",
       "        for (int j = 1; j < ALPHABET_LENGTH; ++j) {", "encoding: a not encoded")
mutant(D, "std::printf(\"%s   \", morseCode[j]);", "std::printf(\"%s  \", morseCode[j]);",
       "codes followed by two blanks")
mutant(D, "\"*-\",   \"-***\",", "\"-***\",   \"*-\",", "codes of a and b swapped")
mutant(D, "std::printf(\"%s   \", morseCode[j]);",
       "std::printf(\"%s   \", morseCode[(j + 1) % ALPHABET_LENGTH]);", "each letter gets the next one's code")
mutant(D, "reason != 0 ? std::strerror(reason) : \"input failed\");",
       "std::strerror(reason));", "read error: no words for a missing reason",
       equivalent="a read that fails sets errno, and it is kept right after the read")
mutant(D, "\"-*--\", \"--**\"}", "\"-*--\", \"--*\"}", "code of z shortened")
mutant(D, "    std::fputs(\"\\n\\n\\n\", stdout);", "    std::fputs(\"\\n\\n\", stdout);",
       "output ends with two newlines")
mutant(D, "    std::fflush(stdout);\n    int length", "    int length", "prompt not flushed before the read")
mutant(D, "    if (length < 0) {", "    if (length <= 0) {", "an empty line taken for a failed read")
mutant(D, "\"dotdash: read error: %s\\n\"", "\"dotdash: read error: %s\"",
       "read error: the message has no line end")
mutant(D, "\"dotdash: write error: %s\\n\"", "\"dotdash: write error: %s\"",
       "write error: the message has no line end")
mutant(D, "        const int reason = errno;", "        const int reason = 0;",
       "read error: the errno is not kept")
mutant(D, "        std::putchar('\\n');\n        std::fprintf(stderr, \"dotdash: read error",
       "        std::fprintf(stderr, \"dotdash: read error", "read error: the dialogue line is not ended")
mutant(D, "reason != 0 ? std::strerror(reason) : \"input failed\");",
       "\"input failed\");", "read error: the reason not given")
mutant(D, "    errno = 0;\n    if (std::fflush(stdout) != 0",
       "    if (std::fflush(stdout) != 0", "write error: a stale errno may be given as the reason")
mutant(D, "if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {",
       "if (std::fflush(stdout) != 0) {", "write error: an earlier failed write not noticed")
mutant(D, "errno != 0 ? std::strerror(errno) : \"output failed\");",
       "std::strerror(errno));", "write error: \"Success\" for a lost reason")
mutant(D, "        return finishOutput(1);", "        return finishOutput(0);",
       "a failed read exits with 0")

# ---------------------------------------------------------------- countup

C = "countup"

mutant(C, "    while (i < 20) {", "    while (i <= 20) {", "counts to 21")
mutant(C, "    while (i < 20) {", "    while (i < 19) {", "counts to 19")
mutant(C, "    int i = 0;", "    int i = 1;", "starts at 2")
mutant(C, "        ++i;\n        std::printf(\"%d\\n\", i);", "        std::printf(\"%d\\n\", i);\n        ++i;",
       "counts from 0")
mutant(C, "std::printf(\"%d\\n\", i);", "std::printf(\"%d \", i);", "numbers not on lines of their own")
mutant(C, "    errno = 0;\n", "", "write error: errno not cleared before the flush",
       equivalent="the 51 bytes fit stdio's buffer, so the flush is the one write: when the "
       "check fires the flush has failed and set errno itself")
mutant(C, "if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {",
       "if (std::fflush(stdout) != 0) {", "write error: an earlier failed write not noticed",
       equivalent="there is no earlier write: the flush is the one write (see above), and its "
       "failure is its return value")
mutant(C, "if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {",
       "if (std::ferror(stdout) != 0) {", "write error: not flushed before the check")
mutant(C, "errno != 0 ? std::strerror(errno) : \"output failed\");",
       "std::strerror(errno));", "write error: \"Success\" for a lost reason",
       equivalent="the message is written only after the failed flush set errno (see above)")
mutant(C, "\"countup: write error: %s\\n\"", "\"countup: write error: %s\"",
       "write error: the message has no line end")
mutant(C, "        return 1;\n    }\n    return 0;", "        return 0;\n    }\n    return 0;",
       "a failed write exits with 0")


# ---------------------------------------------------------------- the pass

def is_static(path):
    """True when the ELF file at path has no program interpreter."""
    with open(path, "rb") as f:
        head = f.read(64)
        if head[:4] != b"\x7fELF" or head[4] != 2:
            raise SystemExit(f"{path}: not a 64-bit ELF file")
        phoff, = struct.unpack_from("<Q", head, 32)
        phentsize, phnum = struct.unpack_from("<HH", head, 54)
        for i in range(phnum):
            f.seek(phoff + i * phentsize)
            kind, = struct.unpack("<I", f.read(4))
            if kind == 3:  # PT_INTERP
                return False
    return True


SANITIZE = ["-fsanitize=address,undefined", "-fno-sanitize-recover=all", "-fno-omit-frame-pointer",
            "-g"]


def compile_program(source_text, workdir, program, static, sanitize=False):
    """Builds programs/<program> in workdir: -O2 and, like the release build,
    static if it is; with sanitize, as the asan preset builds (dynamic)."""
    os.makedirs(workdir, exist_ok=True)
    source = os.path.join(workdir, "main.cpp")
    with open(source, "w") as f:
        f.write(source_text)
    binary = os.path.join(workdir, "programs", program)
    os.makedirs(os.path.dirname(binary), exist_ok=True)
    if sanitize:
        flags = ["-O1"] + SANITIZE
    else:
        flags = ["-O2"] + (["-static"] if static else [])
    command = ["g++", "-std=c++17"] + flags + [source, "-o", binary]
    done = subprocess.run(command, capture_output=True, text=True)
    return done.returncode == 0, done.stderr


def run_suite(args, programs_dir):
    """Runs the suite against programs_dir; returns (passed, names of failed tests)."""
    command = [args.runner, f"--programs={programs_dir}", f"--table={args.table}",
               "--gtest_brief=1"]
    if args.gtest_filter:
        command.append(f"--gtest_filter={args.gtest_filter}")
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=600,
                              stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return False, ["(the suite did not end in 10 minutes)"]
    failed = sorted(set(re.findall(r"^\[  FAILED  \] ([\w./]+)", done.stdout, re.M)))
    if done.returncode != 0 and not failed:
        failed = [f"(runner exited with {done.returncode})"]
    return done.returncode == 0, failed


def try_build(args, number, m, sources, static, sanitize):
    """Builds one mutant (or, with find None, an unchanged program) one way and
    runs the suite against it."""
    program = m["program"]
    workdir = tempfile.mkdtemp(prefix=f"mutant-{number:03d}-", dir=args.scratch)
    try:
        programs_dir = os.path.join(workdir, "programs")
        os.makedirs(programs_dir)
        for other in PROGRAMS:
            if other != program:
                os.symlink(os.path.join(args.bin, other), os.path.join(programs_dir, other))
        text = sources[program]
        if m["find"] is not None:
            text = text.replace(m["find"], m["replace"], 1)
        ok, errors = compile_program(text, workdir, program, static, sanitize)
        if not ok:
            return {"outcome": "does not compile", "detail": errors.strip().splitlines()[:3]}
        killers = []
        for _ in range(args.repeat):
            passed, failed = run_suite(args, programs_dir)
            if passed:
                return {"outcome": "survived", "detail": []}
            killers = failed
        return {"outcome": "killed", "detail": killers}
    finally:
        if not args.keep:
            shutil.rmtree(workdir, ignore_errors=True)


def try_one(args, number, m, sources, static):
    """The release-style build, then for a bounds mutant that survives it the
    sanitized one."""
    result = try_build(args, number, m, sources, static, sanitize=False)
    if result["outcome"] == "survived" and m.get("bounds"):
        result = try_build(args, number, m, sources, static, sanitize=True)
        result["detail"] = [f"{name} (sanitized build)" for name in result["detail"]]
    return result


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(root, "build", "release"),
                        help="the build whose programs and test runner are used")
    parser.add_argument("--jobs", type=int, default=6, help="mutants tested at a time (at most 6)")
    parser.add_argument("--only", default="", help="only mutants whose id or description match")
    parser.add_argument("--repeat", type=int, default=1,
                        help="run the suite up to N times per mutant; it survives if one run passes")
    parser.add_argument("--gtest-filter", dest="gtest_filter", default="",
                        help="run only these tests (the final pass runs them all)")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folders")
    args = parser.parse_args()
    args.jobs = max(1, min(args.jobs, 6))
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
    chosen = [m for m in MUTANTS
              if re.search(args.only, m["id"]) or re.search(args.only, m["what"])]
    if args.list:
        for m in chosen:
            mark = "  [equivalent]" if m["equivalent"] else \
                "  [awaits a check]" if m["awaiting"] else ""
            print(f"{m['id']}  {m['what']}{mark}")
        return 0

    sources = {}
    for program in PROGRAMS:
        with open(os.path.join(root, program, "main.cpp")) as f:
            sources[program] = f.read()
    bad = False
    for m in chosen:
        found = sources[m["program"]].count(m["find"])
        if found != 1 or m["find"] == m["replace"]:
            print(f"NOT A MUTANT {m['id']}: its text occurs {found} times in "
                  f"{m['program']}/main.cpp" + (" and is not changed" if found == 1 else ""))
            bad = True
    if bad:
        return 1
    static = is_static(os.path.join(args.bin, "randtest"))
    os.makedirs(os.path.join(args.build, "mutants"), exist_ok=True)
    args.scratch = tempfile.mkdtemp(prefix="pass-", dir=os.path.join(args.build, "mutants"))

    # The unchanged programs, built this way, must pass; otherwise every kill is in doubt.
    controls = [{"program": p, "find": None, "replace": None, "id": f"{p}-unchanged",
                 "sanitize": False} for p in sorted({m["program"] for m in chosen})]
    controls += [{"program": p, "find": None, "replace": None, "id": f"{p}-unchanged-sanitized",
                  "sanitize": True} for p in sorted({m["program"] for m in chosen if m["bounds"]})]
    status = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(
            lambda im: try_build(args, im[0], im[1], sources, static, im[1]["sanitize"]),
            enumerate(controls)))
        for control, result in zip(controls, results):
            if result["outcome"] != "survived":
                print(f"CONTROL FAILED {control['id']}: {result['outcome']} {result['detail']}")
                status = 1
        if status:
            return status
        futures = {pool.submit(try_one, args, 100 + i, m, sources, static): m
                   for i, m in enumerate(chosen)}
        lines = []
        tally = {"killed": 0, "survived": 0, "equivalent": 0, "does not compile": 0}
        for future in concurrent.futures.as_completed(futures):
            m = futures[future]
            result = future.result()
            outcome = result["outcome"]
            if outcome == "does not compile":
                line = f"NOT A MUTANT  {m['id']}  {m['what']}: does not compile: {result['detail']}"
                status = 1
            elif outcome == "killed" and m["equivalent"]:
                line = (f"WRONGLY EQUIVALENT  {m['id']}  {m['what']}: killed by "
                        f"{', '.join(result['detail'][:4])}")
                status = 1
            elif outcome == "killed":
                line = f"killed     {m['id']}  {m['what']}  by {', '.join(result['detail'][:3])}"
            elif m["equivalent"]:
                outcome = "equivalent"
                line = f"equivalent {m['id']}  {m['what']}: {m['equivalent']}"
            elif m["awaiting"]:
                line = f"SURVIVED   {m['id']}  {m['what']}: awaits a check: {m['awaiting']}"
                status = 1
            else:
                line = f"SURVIVED   {m['id']}  {m['what']}"
                status = 1
            tally[outcome] += 1
            lines.append((m["number"], line))
            print(line, flush=True)
    shutil.rmtree(args.scratch, ignore_errors=True)
    print("\nIn order, all but the killed ones:")
    for _, line in sorted(lines):
        if not line.startswith("killed"):
            print(line)
    print(f"\n{len(chosen)} mutants: {tally['killed']} killed, {tally['survived']} survived, "
          f"{tally['equivalent']} equivalent (survived as argued), "
          f"{tally['does not compile']} did not compile")
    return status


if __name__ == "__main__":
    sys.exit(main())
