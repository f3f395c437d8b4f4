#include "child.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace classicrypt_test {
namespace {

std::string toWindowsText(const std::string &text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

// Turns CRLF into LF, as a Windows console's text mode wrote it.
std::string fromWindowsText(const std::string &text) {
    std::string converted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            converted += text[i];
        }
    }
    return converted;
}

void closeFd(int &fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Appends what is ready on fd; closes fd at end of stream.
void drain(int &fd, std::string &sink) {
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        sink.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        closeFd(fd);
    }
}

// In the child: wires the streams and starts the program; never returns.
[[noreturn]] void startProgram(const ChildRequest &request, int inRead, int outWrite,
                               int errWrite) {
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    // A sanitizer build ends with a signal on its first report, which no exit
    // status of the programs' own can be mistaken for.
    ::setenv("ASAN_OPTIONS", "abort_on_error=1:detect_leaks=1", 0);
    ::setenv("UBSAN_OPTIONS", "halt_on_error=1:abort_on_error=1:print_stacktrace=1", 0);
    ::dup2(inRead, 0);
    ::dup2(outWrite, 1);
    ::dup2(errWrite, 2);
    if (request.redirect == Redirect::StdinClosed) {
        ::close(0);
    } else if (request.redirect == Redirect::StdoutClosed) {
        ::close(1);
    } else if (request.redirect == Redirect::StdoutFull) {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, 1);
        ::close(full);
    }
    for (int fd = 3; fd < 256; ++fd) {
        ::close(fd);
    }
    std::vector<char *> args;
    for (const std::string &word : request.argv) {
        args.push_back(const_cast<char *>(word.c_str()));
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    std::perror(args[0]);
    ::_exit(127);
}

} // namespace

ChildResult runChild(const ChildRequest &request) {
    ::signal(SIGPIPE, SIG_IGN); // a child may exit before it has read all input
    int inPipe[2];
    int outPipe[2];
    int errPipe[2];
    if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
        std::perror("pipe");
        std::abort();
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        std::abort();
    }
    if (pid == 0) {
        startProgram(request, inPipe[0], outPipe[1], errPipe[1]);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    int inFd = inPipe[1];
    int outFd = outPipe[0];
    int errFd = errPipe[0];
    ::fcntl(inFd, F_SETFL, O_NONBLOCK);

    ChildResult result;
    std::string pending;
    std::size_t nextStep = 0;
    std::size_t searchFrom = 0; // prompts are looked for after the last one found
    const auto typed = [&](const std::string &text) {
        return request.windowsText ? toWindowsText(text) : text;
    };
    if (request.steps.empty()) {
        pending = typed(request.input);
    }
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(static_cast<long>(request.timeoutSeconds * 1000));
    int waitStatus = 0;
    bool exited = false;

    while (true) {
        // The next prompt has appeared: type its answer.
        while (nextStep < request.steps.size() && pending.empty()) {
            const std::string seen = request.windowsText ? fromWindowsText(result.out) : result.out;
            const std::size_t at = seen.find(request.steps[nextStep].expect, searchFrom);
            if (at == std::string::npos) {
                break;
            }
            searchFrom = at + request.steps[nextStep].expect.size();
            pending = typed(request.steps[nextStep].send);
            ++nextStep;
        }
        // Once everything is typed, stdin ends, unless the child must do
        // without it (the child's exit then ends its output streams).
        if (nextStep == request.steps.size() && pending.empty() && !request.keepStdinOpen) {
            closeFd(inFd);
        }
        if (outFd < 0 && errFd < 0) {
            break;
        }
        // A launcher's helpers (wine's server) may keep the pipes open after
        // the program has gone: its exit ends the run once the pipes are empty.
        if (!exited && ::waitpid(pid, &waitStatus, WNOHANG) == pid) {
            exited = true;
        }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            if (nextStep < request.steps.size()) {
                result.waitingFor = request.steps[nextStep].expect;
            }
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        nfds_t used = 0;
        if (outFd >= 0) {
            fds[used++] = {outFd, POLLIN, 0};
        }
        if (errFd >= 0) {
            fds[used++] = {errFd, POLLIN, 0};
        }
        if (inFd >= 0 && !pending.empty()) {
            fds[used++] = {inFd, POLLOUT, 0};
        }
        const int ready = ::poll(fds, used, static_cast<int>(std::min<long>(left.count(), 10)));
        if (ready < 0 && errno != EINTR) {
            std::perror("poll");
            std::abort();
        }
        if (ready <= 0 && exited) {
            break; // the program has exited and nothing more is waiting
        }
        for (nfds_t i = 0; i < used; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == outFd) {
                drain(outFd, result.out);
            } else if (fds[i].fd == errFd) {
                drain(errFd, result.err);
            } else {
                const ssize_t put = ::write(inFd, pending.data(), pending.size());
                if (put > 0) {
                    pending.erase(0, static_cast<std::size_t>(put));
                } else if (errno != EAGAIN && errno != EINTR) {
                    pending.clear(); // the child closed its stdin
                    closeFd(inFd);
                }
            }
        }
    }
    closeFd(inFd);
    closeFd(outFd);
    closeFd(errFd);
    if (!exited) {
        ::waitpid(pid, &waitStatus, 0);
    }
    if (request.windowsText) {
        result.out = fromWindowsText(result.out);
        result.err = fromWindowsText(result.err);
    }
    if (result.timedOut) {
        return result;
    }
    if (WIFEXITED(waitStatus)) {
        result.exitStatus = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result.signal = WTERMSIG(waitStatus);
    }
    return result;
}

std::string escapeBytes(const std::string &bytes) {
    std::string shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\\' || c == '"') {
            shown += '\\';
            shown += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            shown += hex;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string describeMismatch(const std::string &expected, const std::string &actual) {
    if (expected == actual) {
        return {};
    }
    const std::size_t common = std::min(expected.size(), actual.size());
    std::size_t at = 0;
    while (at < common && expected[at] == actual[at]) {
        ++at;
    }
    const std::size_t from = at > 40 ? at - 40 : 0;
    const auto around = [&](const std::string &text) {
        const std::string shown = escapeBytes(text.substr(from, at - from)) + " >>>" +
                                  escapeBytes(text.substr(std::min(at, text.size()), 40));
        return "\"" + shown + "\"";
    };
    return "first difference at byte " + std::to_string(at) + " (expected " +
           std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) +
           ")\n  expected: " + around(expected) + "\n  actual:   " + around(actual);
}

} // namespace classicrypt_test
