// Runs one program as a child process and talks to it through pipes, the way a
// person at a console would: it can wait for a prompt before typing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace classicrypt_test {

// One exchange of an interactive run: wait until `expect` has appeared on the
// program's stdout, then type `send`.
struct Step {
    std::string expect;
    std::string send;
};

// Whether the child's stdin and stdout are a terminal, and how it goes away.
enum class Terminal {
    NONE, // no terminal
    OPEN, // a terminal that stays until the program exits
    // Hangs up once everything is typed and the program waits in a read of
    // its stdin.
    HANGS_UP_READING,
    // Its output is stopped (as by Ctrl+S) from the start; hangs up once the
    // program waits in a write to its stdout.
    HANGS_UP_WRITING,
};

// What the child's standard streams are connected to: plain pipes, a
// terminal, or one of the faults the table can ask for. Each kind is one
// entry of streamKinds(), which the table parser, the runner and the usage
// text all read.
struct StreamKind {
    const char *name; // as the table names it, after "streams"
    const char *doc;  // what the program meets, in a line
    // Why the runner cannot hand these streams to a Windows program under
    // wine as they are; nullptr when it can.
    const char *notOnWindows;
    // Why this system cannot set these streams up, or empty when it can;
    // nullptr when every POSIX system can.
    std::string (*unavailable)();
    // The runner's side. makeStdin makes the connection of the child's stdin:
    // ends[0] for the child, ends[1] for the runner (for a terminal, the
    // child's stdout too); endStdin ends it once everything is typed;
    // holdsStdout: stdout is a non-blocking pipe that is
    // full when the program starts, so that its first write fails (EAGAIN),
    // and is emptied once the program has read all of the input, after which
    // `laterInput` is typed.
    void (*makeStdin)(int ends[2]);
    void (*endStdin)(int &fd);
    bool holdsStdout;
    // The child's side, once fds 0 to 2 are the pipes: rewires them; nullptr
    // when they stay as they are.
    void (*inChild)();
    Terminal terminal;
};

// The kinds; the first is plain pipes, the default.
const std::vector<StreamKind> &streamKinds();

// The kind of that name, or nullptr.
const StreamKind *findStreamKind(const std::string &name);

struct ChildRequest {
    std::vector<std::string> argv; // launcher words first, then the program
    std::string input;             // typed at once when there are no steps
    std::string laterInput;        // a kind that holds stdout: typed once the pipe is emptied
    std::vector<Step> steps;       // interactive exchanges, in order
    bool keepStdinOpen = false;    // leave stdin open until the child exits
    // With stdin left open (keepStdinOpen, or a terminal that stays): end the
    // run, with waitedForInput set, once everything is typed and the program
    // waits in a read of stdin that nothing typed will end (Linux only).
    bool endWhenWaiting = false;
    const StreamKind *streams = &streamKinds().front();
    bool windowsText = false; // type CRLF line ends, read CRLF back as LF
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
    std::string waitingFor;           // the prompt that never appeared, when timed out
    bool waitedForInput = false;      // endWhenWaiting: stopped while it waited for input
};

ChildResult runChild(const ChildRequest &request);

// In a child just forked: makes in, out and err its fds 0 to 2, rewires them
// as the request's kind says and starts the program, as runChild does; never
// returns. For a run that the caller watches in a way of its own.
[[noreturn]] void startProgramInChild(const ChildRequest &request, int in, int out, int err);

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
