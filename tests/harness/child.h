// Runs one program as a child process and talks to it through pipes, the way a
// person at a console would: it can wait for a prompt before typing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace classicrypt_test {

// One exchange of an interactive run: wait until `expect` has appeared on the
// program's stdout, then type `send`.
struct Step {
    std::string expect;
    std::string send;
};

struct ChildRequest;
// One run of a program as the runner drives it (run.h), which a kind's
// hooks work on.
struct Run;

// What a kind of streams needs that not every system gives, by the name
// that CLASSICRYPT_ALLOWED_SKIPS knows it by (classicrypt_tests --help lists them),
// and why this system lacks it: reason is empty where it has it.
struct Lack {
    const char *need;
    std::string reason;
};

// What the child's standard streams are connected to: plain pipes, a
// terminal, or one of the faults the table can ask for. Each kind is one
// entry of the kinds' table (kinds.cpp), which the table parser, the runner
// and the usage text all read through streamKinds(): its facts by name, and
// its own hook for each step of a run where it does something that plain
// pipes do not (nullptr where it does not). Adding a kind is adding its
// entry, and its cases.
struct StreamKind {
    const char *name = ""; // as the table names it, after "streams"
    const char *doc = "";  // what the program meets, in a line
    // Why the runner cannot hand these streams to a Windows program under
    // wine as they are; nullptr when it can.
    const char *notOnWindows = nullptr;
    // Why the runner cannot hand them as they are to a WebAssembly program
    // run under Node's WASI (tests/wasi_run.mjs); nullptr when it can.
    const char *notUnderWasi = nullptr;
    // What this system lacks to set these streams up (the reason empty
    // when it lacks nothing); nullptr when every POSIX system can.
    Lack (*unavailable)() = nullptr;
    // What a case of this kind may not be, as the table parser says it after
    // the kind's name; nullptr when the case is sound.
    const char *(*refuses)(const ChildRequest &request) = nullptr;

    // The steps of a run:
    // before the program starts, makes its stdin and stdout (pipes);
    void (*setUp)(Run &run) = nullptr;
    // in the child, once fds 0 to 2 are the run's: rewires them (with system
    // calls only: the child shares the runner's memory until the exec);
    void (*inChild)() = nullptr;
    // at each turn of the run, once what has appeared on stdout is answered;
    void (*eachTurn)(Run &run) = nullptr;
    // once everything is typed: ends stdin (closes it);
    void (*endStdin)(int &fd) = nullptr;
    // once the program has ended, before the runner lets go of its streams.
    void (*afterEnd)(Run &run) = nullptr;

    // What the rest of the suite asks of a kind:
    int leavesClosed = -1;   // the fd of 0 to 2 the program finds closed (started without
                             // preloaded libraries, which could take it), or -1
    bool terminal = false;   // stdin and stdout are a terminal, the child's controlling one
    bool seesUnread = false; // a run shows what is left unread (ChildResult::unread)
    // A case runs twice: with the line ends windowsText types, and with the
    // other ones (ChildRequest::otherLineEnds), so that a program meets both.
    bool bothLineEnds = false;
    bool typesLater = false; // `later` is typed once the program has read its input
    // The kind faults one write to stdout, the request's faultAt: a case of
    // it runs once for each write of its dialogue in turn (runAtEachWrite).
    bool faultsEachWrite = false;
    // With faultsEachWrite: the calls it faults in turn are not writes but
    // the reads and seeks of stdin, a file (ChildResult::stdinCalls).
    bool faultsReads = false;
    // The terminal hangs up once everything is typed and the program waits
    // in a read (terminal-hangs-up).
    bool hangsUpOnceTyped = false;
};

// The kinds; the first is plain pipes, the default.
const std::vector<StreamKind> &streamKinds();

// The kind of that name, or nullptr.
const StreamKind *findStreamKind(const std::string &name);

// A read or a seek of stdin, a file, as a kind that fails one of them saw it
// while the call waited for the runner's answer.
struct StdinCall {
    bool seek = false;     // an lseek; else a read
    std::size_t count = 0; // a read: how many bytes it asks for
    long long at = 0;      // the file's offset when the call was made
    long long to = 0;      // a seek: the offset it moves to
};

struct ChildRequest {
    std::vector<std::string> argv; // launcher words first, then the program
    std::string input;             // typed at once when there are no steps
    std::string laterInput;        // stdout-fails-once: typed once the pipe is emptied
    std::vector<Step> steps;       // interactive exchanges, in order
    // Each step's answer is typed when the program waits for input, whatever
    // stdout shows (its expect is not looked for), and ChildResult::answeredAt
    // says where stdout stood then: how the recorder learns the marks of a
    // transcript. Where the runner cannot see where a program waits, nothing
    // is typed.
    bool answerAtWaits = false;
    bool keepStdinOpen = false; // leave stdin open until the child exits
    const StreamKind *streams = &streamKinds().front();
    bool windowsText = false; // type CRLF line ends, read CRLF back as LF
    // stdin-file: the file gets the other line ends than windowsText types:
    // CRLF natively, LF under windowsText.
    bool otherLineEnds = false;
    // A kind that faults a write (StreamKind::faultsEachWrite): the write to stdout it
    // faults, from 1; 0, or one past the program's last, for none. A kind
    // that sets the fault up before the program starts takes the sizes of
    // the writes from `writes`, a first run's of the same input, which the
    // run makes when they are not given.
    std::size_t faultAt = 0;
    std::vector<std::size_t> writes;
    // A run that neither ends nor waits for input (or where the runner cannot
    // see where the program waits) is stopped after this long.
    double timeoutSeconds = 10.0;
    // Output beyond this many bytes (of stdout or of stderr) ends the run: a
    // program that floods its output is stopped, and what it wrote is kept
    // only up to here.
    std::size_t outputLimit = std::size_t{16} * 1024 * 1024;
};

