// Runs one program as a child process and talks to it through pipes, the way a
// person at a console would: it can wait for a prompt before typing.
#pragma once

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
enum class Redirect { Pipes, StdinClosed, StdoutClosed, StdoutFull };

struct ChildRequest {
    std::vector<std::string> argv; // launcher words first, then the program
    std::string input;             // typed at once when there are no steps
    std::vector<Step> steps;       // interactive exchanges, in order
    bool keepStdinOpen = false;    // leave stdin open until the child exits
    Redirect redirect = Redirect::Pipes;
    bool windowsText = false; // type CRLF line ends, read CRLF back as LF
    double timeoutSeconds = 10.0;
};

struct ChildResult {
    std::string out; // with LF line ends, also for windowsText
    std::string err;
    int exitStatus = -1; // exit status, or -1 when the child did not exit normally
    int signal = 0;      // the signal that ended it, if any
    bool timedOut = false;
    std::string waitingFor; // the prompt that never appeared, when timed out
};

ChildResult runChild(const ChildRequest &request);

// Shows bytes with C escapes, for failure messages.
std::string escapeBytes(const std::string &bytes);

// Empty when equal; otherwise the first differing position with context.
std::string describeMismatch(const std::string &expected, const std::string &actual);

} // namespace classicrypt_test
