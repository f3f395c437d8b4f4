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

// What the child's standard streams are connected to.
enum class Redirect {
    Pipes,
    StdinClosed,    // fd 0 is not open
    StdinDirectory, // fd 0 is the directory /, so every read fails (EISDIR)
    StdinReset,     // a TCP connection that is reset once everything is typed:
                    // the input arrives, then the next read fails (ECONNRESET)
    StdoutClosed,   // fd 1 is not open
    StdoutFull,     // fd 1 is /dev/full: every write fails (ENOSPC)
    StdoutFailsOnce // a non-blocking pipe that is full when the program starts,
                    // so its first write fails (EAGAIN); once the program has read
                    // all of `input`, the pipe is emptied and `laterInput` typed
};

// Whether the runner can set up this redirection for Windows programs under
// wine: wine does not hand a non-blocking pipe to a program as it is, so a
// write to the full pipe waits instead of failing.
bool supportedForWindows(Redirect redirect);

// Why this system cannot set up the redirection, or empty when it can: not
// every POSIX system has /dev/full, or fails a read of a directory.
std::string unavailableHere(Redirect redirect);

struct ChildRequest {
    std::vector<std::string> argv; // launcher words first, then the program
    std::string input;             // typed at once when there are no steps
    std::string laterInput;        // StdoutFailsOnce: typed once the pipe is emptied
    std::vector<Step> steps;       // interactive exchanges, in order
    bool keepStdinOpen = false;    // leave stdin open until the child exits
    Redirect redirect = Redirect::Pipes;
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
};

ChildResult runChild(const ChildRequest &request);

// Shows bytes with C escapes, for failure messages.
std::string escapeBytes(const std::string &bytes);

// At most `limit` bytes of `bytes` (the first ones, or with fromEnd the last
// ones), escaped, with a note of how many were left out.
std::string excerpt(const std::string &bytes, std::size_t limit = 2048, bool fromEnd = false);

// Empty when equal; otherwise the first differing position with context.
std::string describeMismatch(const std::string &expected, const std::string &actual);

} // namespace classicrypt_test
