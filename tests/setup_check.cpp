#include "setup_check.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <sys/ptrace.h>
#endif

namespace classicrypt_test {

#ifdef __linux__
namespace {

// The file that fd of process pid is open on, or empty when it is not open.
std::string openFile(pid_t pid, int fd) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

} // namespace

std::optional<std::string> streamsUndone(const ChildRequest &request) {
    // wine maps a Windows program's standard handles itself, and traces its
    // own processes: the descriptors of wine's process say nothing here.
    if (request.streams->leavesClosed < 0 || request.windowsText) {
        return request.windowsText ? std::nullopt : std::optional<std::string>("");
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) {
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(null);
        return std::nullopt;
    }
    if (pid == 0) {
        // Stopped at its exec, before anything of the program's runs.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(127);
        }
        startProgramInChild(request, null, null, null);
    }
    ::close(null);

    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(static_cast<long long>(request.timeoutSeconds * 1000));
    std::optional<std::string> verdict;
    std::vector<int> closedAtStart;
    bool started = false;
    int status = 0;
    while (true) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == 0 && std::chrono::steady_clock::now() < deadline) {
            ::poll(nullptr, 0, 1);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0) { // no end in time: no verdict
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        if (got < 0 || !WIFSTOPPED(status)) {
            return verdict; // it has ended
        }
        const int event = status >> 16;
        int signal = 0;
        if (!started) {
            // Just after the first exec: the streams as the kind set them up.
            started = true;
            for (int fd = 0; fd <= 2; ++fd) {
                if (openFile(pid, fd).empty()) {
                    closedAtStart.push_back(fd);
                }
            }
            if (closedAtStart.empty() ||
                ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                         PTRACE_O_TRACEEXEC | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL) != 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return closedAtStart.empty() ? std::optional<std::string>("") : std::nullopt;
            }
        } else if (event == PTRACE_EVENT_EXIT) {
            // About to end, its descriptors still open.
            verdict = "";
            for (const int fd : closedAtStart) {
                const std::string file = openFile(pid, fd);
                if (!file.empty() && verdict->empty()) {
                    const char *preload = std::getenv("LD_PRELOAD");
                    verdict = "fd " + std::to_string(fd) + ", which streams " +
                              request.streams->name + " leaves closed, was open on " + file +
                              " when the program ended: something that runs in its process before "
                              "main took the descriptor" +
                              (preload != nullptr && *preload != '\0'
                                   ? std::string(" (LD_PRELOAD is ") + preload + ")"
                                   : std::string());
                }
            }
        } else if (event == 0 && WSTOPSIG(status) != SIGTRAP) {
            signal = WSTOPSIG(status); // the program's own signal, passed on
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, signal);
    }
}
#else
std::optional<std::string> streamsUndone(const ChildRequest &) {
    return std::nullopt;
}
#endif

} // namespace classicrypt_test
