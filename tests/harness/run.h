// What the pieces of the harness share: one run of a program as runChild
// drives it (struct Run), the typist that types into it, and the helpers that
// more than one piece calls. Internal to the harness: the rest of the suite
// includes child.h.
#pragma once

#include "child.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace classicrypt_test {

// descriptors.cpp
[[noreturn]] void fatal(const char *what);
bool writeWhole(int fd, const char *bytes, std::size_t size);
bool writeWhole(int fd, const std::string &bytes);
void closeFd(int &fd);
void drain(int &fd, std::string &sink);
void drainReady(int &fd, std::string &sink);
int closeOnExec(int fd);
int unreadInPipe(int fd);
void makePipe(int ends[2]);

// launch.cpp
[[noreturn]] void setupFailed(const char *what);

// waits.cpp
bool waitsForHangUp(pid_t pid, bool inRead);
bool seenWaitingToRead(pid_t pid);

// streams.cpp
void resetConnection(int &fd);
void connectedSockets(int ends[2]);
std::size_t fillPipe(int fd);
void discard(int fd, std::size_t count);
void makeStdinFile(int ends[2]);
void writeAll(int fd, const std::string &bytes);
std::string restOfFile(int fd);
std::string restOfTerminal(int slave);
void makeTerminal(int ends[2]);
Lack withoutTerminal();
Lack withoutDevFull();
Lack whereDirectoriesRead();
void makePacketPipe(int ends[2]);
void setNonBlocking(int fd, bool on);

// kinds.cpp
void setUpPipes(Run &run);
void setUpTerminal(Run &run);
void takeTerminal();
void leaveOpen(int &fd);

// fail_once.cpp
Lack withoutWriteFaults();
void setUpFailOnce(Run &run);
void failOnceInChild();
void answerEachWrite(Run &run);
void setUpHandOver(Run &run);
void filterWritesInChild();
void signalAtTheFaultedWrite(Run &run);
void failReadsInChild();
void answerEachRead(Run &run);

// The runner's end of the child's stdin, and what is still to be typed into
// it: all of the input at once, or each step's answer once its prompt is on
// stdout.
class Typist {
  public:
    explicit Typist(const ChildRequest &request) : request_(request) {}
    Typist(const Typist &) = delete;
    Typist &operator=(const Typist &) = delete;
    ~Typist() {
        end();
        close();
    }

    // Types into fd from now on; -1 when nothing is typed (the kind has
    // put the input where the program reads it already).
    void start(int fd) {
        fd_ = fd;
        if (fd_ >= 0) {
            ::fcntl(fd_, F_SETFL, O_NONBLOCK);
            if (request_.steps.empty()) {
                pending_ = typed(request_.input);
            }
        }
    }

    // Takes in what the child has written to stdout so far: the next prompt
    // that has appeared is answered.
    void sawOutput(const std::string &out) {
        while (!request_.answerAtWaits && nextStep_ < request_.steps.size() && pending_.empty()) {
            const std::string seen = request_.windowsText ? fromWindowsText(out) : out;
            const Step &step = request_.steps[nextStep_];
            const std::size_t at = seen.find(step.expect, searchFrom_);
            if (at == std::string::npos) {
                return;
            }
            searchFrom_ = at + step.expect.size(); // the next prompt comes after this one
            pending_ = typed(step.send);
            ++nextStep_;
        }
    }

    // answerAtWaits: the program waits for input; the next answer is typed.
    // False when none is left.
    bool answerNow() {
        if (nextStep_ == request_.steps.size()) {
            return false;
        }
        pending_ = typed(request_.steps[nextStep_++].send);
        return true;
    }

    // Types text once what was given before it is typed.
    void typeLater(const std::string &text) {
        pending_ += typed(text);
    }

