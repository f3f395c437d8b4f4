// What every test of the runner shares: which build of the programs it runs
// and how to start one of them.
#pragma once

#include "child.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace classicrypt_test {

struct Build {
    std::string programsDir;           // where the programs are
    std::vector<std::string> launcher; // e.g. wine64 or valgrind, with its options
    bool windows = false;              // programs end in .exe; table cases check CRLF line ends
    double timeoutSeconds = 10.0;
};

const Build &build();

// `request` (what is typed, the streams), made to start `program` of the
// build under test.
ChildRequest requestFor(const std::string &program, ChildRequest request = {});

// Why streams of that kind cannot be set up for this build (a Windows
// program under wine, a system without what the kind needs), or empty.
std::string whySkipped(const StreamKind &streams);

// text cut at each separator, the empty pieces left out.
std::vector<std::string> split(const std::string &text, char separator);

// The programs of the build, as the build lists them.
const std::vector<std::string> &programs();

// Runs `program` with `input` typed at once, its streams set up as the kind
// of that name says.
ChildResult runProgram(const std::string &program, const std::string &input,
                       const std::string &streams = "pipes");

// The hostile inputs that tests/stress_tests.cpp feeds program, each with a
// short description; none when it sets out none for it.
std::vector<std::pair<std::string, std::string>> hostileInputsFor(const std::string &program);

// Runs every input of program (its table cases' inputs and steps, its hostile
// inputs and the entries generated for it) on every kind of streams, with
// stdin ended and left open, through the program in dirA and through each of
// dirsB, and compares all that a run shows (--compare). Of the runs in that
// order it takes every parts-th one from the part-th on (0-based). Writes,
// for each of dirsB, the first difference or what was compared to out;
// returns the exit status for the runner.
int compare(const std::string &dirA, const std::vector<std::string> &dirsB,
            const std::string &program, const std::string &table, std::size_t part,
            std::size_t parts, std::ostream &out);

// Runs each case of the draft table at path and writes to out what its
// program did, as the table entries that pin it (--record); the draft may
// use the names of table. Returns the exit status for the runner.
int record(const std::string &path, const std::string &table, std::ostream &out);

} // namespace classicrypt_test
