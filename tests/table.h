// The dialogue table: each case names a program, what is typed, the exact
// bytes expected on stdout and stderr, and the exit status.
#pragma once

#include "child.h"

#include <map>
#include <string>
#include <vector>

namespace classicrypt_test {

// What a case expects of the program's run.
struct Expected {
    std::string out;
    int status = 0;
    std::string err; // what stderr holds (nothing, unless the case says); see ANY_WORDS
};

struct DialogueCase {
    std::string name;
    std::string file; // the table file the case is in
    int line = 0;     // where the case starts in it
    std::string program;
    ChildRequest request; // what is typed and how the streams are set up; the
                          // runner adds the command and the build's settings
    Expected expected;
};

// Named pieces of text for a table's values: name, bytes.
using Names = std::map<std::string, std::string>;

// The names a table may use without defining them: the words the system gives
// for the errors that the streams kinds cause, as a program prints them after
// its own text ("randtest: read error: " EISDIR_TEXT "\n"). Natively they are
// the C library's (strerror): the programs call it too, so what a case pins is
// that the program names the right errno, not how the library words it.
struct SystemWords {
    const char *name;
    int error;
};
const std::vector<SystemWords> &systemWords();

// Under wine, the Windows runtime does not say what the C library says, nor
// the same for the same failure: every failed read of a closed stdin, a
// directory or a reset connection is "Invalid argument"; a write to /dev/full
// leaves no errno ("output failed"); a closed stdout is "Bad file descriptor"
// to three programs and "output failed" to countup. There the names stand for
// whatever words the program gives, and the rest of the message, up to its
// line end, is still checked whole. This marks where such words are.
constexpr char ANY_WORDS[] = "\x1b{words}";

// Those names and their words, natively; for Windows programs, each ANY_WORDS.
Names systemWordNames(bool windows);

// Whether actual is expected, where each ANY_WORDS in expected stands for one
// or more bytes other than a newline.
bool matchesWithWords(const std::string &expected, const std::string &actual);

// Why a case on request's streams cannot type what request types (its input
// or steps), or empty when it can.
std::string whyNotTypedThere(const ChildRequest &request);

// Reads the table, whose cases may name only the given programs; throws
// std::runtime_error naming the file and line of a malformed entry and what
// is wrong with it. names, when given, holds the
// names the table may use without defining them (a name of its own must not
// be one of them), and gets the table's own defines added.
std::vector<DialogueCase> loadTable(const std::string &path,
                                    const std::vector<std::string> &programs,
                                    Names *names = nullptr);

} // namespace classicrypt_test
