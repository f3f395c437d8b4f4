// The dialogue table: each case names a program, what is typed, the exact
// bytes expected on stdout and stderr, and the exit status.
#pragma once

#include "harness/child.h"

#include <istream>
#include <map>
#include <string>
#include <vector>

namespace classicrypt_test {

// What a case expects of the program's run.
struct Expected {
    std::string out;
    int status = 0;
    std::string err; // what stderr holds (nothing, unless the case says); see ANY_WORDS
    // The signal that ends the program, by number; 0 when it exits.
    int signal = 0;
    // What stdin holds for the next reader when the program has ended, for
    // the kinds that see it (seesUnread): nothing, unless the case says.
    std::string unread;
};

// The signals a case may expect by name ("signal SIGPIPE").
struct SignalName {
    const char *name;
    int number;
};
const std::vector<SignalName> &signalNames();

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
// WebAssembly programs are linked with wasi-libc, whose words are musl's;
// where they differ from this system's, wasi is musl's.
struct SystemWords {
    const char *name;
    int error;
    const char *wasi = nullptr;
};
const std::vector<SystemWords> &systemWords();

// Under wine, the Windows runtime does not say what the C library says, nor
// the same for the same failure: every failed read of a closed stdin, a
// directory or a reset connection is "Invalid argument". There the names
// stand for whatever words of the runtime's the program gives, but not for
// the programs' own words for a lost errno ("output failed", "input
// failed"), so that a program that loses the reason fails there too; the
// rest of the message, up to its line end, is still checked whole. This
// marks where such words are.
constexpr char ANY_WORDS[] = "\x1b{words}";

// Those names and their words, natively; for Windows programs, each
// ANY_WORDS; for WebAssembly programs, wasi-libc's.
Names systemWordNames(bool windows, bool wasi = false);

// Whether actual is expected, where each ANY_WORDS in expected stands for one
// or more bytes other than a newline.
bool matchesWithWords(const std::string &expected, const std::string &actual);

// What is typed into an interactive case is marked in its stdout, where the
// program reads it: `stdout PROMPT {"answer\n"} MORE_TEXT`. The parser makes
// each mark a step: its expect is the text of stdout since the mark before
// (all of it before the first), its send the text in the braces. A run types
// each answer once stdout shows the text before its mark, and the recorder
// learns the marks by typing each answer when the program waits for input
// (ChildRequest::answerAtWaits).
//
// A case of a kind that faults one write of each run (StreamKind::faultsEachWrite)
// states its dialogue once: its stdout is the whole dialogue, as a run
// without a fault writes it; its status, signal and stderr are those of every
// run with a fault; and the marks say what the program has used by each
// write: an answer is used by every write that starts at or after its mark,
// and by none before. The answers not used yet are what is left unread there
// (for the kinds that see it, whose stdin file holds the answers), and the
// case's unread is what is left at a write after the last mark.
//
// Where each step's mark is in the case's stdout: the end of its expect,
// each expect following the one before.
std::vector<std::size_t> promptEnds(const std::vector<Step> &steps);

// What the case expects of its run with the fault at the write that starts
// at byte `before` of its stdout: the stdout before that byte, and what is
// left unread there.
Expected expectedAtWrite(const DialogueCase &dialogue, std::size_t before);

// A case of a kind that fails a read or a seek of stdin (StreamKind::faultsReads)
// states its dialogue once too: its stdout is the whole dialogue, its unread
// what the run without a fault leaves, and its status and stderr those of
// every run whose failed call counts. A failed call counts where the
// dialogue needs what it could not read, or could not give back: the run
// then holds the dialogue up to the expect of the step whose answer holds
// that byte (a read's first, and the target of the seek that comes right
// before a read; of any other seek, a give-back, the last byte used before
// its target), then the line end the program writes when
// its input fails, and leaves the file's rest from the offset the failed
// call found (for a read that did not count, the next read's). A read that
// asks for fewer bytes than the first is the C library reading on after a
// short read, ahead of the dialogue: it counts only where a later read
// shows the dialogue needed more; where none does, the run must be the run
// without a fault (false). calls are those of the run without a fault, k
// the one that fails (from 1); crlf: the file has CRLF line ends. The
// answer whose byte counts (from 0) goes to answer, where given.
bool expectedAtStdinCall(const DialogueCase &dialogue, bool crlf,
                         const std::vector<StdinCall> &calls, std::size_t k, Expected &expected,
                         std::size_t *answer = nullptr);

// One entry of a table file: its key line and the indented lines that
// continue it, joined by '\n' (line ends without their CR), and the number
// of each of those lines in the file. Comment and empty lines belong to none.
struct TableEntry {
    std::string text;
    std::vector<int> lines;
};
std::vector<TableEntry> readTableEntries(std::istream &file, const std::string &path);

// One item of a value: a string or a name, with its "* N" if it has one,
// or an answer in braces (of a case's stdout only).
struct ValueItem {
    std::size_t begin;     // where its text starts in the value's text
    std::size_t end;       // just past its text
    std::string bytes;     // what it stands for, repeated; for an answer, what is typed
    std::string name;      // the name it uses; empty for a string or an answer
    std::size_t times = 1; // its "* N"
    bool answer = false;   // typed, not written: no part of the value's bytes
    std::size_t at = 0;    // where it stands in the value's bytes
};

// The bytes of a value's text (what follows a key, or a define's name), as
// the table reads it, using names; items, when given, gets each of its
// items. Answers in braces are read only where answers is true (a case's
// stdout). Throws std::runtime_error naming path and line when it is faulty.
std::string readValue(const std::string &text, const Names &names, const std::string &path,
                      int line, std::vector<ValueItem> *items = nullptr, bool answers = false);

// Reads the table, whose cases may name only the given programs; throws
// std::runtime_error naming the file and line of a malformed entry and what
// is wrong with it. names, when given, holds the
// names the table may use without defining them (a name of its own must not
// be one of them), and gets the table's own defines added. A define that no
// case uses is an error, unless allowUnused (the recorder's cases to come).
std::vector<DialogueCase> loadTable(const std::string &path,
                                    const std::vector<std::string> &programs,
                                    Names *names = nullptr, bool allowUnused = false);

} // namespace classicrypt_test
