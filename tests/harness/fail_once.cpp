// A write that fails once: terminal-write-fails-once fails one write of the
// program's to stdout, the request's faultAt, with EAGAIN, as a terminal that
// another process has made non-blocking does when its output is full, and
// lets every other write through as it is. stdin-file-read-fails does the
// same to the reads and seeks of stdin, a file, with EIO, as a disk does.
// Before the program starts, the child filters its own system calls
// (seccomp) so that each write to fd 1 (write or writev) waits for the
// runner's answer (seccomp's user notification, Linux 5.5): the write fails,
// or goes on as if nothing had stopped it. The filter works on the calls
// themselves, so a program linked statically or dynamically, or run under a
// launcher that makes its calls for it (valgrind, Node's WASI), meets it
// alike. A write of no bytes (Node's WASI makes one after each writev) goes
// through and is no write of the program's.
#include "run.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

namespace classicrypt_test {
namespace {

#if defined(__linux__) && defined(SECCOMP_USER_NOTIF_FLAG_CONTINUE) && defined(SYS_seccomp)

// The child's end of the socket on which it hands the runner the listener of
// its filter. Made by the kind's setUp before the vfork and used by the
// child, which shares the runner's memory until the exec (as setupReport
// is); the runner closes its own copy once the child has started.
int handOverEnd = -1;

// In the child (system calls only): from here on each call `one` or
// `other` on descriptor fd waits for an answer on the listener this
// returns, -1 when the filter could not be set. Every other call goes
// through. The filter does not check the calls' architecture: it lets
// everything through but the calls of this build's numbering, and a program
// makes no call of another.
int filterCalls(std::uint32_t one, std::uint32_t other, std::uint32_t fd) {
    // The descriptor is the low half of the call's first argument.
    constexpr std::uint32_t FD_AT =
        offsetof(seccomp_data, args[0]) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, one, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, other, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, FD_AT),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, fd, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return -1;
    }
    return static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                      SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

int filterWrites() {
    return filterCalls(SYS_write, SYS_writev, 1);
}

// The call with which this build's C library moves a file's offset: on a
// 32-bit system, _llseek (fd, the offset's high and low halves, where the
// result goes, whence), elsewhere lseek (fd, offset, whence).
#ifdef SYS__llseek
constexpr std::uint32_t SEEK_CALL = SYS__llseek;
#else
constexpr std::uint32_t SEEK_CALL = SYS_lseek;
#endif

// The offset a seek call moves to, from where the file is (at) and where
// it ends.
long long seekTarget(const seccomp_data &call, long long at, long long end) {
#ifdef SYS__llseek
    const auto offset =
        static_cast<long long>((call.args[1] << 32U) | (call.args[2] & 0xffffffffU));
    const auto whence = static_cast<int>(call.args[4]);
#else
    const auto offset = static_cast<long long>(call.args[1]);
    const auto whence = static_cast<int>(call.args[2]);
#endif
    return whence == SEEK_SET ? offset : whence == SEEK_CUR ? at + offset : end + offset;
}

// A descriptor sent over a Unix socket (system calls only, for the child).
bool sendDescriptor(int socket, int fd) {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fd)] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fd);
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    return ::sendmsg(socket, &message, 0) == 1;
}

// The descriptor sent over the socket, close-on-exec; -1 when none came.
int receiveDescriptor(int socket) {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(socket, &message, MSG_CMSG_CLOEXEC) != 1) {
        return -1;
    }
    const cmsghdr *header = CMSG_FIRSTHDR(&message);
    int fd = -1;
    if (header != nullptr && header->cmsg_type == SCM_RIGHTS) {
        std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
    return fd;
}

// Room for a notification and for an answer as this kernel has them, which
// may be larger than this build's headers say.
constexpr std::size_t NOTICE_ROOM = 1024;
struct alignas(std::uint64_t) Notice {
    char bytes[NOTICE_ROOM];
};

bool noticesFit() {
    static const bool fit = [] {
        seccomp_notif_sizes sizes{};
        return ::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) == 0 &&
               sizes.seccomp_notif <= NOTICE_ROOM && sizes.seccomp_notif_resp <= NOTICE_ROOM;
    }();
    return fit;
}

// The bytes a writev of the process pid asks to write: those of its count
// iovecs at address, read from its memory (/proc/PID/mem, which the runner,
// its parent, may read). Throws where they cannot be read.
std::size_t writevSize(pid_t pid, std::uint64_t address, std::uint64_t count) {
    iovec vectors[64] = {};
    if (count > std::size(vectors)) {
        fatal("taking a writev of more than 64 pieces");
    }
    const auto pieces = static_cast<std::size_t>(count);
    const std::string memory = "/proc/" + std::to_string(pid) + "/mem";
    const int fd = ::open(memory.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got =
        fd < 0 ? -1 : ::pread(fd, vectors, pieces * sizeof(iovec), static_cast<off_t>(address));
    if (fd >= 0) {
        ::close(fd);
    }
    if (got != static_cast<ssize_t>(pieces * sizeof(iovec))) {
        fatal("reading the pieces of the program's writev");
    }
    std::size_t size = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
        size += vectors[i].iov_len;
    }
    return size;
}

