// Running a dialogue: the turns of a run, each answering what has appeared,
// typing and reading, until the program has ended, and what it did.
#include "run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>

namespace classicrypt_test {

// One turn: answers what has appeared, lets the kind do its part, and ends
// stdin once everything is typed; then ends the run if it is over or cannot
// go on, or waits a moment for the streams and moves what is ready. False
// once the run is over.
bool Run::turn() {
    typist.sawOutput(result.out);
    if (kind.eachTurn != nullptr) {
        kind.eachTurn(*this);
    }
    // Once everything is typed, stdin ends, unless the child must do without
    // it (the child's exit then ends its output streams).
    if (typist.allTyped() && !stdoutFull && !request.keepStdinOpen) {
        typist.end();
    }
    if (waitsForNothing()) {
        return stop(result.waitedForInput);
    }
    if (streamsDone()) {
        return false;
    }
    noteExit();
    if (std::chrono::steady_clock::now() >= deadline) {
        result.exitedBeforeTimeout = exited;
        return stop(result.timedOut);
    }
    if (result.out.size() > request.outputLimit || result.err.size() > request.outputLimit) {
        return stop(result.overflowed);
    }
    return exchange();
}

// Ends the run, the program killed, for the reason that `why` notes; a step
// whose text had not come yet is named, with what came after the step before.
bool Run::stop(bool &why) {
    why = true;
    result.waitingFor = typist.waitingFor();
    result.cameInstead = typist.sinceLastPrompt(result.out);
    killAll();
    return false;
}

// A kind that reads something of the program's end waits for the end
// itself, not only for its streams to close.
bool Run::streamsDone() const {
    return screen < 0 && errFd < 0 && (exited || kind.afterEnd == nullptr);
}

// A launcher's helpers (wine's server) may keep the pipes open after the
// program has gone: its exit ends the run once the pipes are quiet.
// WNOWAIT leaves the child a zombie, not reaped, until the end.
void Run::noteExit() {
    siginfo_t info{};
    if (!exited &&
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
        exited = true;
    }
}

// Waits for stdout or stderr to have something, for stdin to take more, or
// for the exit, then reads and types what is ready. Once the program has
// exited, all it wrote is there to read at once: a poll that finds nothing
// ends the run (a launcher's helpers may keep the pipes open after it).
bool Run::exchange() {
    pollfd fds[5];
    const nfds_t used = watched(fds);
    if (used == 0 && exited) {
        return false; // nothing is left to wait for (a kind that reads stdout itself)
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const auto wait = exited ? std::chrono::milliseconds(0)
                             : std::max(std::chrono::milliseconds(0),
                                        std::min(left, std::chrono::milliseconds(idleWait)));
    const int ready = ::poll(fds, used, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) {
        fatal("poll");
    }
    if (ready <= 0 && exited) {
        return false; // the program has exited and nothing more is waiting
    }
    idleWait = ready > 0 ? 1 : std::min(idleWait * 2, 10);
    for (nfds_t i = 0; i < used; ++i) {
        if (fds[i].revents == 0 || fds[i].fd == exitWatch || fds[i].fd == listener) {
            continue; // an exit is seen by the next turn's look, a write answered by its kind
        }
        if (fds[i].fd == screen) {
            drain(screen, result.out);
        } else if (fds[i].fd == errFd) {
            drain(errFd, result.err);
        } else {
            typist.write();
        }
    }
    return true;
}

// What a turn waits on: stdout (unless the kind keeps it full) and stderr
// while they are open, stdin while there is something to type, and the
// child's exit while it runs, with the writes that wait for the runner's
// answer (terminal-write-fails-once).
nfds_t Run::watched(pollfd (&fds)[5]) const {
    nfds_t used = 0;
    if (screen >= 0 && !stdoutFull) {
        fds[used++] = {screen, POLLIN, 0};
    }
    if (errFd >= 0) {
        fds[used++] = {errFd, POLLIN, 0};
    }
    if (typist.writable() >= 0) {
        fds[used++] = {typist.writable(), POLLOUT, 0};
    }
    if (exitWatch >= 0 && !exited) {
        fds[used++] = {exitWatch, POLLIN, 0};
    }
    if (listener >= 0 && !exited) {
        fds[used++] = {listener, POLLIN, 0};
    }
    return used;
}

// The program cannot go on: it waits in a read of stdin, everything typed has
// reached it and none of it waits there unread, and then, with all it wrote
// before that read taken in, nothing is left to type and nothing will end
// stdin (it stays open, or the text a step waits for has not come, and never
// will: the program writes nothing while it waits). In that order: what it
// wrote may hold the text of the next step, whose answer (or, after the
// last, the end of stdin) is still to come; and a look at where it waits
// says nothing while typed text is still on its way to it. A terminal takes
// typed text in a moment after the write, and what the line discipline had
// no room for later still, once the program has read some: there the wait
// must be seen at every look for 20 ms. A request that types each answer
// when the program waits (answerAtWaits) types it at such a wait, and goes
// on. Where the runner cannot see where
// the program waits, it never says so, and only the time-out ends the run.
bool Run::waitsForNothing() {
    const auto stdinStays = [this] {
        const bool neverEnds = kind.endStdin == leaveOpen && kind.eachTurn == nullptr;
        return request.keepStdinOpen || neverEnds || !typist.allTyped();
    };
    // A file's read waits for nothing but the runner's answer (faultsReads).
    if (!stdinStays() || kind.faultsReads || exited || hungUp || stdoutFull ||
        typist.writable() >= 0 || !typist.allDelivered(kept) || !seenWaitingToRead(pid)) {
        waitingSince = {};
        return false;
    }
    drainReady(screen, result.out);
    drainReady(errFd, result.err);
    typist.sawOutput(result.out);
    if (!stdinStays() || typist.writable() >= 0) {
        waitingSince = {};
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (kind.terminal && waitingSince == std::chrono::steady_clock::time_point{}) {
        waitingSince = now;
    }
    if (kind.terminal && now - waitingSince < std::chrono::milliseconds(20)) {
        return false;
    }
    // answerAtWaits: this wait is where the next answer is typed.
    waitingSince = {};
    const std::size_t shown =
        request.windowsText ? fromWindowsText(result.out).size() : result.out.size();
    if (request.answerAtWaits && typist.answerNow()) {
        result.answeredAt.push_back(shown);
        return false;
    }
    return true;
}

void Run::finish() {
    if (kind.afterEnd != nullptr && exited && !result.timedOut && !result.overflowed) {
        kind.afterEnd(*this);
    }
    typist.end();
    typist.close();
    closeFd(kept);
    closeFd(outLeft);
    closeFd(screen);
    closeFd(errFd);
    closeFd(exitWatch);
    closeFd(handOver);
    closeFd(listener);
    int waitStatus = 0;
    ::waitpid(pid, &waitStatus, 0);
    result.out.resize(std::min(result.out.size(), request.outputLimit));
    result.err.resize(std::min(result.err.size(), request.outputLimit));
    if (request.windowsText) {
        result.out = fromWindowsText(result.out, &result.bareLineFeeds);
        result.err = fromWindowsText(result.err);
    }
    if (WIFEXITED(waitStatus) && (!result.timedOut || result.exitedBeforeTimeout)) {
        result.exitStatus = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus) && !result.timedOut && !result.overflowed &&
               !result.waitedForInput) {
        result.signal = WTERMSIG(waitStatus);
    }
}

void Run::runToEnd() {
    start();
    // What failed in the child before the program started ends the run.
    try {
        while (result.setupFailed.empty() && turn()) {
        }
    } catch (const std::runtime_error &) {
        killAll(); // the runner could not go on with it
        finish();
        throw;
    }
    finish();
}

std::string whyStopped(const ChildResult &result) {
    const std::string step =
        result.waitingFor.empty()
            ? std::string()
            : "the text its next step waits for never came: " + quotedBytes(result.waitingFor) +
                  "; what came instead: " + excerpt(result.cameInstead, 1024);
    if (result.waitedForInput) {
        return "the program waits for input, but " +
               (step.empty() ? "everything is typed and stdin stays open" : step);
    }
    if (!result.timedOut) {
        return "";
    }
    if (result.exitedBeforeTimeout) {
        return "the program exited, but something it started kept its streams busy";
    }
    return "the program did not end in time" + (step.empty() ? "" : ", and " + step);
}

namespace {

// What the mutation pass reads of each test in gtest's report: in its
// property "programs", the names (links resolved) of the programs the test
// started, blank-separated, each once, since a mutant of a program needs
// only the tests that start it; and the property "timed_out" once a run of
// the test has been stopped by its time-out, since such a test may end
// otherwise with a longer one.
void noteStarted(const std::string &program) {
    const testing::TestInfo *running = testing::UnitTest::GetInstance()->current_test_info();
    if (running == nullptr) {
        return;
    }
    char real[PATH_MAX];
    std::string name = ::realpath(program.c_str(), real) != nullptr ? real : program;
    name.erase(0, name.rfind('/') + 1);
    std::string names;
    const testing::TestResult &result = *running->result();
    for (int i = 0; i < result.test_property_count(); ++i) {
        if (std::strcmp(result.GetTestProperty(i).key(), "programs") == 0) {
            names = result.GetTestProperty(i).value();
        }
    }
    if ((" " + names + " ").find(" " + name + " ") == std::string::npos) {
        testing::Test::RecordProperty("programs", names.empty() ? name : names + " " + name);
    }
}

void noteTimedOut() {
    if (testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
        testing::Test::RecordProperty("timed_out", "yes");
    }
}

} // namespace

ChildResult runChild(const ChildRequest &request) {
    ::signal(SIGPIPE, SIG_IGN); // a child may exit before it has read all input
    noteStarted(request.argv.back());
    Run run(request);
    run.runToEnd();
    if (run.result.timedOut) {
        noteTimedOut();
    }
    return run.result;
}

// A program that reads on after the faulted write waits for input that never
// comes, and is stopped there: a terminal stays open, and is said to.
// The bytes before the faulted write are those of the writes before it in
// the run itself (a kind that stops the program at the fault has no later
// ones). A run with a fault past its last write is the run without one.
void runAtEachWrite(ChildRequest request, const std::function<bool(const FaultedRun &)> &each,
                    std::size_t every) {
    request.keepStdinOpen = request.keepStdinOpen || request.streams->terminal;
    const auto runAt = [&request](std::size_t write) {
        request.faultAt = write;
        FaultedRun run{write, 0, runChild(request)};
        const std::vector<std::size_t> &writes = run.result.writes;
        if (request.writes.empty()) {
            request.writes = writes; // a first run's, for the runs after this one
        }
        for (std::size_t i = 0; i + 1 < write && i < writes.size(); ++i) {
            run.before += writes[i];
        }
        return run;
    };
    const auto endedByItself = [](const ChildResult &result) {
        return result.setupFailed.empty() && !result.timedOut && !result.overflowed;
    };
    const std::size_t step = std::max<std::size_t>(every, 1);
    for (std::size_t write = 1, last = 0;; last = write, write += step) {
        FaultedRun run = runAt(write);
        const std::size_t count = run.result.writes.size();
        if (endedByItself(run.result) && write <= count) {
            if (!each(run)) {
                return;
            }
            continue;
        }
        // The run without a fault; the stride may have passed over the last
        // write, which is faulted before it is handed over.
        if (endedByItself(run.result) && last < count) {
            FaultedRun atLast = runAt(count);
            if (!endedByItself(atLast.result) || count > atLast.result.writes.size()) {
                atLast.write = 0;
                each(atLast);
                return;
            }
            if (!each(atLast)) {
                return;
            }
        }
        run.write = 0;
        each(run);
        return;
    }
}

} // namespace classicrypt_test
