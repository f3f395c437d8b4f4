// What every test of the runner shares: which build of the programs it runs
// and how to start one of them.
#pragma once

#include "child.h"
#include "table.h"

#include <ostream>
#include <string>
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

// The table the suite runs: its file, its cases, and the names its values
// may use (its defines and the system's words), for tests that take data of
// the table's rather than spell it out again.
struct LoadedTable {
    std::string path;
    std::vector<DialogueCase> cases;
    Names names;
};
const LoadedTable &table();

// The programs of the build, as the build lists them.
const std::vector<std::string> &programs();

// Runs `program` with `input` typed at once, its streams set up as the kind
// of that name says.
ChildResult runProgram(const std::string &program, const std::string &input,
                       const std::string &streams = "pipes");

// A case's request, made ready to start its program in the build under test.
ChildRequest requestForCase(const DialogueCase &dialogue);

// Runs each case of the table file at path whose name matches the regular
// expression chosen, and writes what its program did into the file, in place,
// as its stdout, status, signal, stderr and unread entries (--record,
// tests/record.cpp); says on out what it did with each. A file other than table may use the
// names of table. Returns the exit status for the runner: 0 when every case
// was recorded, 1 when one could not be. Throws std::runtime_error when the
// file is faulty or no case matches.
int record(const std::string &path, const std::string &table, const std::string &chosen,
           std::ostream &out);

} // namespace classicrypt_test