// The bytes the write (or writev) call asks to write.
std::size_t writeSize(const seccomp_notif &call) {
    return static_cast<int>(call.data.nr) == SYS_writev
               ? writevSize(static_cast<pid_t>(call.pid), call.data.args[1], call.data.args[2])
               : static_cast<std::size_t>(call.data.args[2]);
}

// Takes the call waiting on listener, which `decide` sees first and says
// how it ends: it fails with the error decide returns, or (0) goes on; a
// negative one leaves it waiting, for a signal to end the program there.
// False when no call was waiting (its program has gone).
template <typename Decide> bool answerCall(int listener, const Decide &decide) {
    Notice notice{};
    if (!noticesFit() || ::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &notice) != 0) {
        return false;
    }
    seccomp_notif call{};
    std::memcpy(&call, notice.bytes, sizeof call);
    const int error = decide(call);
    if (error < 0) {
        return true;
    }
    Notice answer{};
    seccomp_notif_resp response{};
    response.id = call.id;
    response.error = -error;
    response.flags = error == 0 ? SECCOMP_USER_NOTIF_FLAG_CONTINUE : 0;
    std::memcpy(answer.bytes, &response, sizeof response);
    // A program killed while its write waited has no answer to take.
    static_cast<void>(::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer));
    return true;
}

// Whether the write call is one of the program's writes: a write of no
// bytes is not (Node's WASI makes one after each writev). The size of each
// that is goes to sizes.
bool notedWrite(const seccomp_notif &call, std::vector<std::size_t> &sizes) {
    const std::size_t size = writeSize(call);
    if (size != 0) {
        sizes.push_back(size);
    }
    return size != 0;
}

// Takes the program's next write to stdout that waits, if one does, and
// answers it: of the program's writes (notedWrite), the one that
// fail(number) says (the number of the write, from 1) fails with EAGAIN;
// every other goes on. False when none was waiting.
template <typename Fails>
bool answerNextWrite(int listener, std::vector<std::size_t> &sizes, Fails fail) {
    return answerCall(listener, [&](const seccomp_notif &call) {
        return notedWrite(call, sizes) && fail(sizes.size()) ? EAGAIN : 0;
    });
}

// Whether this system fails a write on the runner's word: a child filters
// its writes to fd 1 (a pipe), and the first it makes (a write) must fail
// with EAGAIN and the second (a writev) go through.
bool writesFailOnWord() {
    int sockets[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(sockets[0]);
        ::close(sockets[1]);
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int listener = ::dup2(out[1], 1) == 1 ? filterWrites() : -1;
        if (listener < 0 || !sendDescriptor(sockets[1], listener)) {
            ::_exit(2);
        }
        ::close(listener);
        const bool failed = ::write(1, "x", 1) < 0 && errno == EAGAIN;
        char byte = 'y';
        const iovec piece{&byte, 1};
        const bool through = ::writev(1, &piece, 1) == 1;
        ::_exit(failed && through ? 0 : 1);
    }
    ::close(sockets[1]);
    ::close(out[1]);
    const int listener = child < 0 ? -1 : receiveDescriptor(sockets[0]);
    ::close(sockets[0]);
    std::string written;
    std::vector<std::size_t> answered;
    // Until the child has gone (its end of the pipe closes): each of its
    // writes is answered, the first with EAGAIN.
    for (pollfd ready[2] = {{listener, POLLIN, 0}, {out[0], POLLIN, 0}};
         listener >= 0 && ::poll(ready, 2, -1) >= 0;) {
        const bool took =
            (ready[0].revents & POLLIN) != 0 &&
            answerNextWrite(listener, answered, [](std::size_t write) { return write == 1; });
        if (!took && ready[0].revents != 0) {
            ready[0].fd = -1;
        }
        if (ready[1].revents != 0) {
            char byte = 0;
            if (::read(out[0], &byte, 1) != 1) {
                break;
            }
            written += byte;
        }
    }
    if (listener >= 0) {
        ::close(listener);
    }
    ::close(out[0]);
    int status = -1;
    if (child > 0) {
        ::waitpid(child, &status, 0);
    }
    return answered.size() == 2 && written == "y" && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif

} // namespace

Lack withoutWriteFaults() {
#if defined(__linux__) && defined(SECCOMP_USER_NOTIF_FLAG_CONTINUE) && defined(SYS_seccomp)
    static const bool works = writesFailOnWord();
#else
    const bool works = false;
#endif
    return {"seccomp-notify",
            works ? ""
                  : "this system does not let the runner fail a program's write (seccomp's user "
                    "notification, Linux 5.5 and later; not under an emulator)"};
}

// The terminal, and the socket the child hands its filter's listener over.
void setUpFailOnce(Run &run) {
    setUpTerminal(run);
    setUpHandOver(run);
}