    [[nodiscard]] bool allTyped() const {
        return nextStep_ == request_.steps.size() && pending_.empty();
    }
    // The child has read all that was written to the pipe. For pipes only
    // (FIONREAD at a terminal's master counts the output waiting there).
    [[nodiscard]] bool allRead() const {
        return unreadInPipe(fd_) == 0;
    }
    // Everything typed has reached the child's end, and none of it waits
    // there for the child to read: nothing typed is on its way, so a child
    // that waits in a read of it now waits for more. childEnd is the child's
    // end where the runner keeps one (-1 where not). Through a pipe, both
    // ends see the one buffer, which must be empty. Through a socket, the
    // other end has acknowledged all of it (loopback hands it over a moment
    // after the write) and holds none unread. At a terminal, a poll of its
    // slave side first hands over what the master holds (the line discipline
    // takes typed text in a moment after the write), then says whether a read
    // would return: a line, or the end of input, waits there.
    [[nodiscard]] bool allDelivered(int childEnd) const {
        struct stat status {};
        if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
            return true;
        }
        if (S_ISFIFO(status.st_mode)) {
            return allRead();
        }
        int queued = 0;
        if (S_ISSOCK(status.st_mode)) {
            return ::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued == 0 &&
                   (childEnd < 0 || (::ioctl(childEnd, FIONREAD, &queued) == 0 && queued == 0));
        }
        pollfd line{childEnd, POLLIN, 0};
        return childEnd < 0 || !::isatty(childEnd) || ::poll(&line, 1, 0) == 0;
    }
    // What is still to be typed.
    [[nodiscard]] const std::string &untyped() const {
        return pending_;
    }
    // The prompt it waits for, if any.
    [[nodiscard]] std::string waitingFor() const {
        return nextStep_ < request_.steps.size() ? request_.steps[nextStep_].expect : "";
    }
    // What out shows after the last prompt answered (all of it before the
    // first), as the prompts are looked for in it; empty once every step is
    // answered.
    [[nodiscard]] std::string sinceLastPrompt(const std::string &out) const {
        if (nextStep_ == request_.steps.size()) {
            return "";
        }
        const std::string seen = request_.windowsText ? fromWindowsText(out) : out;
        return seen.substr(std::min(searchFrom_, seen.size()));
    }

    // For poll: the fd, when there is something to type.
    [[nodiscard]] int writable() const {
        return fd_ >= 0 && !pending_.empty() ? fd_ : -1;
    }

    void write() {
        const ssize_t put = ::write(fd_, pending_.data(), pending_.size());
        if (put > 0) {
            pending_.erase(0, static_cast<std::size_t>(put));
        } else if (errno != EAGAIN && errno != EINTR) {
            pending_.clear(); // the child closed its stdin
            closeFd(fd_);
        }
    }

    // Ends the child's stdin the kind's way (plain pipes: closes it).
    void end() {
        if (request_.streams->endStdin != nullptr) {
            request_.streams->endStdin(fd_);
        } else {
            closeFd(fd_);
        }
    }

    // Closes the runner's end, whatever the kind.
    void close() {
        closeFd(fd_);
    }

  private:
    [[nodiscard]] std::string typed(const std::string &text) const {
        return request_.windowsText ? toWindowsText(text) : text;
    }

    const ChildRequest &request_;
    int fd_ = -1;
    std::string pending_;
    std::size_t nextStep_ = 0;
    std::size_t searchFrom_ = 0;
};

// One run of a program, as runChild drives it: the streams its kind set up,
// what has been typed and read so far, and how far the program has got. A
// kind's hooks (StreamKind) work on it.
struct Run {
    explicit Run(const ChildRequest &request_)
        : request(request_), kind(*request_.streams), typist(request_) {}

    const ChildRequest &request;
    const StreamKind &kind;

    // Made by the kind's setUp. What becomes the child's fd 0 and fd 1 (one
    // descriptor, for a terminal); the runner's end of stdin, typed into (-1
    // when nothing is typed); and its end of stdout, read as it comes (-1
    // when the runner reads none of it).
    int childIn = -1;
    int childOut = -1;
    int typedInto = -1;
    int screen = -1;
    // A descriptor of the child's stdin that the runner keeps while the
    // program runs (a terminal's slave side, a file at the child's offset),
    // or -1.
    int kept = -1;
    // stdout-fails-once: stdout is full, filled with this many bytes, until
    // the program has read all of its input; the runner reads none of it
    // until then.
    bool stdoutFull = false;
    std::size_t filledWith = 0;
    // The kinds that end a run at one of its writes. Of stdout's packet pipe
    // (a write a packet, a page at most): the sizes of the program's packets
    // taken out, and how many packets the runner has taken out, the first
    // `filledWith` of them its own. The number of the packet that the
    // reader leaves at (from 1; 0: none, the runner takes every packet), and
    // the bytes before it. And a descriptor of what stdout held when the run
    // ended, read once the program has ended (a copy of the pipe, or the
    // file from `outFrom` on).
    std::vector<std::size_t> packets;
    std::size_t taken = 0;
    std::size_t faultedAt = 0;
    std::size_t beforeFault = 0;
    int outLeft = -1;
    off_t outFrom = 0;
    // terminal-write-fails-once: the runner's end of the socket on which the
    // child hands over the listener of its filter, until it has; then that
    // listener, on which each write of the program's to stdout waits for the
    // runner's answer (the turns wait for it too).
    int handOver = -1;
    int listener = -1;

    int errFd = -1;
    pid_t pid = -1;
    Typist typist;
    ChildResult result;
    bool exited = false; // reaped only at the end: a zombie until then
    bool hungUp = false;
    // Becomes readable when the child exits (Linux's pidfd), or -1 where the
    // system has none: then a look at each turn sees the exit.
    int exitWatch = -1;
    // How long a turn waits for something to happen, in ms: what a kind waits
    // for (the child waits in a read, has read its input) is seen by a look,
    // not an event, so a turn that saw nothing happen looks again soon, then
    // less and less often, at most every 10 ms.
    int idleWait = 1;
    // At a terminal: since when every look has seen the program wait for
    // nothing (zero while it does not).
    std::chrono::steady_clock::time_point waitingSince{};
    std::chrono::steady_clock::time_point deadline;

    void start();
    bool turn();
    bool stop(bool &why);
    [[nodiscard]] bool streamsDone() const;
    void noteExit();
    bool exchange();
    nfds_t watched(pollfd (&fds)[5]) const;
    bool waitsForNothing();
    void finish();
    void runToEnd(); // start, the turns, finish

    // Ends the child and everything it started. Only called while the child
    // is not yet reaped, so its pid (and group id) can belong to no other.
    void killAll() const {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    // Reads what the child has written to stdout up to now.
    void readScreen() {
        std::size_t before = 0;
        do {
            before = result.out.size();
            drain(screen, result.out);
        } while (screen >= 0 && result.out.size() != before);
    }
};

} // namespace classicrypt_test
