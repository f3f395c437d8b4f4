// Starting a program: its words and environment made before the child
// exists, the vfork and exec, and the child's report of a set-up that failed.
#include "run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace classicrypt_test {
namespace {

// In the child, before the program starts: the write end of the pipe on which
// it tells the runner what of its set-up failed, errno first, then what it
// was doing; -1 outside a run's set-up. The pipe closes at the exec, so the runner reads nothing
// from it once the program runs. Set by the runner around the vfork, since the child shares its
// memory.
int setupReport = -1;

} // namespace

// Where the report's pipe does not take it, stderr is the last place to say
// it: the runner then shows it as the stderr of a run that ended with status
// 127, which no program of the suite gives. Where stderr fails too, that
// status is all the runner learns.
[[noreturn]] void setupFailed(const char *what) {
    const int error = errno;
    const bool reported =
        setupReport >= 0 &&
        writeWhole(setupReport, reinterpret_cast<const char *>(&error), sizeof error) &&
        writeWhole(setupReport, what, std::strlen(what));
    if (!reported) {
        const char *reason = std::strerror(error);
        static_cast<void>(writeWhole(2, what, std::strlen(what)) && writeWhole(2, ": ", 2) &&
                          writeWhole(2, reason, std::strlen(reason)) && writeWhole(2, "\n", 1));
    }
    ::_exit(127);
}

namespace {

// Appends the runner's sanitizer settings to any the caller has: the later
// setting of an option wins. A sanitizer report then ends the program with a
// signal, which no exit status of the programs' own can be mistaken for.
std::string sanitizerOptions(const char *name, const char *ours) {
    const char *theirs = std::getenv(name);
    return theirs != nullptr && *theirs != '\0' ? std::string(theirs) + ":" + ours : ours;
}

// What the child starts, made before the child exists: the runner starts it
// with vfork, whose child shares the runner's memory until the exec and may
// only make system calls (no allocation, no setenv), as the kinds' inChild
// hooks do too.
struct Launch {
    std::string path;     // the first word, found on PATH as execvp would
    std::string starting; // what a failed exec says it was doing
    std::vector<std::string> environment;
    std::vector<char *> argv;
    std::vector<char *> envp;
};

// The program's words, and the runner's environment with the sanitizers'
// settings of the run.
void prepare(Launch &launch, const ChildRequest &request, const std::string &asanOptions,
             const std::string &ubsanOptions) {
    const std::string &first = request.argv.at(0);
    launch.path = first;
    const char *path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    for (std::size_t at = 0; first.find('/') == std::string::npos && at <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        std::string candidate = end == at ? "." : folders.substr(at, end - at);
        candidate += '/';
        candidate += first;
        if (::access(candidate.c_str(), X_OK) == 0) {
            launch.path = candidate;
            break;
        }
        at = end + 1;
    }
    launch.starting = "starting " + first;
    // A library that the dynamic loader brings in before main may open a file
    // at start-up (libfaketime, which faketime and reprotest preload, does),
    // and so take the lowest free descriptor: the one a kind leaves closed.
    // That kind's program starts without such libraries, so that it meets
    // the stream closed; the other kinds keep them.
    std::vector<std::string> left = {"ASAN_OPTIONS=", "UBSAN_OPTIONS="};
    if (request.streams->leavesClosed >= 0) {
        left.insert(left.end(), {"LD_PRELOAD=", "LD_AUDIT=", "DYLD_INSERT_LIBRARIES="});
    }
    for (char **variable = environ; *variable != nullptr; ++variable) {
        const std::string setting = *variable;
        if (std::none_of(left.begin(), left.end(),
                         [&](const std::string &name) { return setting.rfind(name, 0) == 0; })) {
            launch.environment.push_back(setting);
        }
    }
    launch.environment.push_back("ASAN_OPTIONS=" + asanOptions);
    launch.environment.push_back("UBSAN_OPTIONS=" + ubsanOptions);
    for (const std::string &word : request.argv) {
        launch.argv.push_back(const_cast<char *>(word.c_str()));
    }
    launch.argv.push_back(nullptr);
    for (std::string &setting : launch.environment) {
        launch.envp.push_back(setting.data());
    }
    launch.envp.push_back(nullptr);
}

// Makes fd from the child's fd to, open across the exec: dup2 onto the same
// descriptor would leave it as it is, close-on-exec included.
bool moveTo(int from, int to) {
    return from == to ? ::fcntl(to, F_SETFD, 0) == 0 : ::dup2(from, to) == to;
}

// In the child: wires the streams and starts the program; never returns.
[[noreturn]] void startProgram(const ChildRequest &request, int inRead, int outWrite, int errWrite,
                               const Launch &launch) {
    // A group of its own, for killAll; a session of its own for a terminal,
    // which only a session leader can take as its controlling terminal.
    if (request.streams->terminal) {
        ::setsid();
    } else {
        ::setpgid(0, 0);
    }
    ::signal(SIGPIPE, SIG_DFL);
    if (!moveTo(inRead, 0) || !moveTo(outWrite, 1) || !moveTo(errWrite, 2)) {
        setupFailed("making the pipes fds 0 to 2");
    }
    if (request.streams->inChild != nullptr) {
        request.streams->inChild();
    }
    // The program gets its three streams and nothing else of the runner's:
    // close_range where the system has it (Linux 5.9, glibc 2.34, FreeBSD),
    // otherwise every descriptor up to the limit. The set-up report stays
    // open until the exec closes it.
#ifdef CLASSICRYPT_HAVE_CLOSE_RANGE
    const auto report = static_cast<unsigned>(std::max(setupReport, 2));
    const bool closed = (report == 2 || report == 3 || ::close_range(3, report - 1, 0) == 0) &&
                        ::close_range(report + 1, ~0U, 0) == 0;
#else
    const bool closed = false;
#endif
    if (!closed) {
        for (long fd = 3, last = ::sysconf(_SC_OPEN_MAX); fd < last; ++fd) {
            if (fd != setupReport) {
                ::close(static_cast<int>(fd));
            }
        }
    }
    ::execve(launch.path.c_str(), launch.argv.data(), launch.envp.data());
    setupFailed(launch.starting.c_str());
}

} // namespace