// The socket the child hands its filter's listener over.
void setUpHandOver(Run &run) {
#if defined(__linux__) && defined(SECCOMP_USER_NOTIF_FLAG_CONTINUE) && defined(SYS_seccomp)
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        fatal("the socket for the filter's listener");
    }
    run.handOver = ends[0];
    closeFd(handOverEnd); // a run whose child never started leaves it
    handOverEnd = ends[1];
#else
    fatal("failing a write (seccomp's user notification)");
#endif
}

// In the child: the terminal's side, then the filter, whose listener goes to
// the runner.
void failOnceInChild() {
    takeTerminal();
    filterWritesInChild();
}

// In the child: each write to stdout waits for the runner.
void filterWritesInChild() {
#if defined(__linux__) && defined(SECCOMP_USER_NOTIF_FLAG_CONTINUE) && defined(SYS_seccomp)
    const int listener = filterWrites();
    if (listener < 0 || !sendDescriptor(handOverEnd, listener)) {
        setupFailed("filtering the program's writes (seccomp)");
    }
    ::close(listener);
#endif
}

#if defined(__linux__) && defined(SECCOMP_USER_NOTIF_FLAG_CONTINUE) && defined(SYS_seccomp)
namespace {

// At the first turn, the program has started, and its listener is there to
// take.
void takeListener(Run &run) {
    if (run.handOver >= 0) {
        closeFd(handOverEnd); // the runner's copy: the child has its own
        run.listener = receiveDescriptor(run.handOver);
        closeFd(run.handOver);
        if (run.listener < 0) {
            fatal("taking the listener of the program's calls");
        }
    }
}

// At each turn: every call of the program's that waits is answered by
// answerOne(listener), which is false when none was waiting.
template <typename AnswerOne> void answerEachWaiting(Run &run, const AnswerOne &answerOne) {
    takeListener(run);
    pollfd waiting{run.listener, POLLIN, 0};
    while (run.listener >= 0 && ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0 &&
           answerOne(run.listener)) {
    }
}

} // namespace
#endif

// In the child: each read and each seek of stdin waits for the runner.
void failReadsInChild() {
#if defined(__linux__) && defined(SECCOMP_USER_NOTIF_FLAG_CONTINUE) && defined(SYS_seccomp)
    const int listener = filterCalls(SYS_read, SEEK_CALL, 0);
    if (listener < 0 || !sendDescriptor(handOverEnd, listener)) {
        setupFailed("filtering the program's reads (seccomp)");
    }
    ::close(listener);
#endif
}

// Each read or seek of stdin that waits is answered: the one the request
// faults fails (EIO), the others go on. Each is noted as it waits, with the
// file's offset then, which the runner's own descriptor of the file shares.
void answerEachRead(Run &run) {
#if defined(__linux__) && defined(SECCOMP_USER_NOTIF_FLAG_CONTINUE) && defined(SYS_seccomp)
    const auto decide = [&run](const seccomp_notif &notice) {
        const seccomp_data &data = notice.data;
        StdinCall call;
        call.seek = data.nr == SEEK_CALL;
        call.at = static_cast<long long>(::lseek(run.kept, 0, SEEK_CUR));
        if (call.seek) {
            struct stat file {};
            call.to = seekTarget(data, call.at, ::fstat(run.kept, &file) == 0 ? file.st_size : 0);
        } else {
            call.count = static_cast<std::size_t>(data.args[2]);
        }
        run.result.stdinCalls.push_back(call);
        run.result.writes.push_back(call.count);
        return run.result.writes.size() == run.request.faultAt ? EIO : 0;
    };
    answerEachWaiting(run, [&](int listener) { return answerCall(listener, decide); });
#else
    static_cast<void>(run);
#endif
}

// Each write to stdout that waits is answered and goes on, but for the one
// the request faults: the program is sent SIGHUP, as a terminal's hang-up
// sends it, while it waits there; the write is never made.
void signalAtTheFaultedWrite(Run &run) {
#if defined(__linux__) && defined(SECCOMP_USER_NOTIF_FLAG_CONTINUE) && defined(SYS_seccomp)
    const auto decide = [&run](const seccomp_notif &call) {
        if (!notedWrite(call, run.result.writes) ||
            run.result.writes.size() != run.request.faultAt) {
            return 0;
        }
        ::kill(run.pid, SIGHUP);
        return -1;
    };
    answerEachWaiting(run, [&](int listener) { return answerCall(listener, decide); });
#else
    static_cast<void>(run);
#endif
}

// Each write to stdout that waits is answered: the one the request faults
// fails (EAGAIN), the others go on.
void answerEachWrite(Run &run) {
#if defined(__linux__) && defined(SECCOMP_USER_NOTIF_FLAG_CONTINUE) && defined(SYS_seccomp)
    answerEachWaiting(run, [&](int listener) {
        return answerNextWrite(listener, run.result.writes,
                               [&](std::size_t write) { return write == run.request.faultAt; });
    });
#else
    static_cast<void>(run);
#endif
}

} // namespace classicrypt_test
