// Where a program waits, as Linux's /proc/PID/syscall shows it: the runner
// ends a run, or acts in it, at a known point of the program's.
#include "run.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace classicrypt_test {
namespace {

// Reads a line of /proc/PID/syscall, as Linux shows what a thread is
// blocked in: the number of the call and its first argument (then the
// others); false for "running", and for anything else.
bool syscallOf(const char *line, long &number, unsigned long &firstArgument) {
    char *end = nullptr;
    number = std::strtol(line, &end, 10);
    if (end == line || *end != ' ') {
        return false;
    }
    const char *argument = end + 1;
    firstArgument = std::strtoul(argument, &end, 16);
    return end != argument;
}

// What the child is blocked in; false while it runs, and where there is no
// /proc/PID/syscall.
bool blockedIn(pid_t pid, long &number, unsigned long &firstArgument) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    char line[256] = {};
    const bool read = ::read(file, line, sizeof line - 1) > 0;
    ::close(file);
    return read && syscallOf(line, number, firstArgument);
}

} // namespace

// Whether the child waits where a terminal of that kind hangs up: in a read
// of its stdin, or in a write to its stdout. Only then is the hang-up's
// effect certain: a read that waits when the terminal goes away fails (EIO),
// one that starts later finds the end of input; a write that waits fails
// (EIO), and so does every later one.
bool waitsForHangUp(pid_t pid, bool inRead) {
    long number = -1;
    unsigned long fd = 0;
    if (!blockedIn(pid, number, fd)) {
        return false;
    }
#ifdef __linux__
    if (inRead) {
        return (number == SYS_read || number == SYS_readv) && fd == 0;
    }
    return (number == SYS_write || number == SYS_writev) && fd == 1;
#else
    static_cast<void>(inRead);
    return false;
#endif
}

// Whether the child waits in a read of its stdin, where the runner can see
// that; false where it cannot (under an emulator, on another system).
bool seenWaitingToRead(pid_t pid) {
    static const bool seesWaits = withoutSyscallView().reason.empty();
    return seesWaits && waitsForHangUp(pid, true);
}

Lack withoutSyscallView() {
#ifdef __linux__
    // Read by this thread, the file shows the very read that reads it, with
    // the runner's own number for a read; not so where the runner is
    // emulated (qemu-user), which shows the numbers of the machine underneath.
    const int fd = ::open("/proc/self/syscall", O_RDONLY | O_CLOEXEC);
    char line[256] = {};
    const bool read = fd >= 0 && ::read(fd, line, sizeof line - 1) > 0;
    long number = -1;
    unsigned long argument = 0;
    const bool seen = read && syscallOf(line, number, argument) && number == SYS_read &&
                      argument == static_cast<unsigned long>(fd);
    if (fd >= 0) {
        ::close(fd);
    }
    if (seen) {
        return {"proc-syscall", ""};
    }
#endif
    return {"proc-syscall",
            "the runner cannot see where a program waits (Linux's /proc/PID/syscall, its calls "
            "numbered as the runner's: not under an emulator), so it cannot end a run at a known "
            "point (a terminal's hang-up, a reader that leaves)"};
}

} // namespace classicrypt_test
