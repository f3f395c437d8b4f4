// What every test of the runner shares: which build of the programs it runs
// and how to start one of them.
#pragma once

#include "harness/child.h"
#include "table.h"

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace classicrypt_test {

struct Build {
    std::string programsDir;           // where the programs are
    std::vector<std::string> launcher; // e.g. wine64 or valgrind, with its options
    bool windows = false;              // programs end in .exe; table cases check CRLF line ends
    bool wasi = false;                 // programs end in .wasm, which the launcher runs under WASI
    double timeoutSeconds = 10.0;
    std::size_t faultEvery = 1; // the kinds that fault each write: every write, or every n-th
};

const Build &build();

// The file of program in the build's programs folder, or in dir: its name,
// with the build's ending (.exe, .wasm) if it has one.
std::string programFile(const std::string &program, const std::string &dir = "");

// `request` (what is typed, the streams), made to start `program` of the
// build under test: the one in its programs' folder, or in dir.
ChildRequest requestFor(const std::string &program, ChildRequest request = {},
                        const std::string &dir = "");

// Why a test cannot run here. need names what this machine lacks for it, as
// CLASSICRYPT_ALLOWED_SKIPS names it; nullptr when the skip comes with the
// build under test and is allowed wherever that build is tested (a Windows
// program under wine, say).
struct Skip {
    const char *need = nullptr;
    std::string reason; // empty: nothing stands in the way
};

// Why streams of that kind cannot be set up for this build (a Windows
// program under wine, a system without what the kind needs); the reason is
// empty when they can.
Skip whySkipped(const StreamKind &streams);

// What a run may be allowed to lack (CLASSICRYPT_ALLOWED_SKIPS, a list of
// these names): each is something some tests need that not every machine
// has.
struct Need {
    const char *name;
    const char *what;
};
const std::vector<Need> &needs();

// Whether a test may be skipped for want of need: always where
// CLASSICRYPT_ALLOWED_SKIPS is not set (and for a need of nullptr), else
// only where it names need. Throws for a name that needs() does not list.
bool skipAllowed(const char *need);

// What a skip says: its reason, and why it is allowed here; for a skip that
// is not allowed, why the test fails instead.
std::string skipMessage(const Skip &skip);

// What is wrong with CLASSICRYPT_ALLOWED_SKIPS (a name that is not among
// needs()); empty when nothing is.
std::string faultOfAllowedSkips();

// Skips the test for the reason that skip gives, if it gives one; fails it
// instead, at file:line, where that skip is not allowed.
#define SKIP_IF_AT(skip_expression, file, line)                                                    \
    if (const ::classicrypt_test::Skip skip_ = (skip_expression); skip_.reason.empty()) {          \
    } else if (!::classicrypt_test::skipAllowed(skip_.need)) {                                     \
        return GTEST_FAIL_AT(file, line) << ::classicrypt_test::skipMessage(skip_);                \
    } else                                                                                         \
        GTEST_SKIP() << ::classicrypt_test::skipMessage(skip_)
#define SKIP_IF(skip_expression) SKIP_IF_AT(skip_expression, __FILE__, __LINE__)

// The table the suite runs: its file, its cases, and the names its values
// may use (its defines and the system's words), for tests that take data of
// the table's rather than spell it out again.
struct LoadedTable {
    std::string path;
    std::vector<DialogueCase> cases;
    Names names;
};
const LoadedTable &table();

// The bytes of one of the table's names (or of names), for a test that
// takes them from the table; throws std::logic_error when it has no such
// name.
const std::string &named(const std::string &name, const Names &names = table().names);

// Why the run of a randtest case, whose table has names, cannot be recorded:
// randtest drew its sequence at random, which a later run would not draw
// again; empty when it did not (tests/randtest_random_tests.cpp).
std::string randomDrawIn(const DialogueCase &dialogue, const ChildResult &result,
                         const Names &names);

// text cut at each separator, the empty pieces left out.
std::vector<std::string> split(const std::string &text, char separator);

// The words of text, as white space separates them.
std::vector<std::string> words(const std::string &text);

// The programs of the build, as the build lists them.
const std::vector<std::string> &programs();

// Runs `program` with `input` typed at once, its streams set up as the kind
// of that name says.
ChildResult runProgram(const std::string &program, const std::string &input,
                       const std::string &streams = "pipes");

// The hostile inputs that tests/stress_tests.cpp feeds program, each with a
// short description; throws std::logic_error when it sets out none for it.
std::vector<std::pair<std::string, std::string>> hostileInputsFor(const std::string &program);

// A number from 0 to limit - 1, drawn evenly, for the inputs that a fixed
// seed makes the same on every run.
std::size_t below(std::mt19937 &generator, std::size_t limit);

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

// A case's request, made ready to start its program in the build under test.
ChildRequest requestForCase(const DialogueCase &dialogue);

// Runs each case of the table file at path whose name matches the regular
// expression chosen, and writes what its program did into the file, in place,
// as its stdout (each answer marked where the program read it), status,
// signal, stderr and unread entries (--record, tests/record.cpp); says on out
// what it did with each. A file other than table may use the names of table. Returns the exit
// status for the runner: 0 when every case was recorded, 1 when one could not be. Throws
// std::runtime_error when the file is faulty or no case matches. standIns, when given, is a folder
// of programs run in place of the build's (the recorder's own tests), as they are: no launcher, the
// system's words.
int record(const std::string &path, const std::string &table, const std::string &chosen,
           std::ostream &out, const std::string &standIns = "");

// A case of a kind that faults a write of each run, as the recorder writes
// it: the run without a fault, with the ending, stderr and unread of the
// faulted runs (the last of them), and in answeredAt each answer's mark:
// where the program read it when it waited (atWaits: the runner sees where
// it waits; a kind whose stdin is a file is never waited for), or, for a file,
// where the first write that finds it used starts. Every faulted run must
// show what the case's one entry then says of it (expectedAtWrite); else
// wrong says where one does not.
ChildResult faultedRunsRecorded(const DialogueCase &dialogue, ChildRequest request, bool atWaits,
                                std::string &wrong);

} // namespace classicrypt_test