void Run::start() {
    int err[2] = {-1, -1};
    int report[2] = {-1, -1}; // what of its set-up failed in the child
    const std::string asanOptions =
        sanitizerOptions("ASAN_OPTIONS", "abort_on_error=1:detect_leaks=1");
    const std::string ubsanOptions =
        sanitizerOptions("UBSAN_OPTIONS", "halt_on_error=1:abort_on_error=1:print_stacktrace=1");
    Launch launch;
    prepare(launch, request, asanOptions, ubsanOptions);
    try {
        (kind.setUp != nullptr ? kind.setUp : setUpPipes)(*this);
        makePipe(err);
        errFd = err[0];
        makePipe(report);
        closeOnExec(report[0]);
        closeOnExec(report[1]);
        // vfork: the runner's pages are not copied for a child that execs at
        // once, which halves what a run costs. The runner waits until the
        // child has started the program or given up.
        setupReport = report[1];
#ifdef __linux__
        // NOLINTNEXTLINE(clang-analyzer-security.insecureAPI.vfork): the runner waits anyway
        const pid_t started = ::vfork();
#else
        const pid_t started = ::fork();
#endif
        if (started == 0) {
            // NOLINTNEXTLINE(clang-analyzer-unix.Vfork): it makes system calls only
            startProgram(request, childIn, childOut, err[1], launch);
        }
        setupReport = -1;
        pid = started;
        if (pid < 0) {
            fatal("fork");
        }
    } catch (const std::runtime_error &) {
        // What was made before the failure, each descriptor once.
        std::vector<int> made = {childIn, childOut, typedInto, screen,    kept,
                                 err[1],  errFd,    report[0], report[1], handOver};
        std::sort(made.begin(), made.end());
        made.erase(std::unique(made.begin(), made.end()), made.end());
        for (int fd : made) {
            closeFd(fd);
        }
        childIn = childOut = typedInto = screen = kept = errFd = handOver = -1;
        throw;
    }
    ::close(err[1]);
    closeFd(report[1]);
#if defined(__linux__) && defined(SYS_pidfd_open)
    exitWatch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); // close-on-exec
#endif
    std::string reported;
    char chunk[512];
    for (ssize_t got = 0; (got = ::read(report[0], chunk, sizeof chunk)) != 0;) {
        if (got > 0) {
            reported.append(chunk, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    closeFd(report[0]);
    int error = 0;
    if (reported.size() > sizeof error) {
        std::memcpy(&error, reported.data(), sizeof error);
        result.setupFailed = reported.substr(sizeof error) + ": " + std::strerror(error);
    }
    // The child's ends are the child's now, but for the one the runner keeps.
    if (childOut != childIn && childOut != kept) {
        ::close(childOut);
    }
    if (childIn != kept) {
        ::close(childIn);
    }
    childIn = childOut = -1;
    typist.start(typedInto);
    deadline = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long>(request.timeoutSeconds * 1000));
}

bool openStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || (null != fd && (::dup2(null, fd) != fd || ::close(null) != 0))) {
            const std::string said = std::string("classicrypt_tests: opening /dev/null as fd ") +
                                     std::to_string(fd) + ": " + std::strerror(errno) + "\n";
            static_cast<void>(writeWhole(2, said)); // stderr is the one place to say it
            return false;
        }
    }
    return true;
}

} // namespace classicrypt_test