struct ChildResult {
    std::string out; // with LF line ends, also for windowsText
    std::string err;
    int exitStatus = -1; // exit status, or -1 when the child did not exit normally
    int signal = 0;      // the signal that ended it, if any
    bool timedOut = false;
    bool exitedBeforeTimeout = false; // timed out only because its streams stayed busy
    bool overflowed = false;          // stopped at outputLimit
    std::size_t bareLineFeeds = 0;    // windowsText: LFs that came without a CR
    // Stopped while it waited in a read of stdin that nothing would end:
    // nothing was left to type, and stdin stays open (or the text of the
    // next step had not come). Linux only: elsewhere such a run times out.
    bool waitedForInput = false;
    // When the run was stopped before every step was answered: the text the
    // next step waited for, and what stdout showed after the step before.
    std::string waitingFor;
    std::string cameInstead;
    // What stdin still held for the next reader when the program ended, for
    // a kind that sees it (StreamKind::seesUnread): at a terminal, the bytes still queued
    // there and any not yet typed; for a file, its bytes from the offset the
    // program left it at.
    std::string unread;
    bool unreadKnown = false;
    // answerAtWaits: how many bytes stdout held (LF line ends) when each
    // answer was typed.
    std::vector<std::size_t> answeredAt;
    std::string setupFailed; // what failed in the child before the program started, and why
    // A kind that faults a write: the sizes of the program's writes to
    // stdout, as the kind knows them (a first run's, or each write it saw);
    // of one that faults reads, one entry for each of them (the bytes it
    // asks for; a seek's 0), and each as it came.
    std::vector<std::size_t> writes;
    std::vector<StdinCall> stdinCalls;
};

ChildResult runChild(const ChildRequest &request);

// What this system lacks for the runner to see where a program waits
// (Linux's /proc/PID/syscall, not under an emulator); the reason is empty
// where it lacks nothing. Without it, a run whose program waits for input
// that never comes ends only at its time-out.
Lack withoutSyscallView();

// Why the runner stopped a run that the program did not end (it waited for
// input that never comes, or did not end in time), for a failure message:
// with the text of a step that never came, and what came instead. Empty when
// the program ended by itself, or flooded its output (ChildResult::overflowed).
std::string whyStopped(const ChildResult &result);
// One run of a request whose kind faults a write: the write faulted (from 1;
// 0 for the run without a fault), the bytes of stdout written before it, and
// what the run did.
struct FaultedRun {
    std::size_t write = 0;
    std::size_t before = 0;
    ChildResult result;
};

// Runs request with its kind's fault at each write to stdout in turn, from
// the first to the last, then once without a fault, which shows the whole
// dialogue. Each run is handed to each as it ends; false from it ends the
// runs there. A run that did not end by itself (set-up failed, timed out,
// flooded) ends them too, handed over as the run without a fault. With
// every above 1, only the first write, every every-th after it and the last
// are faulted (under a launcher whose every start is dear, such as
// valgrind's, where the others are faulted natively).
void runAtEachWrite(ChildRequest request, const std::function<bool(const FaultedRun &)> &each,
                    std::size_t every = 1);

// Opens /dev/null as each of fds 0 to 2 that is not open, so that no
// descriptor the runner makes later is one of them: a runner started with
// stdin or stdout closed would otherwise hand a child its streams on the
// very descriptors the child's set-up rewires. First thing in main; false,
// having said why where it can, when it cannot.
bool openStandardStreams();

// Text with CRLF line ends for LF ones, and back (text.cpp); bare counts
// the LFs that came without a CR.
std::string toWindowsText(const std::string &text);
std::string fromWindowsText(const std::string &text, std::size_t *bare = nullptr);

// Shows bytes with C escapes, for failure messages (and as the table writes
// them).
std::string escapeBytes(const std::string &bytes);

// bytes with C escapes, in double quotes, as the table writes a string.
std::string quotedBytes(const std::string &bytes);

// At most `limit` bytes of `bytes` (the first ones, or with fromEnd the last
// ones), escaped, with a note of how many were left out.
std::string excerpt(const std::string &bytes, std::size_t limit = 2048, bool fromEnd = false);

// Empty when equal; otherwise the first differing position with context.
std::string describeMismatch(const std::string &expected, const std::string &actual);

} // namespace classicrypt_test
