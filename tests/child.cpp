#include "child.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace classicrypt_test {
namespace {

// Gives each LF a CR before it, as Enter at a Windows console types it; a
// line that ends in CR LF already is left as it is.
std::string toWindowsText(const std::string &text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n' && (converted.empty() || converted.back() != '\r')) {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

// Turns CRLF into LF, as a Windows console's text mode wrote it; counts the
// LFs that came without a CR in *bare.
std::string fromWindowsText(const std::string &text, std::size_t *bare = nullptr) {
    std::string converted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r') && bare != nullptr) {
            ++*bare;
        }
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            converted += text[i];
        }
    }
    return converted;
}

// What the runner could not set up, and why: the test that asked for it
// fails, saying so (the runner goes on with the next one).
[[noreturn]] void fatal(const char *what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// In the child, before the program starts: the write end of the pipe on which
// it tells the runner what of its set-up failed, errno first, then what it
// was doing; -1 in a child that has none (startProgramInChild), which says
// it on stderr. The pipe closes at the exec, so the runner reads nothing from
// it once the program runs. Set by the runner around the vfork, since the
// child shares its memory.
int setupReport = -1;

// Writes all of bytes to fd, as a write interrupted or cut short allows;
// false when a write fails. System calls only, as the child may make.
bool writeWhole(int fd, const char *bytes, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put < 0 && errno != EINTR) {
            return false;
        }
        done += put > 0 ? static_cast<std::size_t>(put) : 0;
    }
    return true;
}

bool writeWhole(int fd, const std::string &bytes) {
    return writeWhole(fd, bytes.data(), bytes.size());
}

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

void closeFd(int &fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Closes the connection that is the child's stdin so that the child's next
// read fails: with a zero linger time, close sends a reset.
void resetConnection(int &fd) {
    if (fd >= 0) {
        const linger noLinger{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
        closeFd(fd);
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

// Appends all that fd holds at this moment, without waiting for more.
void drainReady(int &fd, std::string &sink) {
    pollfd ready{fd, POLLIN, 0};
    while (fd >= 0 && ::poll(&ready, 1, 0) > 0) {
        drain(fd, sink);
        ready.fd = fd;
    }
}

// Marks fd close-on-exec where the call that made it could not.
[[maybe_unused]] int closeOnExec(int fd) {
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return fd;
}

// A TCP socket that no child inherits.
int streamSocket() {
#ifdef CLASSICRYPT_HAVE_SOCK_CLOEXEC
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
    return closeOnExec(::socket(AF_INET, SOCK_STREAM, 0));
#endif
}

// A connected pair of loopback TCP sockets: ends[0] for the child's stdin,
// ends[1] for the runner.
void connectedSockets(int ends[2]) {
    const int listener = streamSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto *generic = reinterpret_cast<sockaddr *>(&address);
    if (listener < 0 || ::bind(listener, generic, size) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, generic, &size) != 0) {
        fatal("listening socket");
    }
    ends[1] = streamSocket();
    if (ends[1] < 0 || ::connect(ends[1], generic, size) != 0) {
        fatal("connect");
    }
#ifdef CLASSICRYPT_HAVE_ACCEPT4
    ends[0] = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
#else
    ends[0] = closeOnExec(::accept(listener, nullptr, nullptr));
#endif
    if (ends[0] < 0) {
        fatal("accept");
    }
    ::close(listener);
}

// Fills the pipe behind the non-blocking fd until a write would block;
// returns the number of bytes it took.
std::size_t fillPipe(int fd) {
    const std::string chunk(4096, 'x');
    std::size_t filled = 0;
    for (std::size_t size = chunk.size(); size > 0; size = size == 1 ? 0 : 1) {
        ssize_t put = 0;
        while ((put = ::write(fd, chunk.data(), size)) > 0) {
            filled += static_cast<std::size_t>(put);
        }
        if (errno != EAGAIN) {
            fatal("filling the pipe");
        }
    }
    return filled;
}

// Reads and drops exactly `count` bytes from the blocking fd.
void discard(int fd, std::size_t count) {
    char buffer[4096];
    while (count > 0) {
        const ssize_t got = ::read(fd, buffer, std::min(count, sizeof buffer));
        if (got <= 0 && errno != EINTR) {
            fatal("emptying the pipe");
        }
        count -= got > 0 ? static_cast<std::size_t>(got) : 0;
    }
}

// Bytes written to the pipe behind fd that its reader has not read yet. Both
// ends of a pipe see the one buffer; not so a socket, whose FIONREAD counts
// what came in from the other side, so this is for pipes only.
int unreadInPipe(int fd) {
    int count = 0;
    if (fd >= 0 && ::ioctl(fd, FIONREAD, &count) != 0) {
        count = 0;
    }
    return count;
}

void makePipe(int ends[2]) {
    if (::pipe(ends) != 0) {
        fatal("pipe");
    }
}

// A regular file for stdin, written before the program starts: ends[0] is
// opened read-only for the child (the runner keeps it too: the two share the
// file's offset), ends[1] for the runner to write the input through. The
// file is unlinked at once, so nothing is left behind.
void makeStdinFile(int ends[2]) {
    const char *folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    path += "/classicrypt_stdin_XXXXXX";
    ends[1] = closeOnExec(::mkstemp(path.data()));
    ends[0] = ends[1] < 0 ? -1 : closeOnExec(::open(path.c_str(), O_RDONLY));
    if (ends[1] < 0 || ends[0] < 0 || ::unlink(path.c_str()) != 0) {
        fatal("the file for stdin");
    }
}

void writeAll(int fd, const std::string &bytes) {
    if (!writeWhole(fd, bytes)) {
        fatal("writing the file for stdin");
    }
}

// The file's bytes from the offset its reader left it at.
std::string restOfFile(int fd) {
    std::string rest;
    char buffer[65536];
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    ssize_t got = 0;
    while (at >= 0 && (got = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
        rest.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return rest;
}

// What the terminal still holds for its next reader, read through its slave
// side: in canonical mode a read would take only whole lines, so it is read
// in non-canonical mode, which hands over every byte queued.
std::string restOfTerminal(int slave) {
    termios settings{};
    if (::tcgetattr(slave, &settings) != 0) {
        fatal("reading the terminal's settings");
    }
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(slave, TCSANOW, &settings) != 0) {
        fatal("tcsetattr");
    }
    std::string rest;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(slave, buffer, sizeof buffer)) > 0) {
        rest.append(buffer, static_cast<std::size_t>(got));
    }
    return rest;
}

// The terminal: a pseudo-terminal whose slave side is the child's stdin and
// stdout, its master side the runner's keyboard and screen; stderr stays a
// pipe, so that it is checked apart from the dialogue, as ever. Its line
// discipline is set so that stdout holds the program's own bytes, and what is
// typed reaches the program as a person's typing does:
// - canonical mode stays on: a read returns at most one line, and Ctrl+D
//   (VEOF, "\x04") ends the input when it is typed at the start of a line
//   (after other text, it hands that text over without a newline);
// - echo is off: the cases pin the program's output, the same bytes as
//   through a pipe, and not the typed text mixed into it;
// - output processing (OPOST, and with it ONLCR, LF written as CRLF) is off,
//   for the same reason. What the program itself does otherwise at a
//   terminal (stdio writes each line as it ends) is untouched and visible.
// Returns what failed, or nullptr; ends[1] is the master, ends[0] the slave.
const char *openTerminal(int ends[2]) {
    ends[0] = -1;
    ends[1] = closeOnExec(::posix_openpt(O_RDWR | O_NOCTTY));
    if (ends[1] < 0) {
        return "posix_openpt";
    }
    const char *slave = nullptr;
    if (::grantpt(ends[1]) != 0 || ::unlockpt(ends[1]) != 0 ||
        (slave = ::ptsname(ends[1])) == nullptr) {
        closeFd(ends[1]);
        return "grantpt, unlockpt or ptsname";
    }
    ends[0] = closeOnExec(::open(slave, O_RDWR | O_NOCTTY));
    termios settings{};
    if (ends[0] < 0 || ::tcgetattr(ends[0], &settings) != 0) {
        closeFd(ends[0]);
        closeFd(ends[1]);
        return "opening the pseudo-terminal's slave side";
    }
    settings.c_lflag |= ICANON;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (::tcsetattr(ends[0], TCSANOW, &settings) != 0) {
        closeFd(ends[0]);
        closeFd(ends[1]);
        return "tcsetattr";
    }
    return nullptr;
}

void makeTerminal(int ends[2]) {
    if (openTerminal(ends) != nullptr) {
        fatal("pseudo-terminal");
    }
}

// A terminal is no stream that ends once everything is typed: the program
// must end by itself, or the person at it types Ctrl+D. It is closed when the
// run ends.
void leaveOpen(int & /*fd*/) {}

Lack withoutTerminal() {
    int ends[2];
    const char *failed = openTerminal(ends);
    if (failed != nullptr) {
        return {"pty", std::string("this system gives no pseudo-terminal (") + failed +
                           " failed: " + std::strerror(errno) + ")"};
    }
    closeFd(ends[0]);
    closeFd(ends[1]);
    return {"pty", ""};
}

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

Lack withoutHangUp() {
    Lack terminal = withoutTerminal();
    return terminal.reason.empty() ? withoutSyscallView() : terminal;
}

// The child's side of a terminal: it becomes the child's controlling terminal,
// as a login's is, so that the child is in its foreground and Ctrl+C would
// interrupt it. A terminal that hangs up sends its foreground SIGHUP, which
// would end the program before it met the hung-up terminal at all; the child
// ignores it, as under nohup, so that the case sees what the program does
// when its reads end and its writes fail (EIO).
void takeTerminal() {
    ::ioctl(0, TIOCSCTTY, 0);
    ::signal(SIGHUP, SIG_IGN);
}

// The child's side of the kinds: runs once fds 0 to 2 are the pipes.
void closeStdin() {
    ::close(0);
}

void stdinFromRoot() {
    const int root = ::open("/", O_RDONLY | O_DIRECTORY);
    if (root < 0 || ::dup2(root, 0) < 0) {
        setupFailed("opening / as stdin");
    }
    ::close(root);
}

void closeStdout() {
    ::close(1);
}

// As some parents leave it for their children (a shell started with it
// ignored, a program that ignores it and starts another).
void ignoreSigpipe() {
    ::signal(SIGPIPE, SIG_IGN);
}

void stdoutToFull() {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0 || ::dup2(full, 1) < 0) {
        setupFailed("opening /dev/full as stdout");
    }
    ::close(full);
}

Lack withoutDevFull() {
    return {"dev-full", ::access("/dev/full", W_OK) == 0 ? "" : "this system has no /dev/full"};
}

Lack whereDirectoriesRead() {
    const int root = ::open("/", O_RDONLY | O_DIRECTORY);
    char byte = 0;
    const bool readFails = root >= 0 && ::read(root, &byte, 1) < 0;
    if (root >= 0) {
        ::close(root);
    }
    return {"directory-read-error",
            readFails ? "" : "a read of a directory does not fail on this system"};
}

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
        while (nextStep_ < request_.steps.size() && pending_.empty()) {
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

} // namespace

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
    // The kinds that end a run at its last write. Of stdout's packet pipe
    // (a write a packet, a page at most): the sizes of the program's packets
    // taken out, and how many packets the runner has taken out, the first
    // `filledWith` of them its own. Of a first run of the same input: the
    // number of its last packet (from 1; 0: it wrote nothing), and the bytes
    // before it. And a descriptor of what stdout held when the run ended,
    // read once the program has ended (a copy of the pipe, or the file from
    // `outFrom` on).
    std::vector<std::size_t> packets;
    std::size_t taken = 0;
    std::size_t lastWrite = 0;
    std::size_t beforeLastWrite = 0;
    int outLeft = -1;
    off_t outFrom = 0;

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
    // endWhenWaiting at a terminal: since when every look has seen the
    // program wait for nothing (zero while it does not).
    std::chrono::steady_clock::time_point waitingSince{};
    std::chrono::steady_clock::time_point deadline;

    void start();
    bool turn();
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

namespace {

// The kinds' hooks, in the order of a run: setUp, inChild (above), eachTurn,
// endStdin (above), afterEnd.

void stdinPipe(Run &run) {
    int ends[2];
    makePipe(ends);
    run.childIn = ends[0];
    run.typedInto = ends[1];
}

void stdoutPipe(Run &run) {
    int ends[2];
    makePipe(ends);
    run.childOut = ends[1];
    run.screen = ends[0];
}

void setUpPipes(Run &run) {
    stdinPipe(run);
    stdoutPipe(run);
}

// The runner keeps the child's end too: to see that nothing typed still
// waits there unread (Typist::allDelivered).
void setUpResetConnection(Run &run) {
    int ends[2];
    connectedSockets(ends);
    run.childIn = ends[0];
    run.kept = ends[0];
    run.typedInto = ends[1];
    stdoutPipe(run);
}

// Whether the file for stdin has CRLF line ends: as typed under windowsText,
// unless the request asks for the other line ends.
bool crlfFile(const ChildRequest &request) {
    return request.windowsText != request.otherLineEnds;
}

// The input is in the file before the program starts; nothing is typed.
void stdinFile(Run &run) {
    int ends[2];
    makeStdinFile(ends);
    writeAll(ends[1], crlfFile(run.request) ? toWindowsText(run.request.input) : run.request.input);
    ::close(ends[1]);
    run.childIn = ends[0];
    run.kept = ends[0];
}

void setUpStdinFile(Run &run) {
    stdinFile(run);
    stdoutPipe(run);
}

void setUpReaderGone(Run &run) {
    setUpPipes(run);
    closeFd(run.screen);
}

// The pipe is full when the program starts, so that its first write fails.
// The flag belongs to the pipe's write end, which the child shares.
void setUpFailsOnce(Run &run) {
    setUpPipes(run);
    ::fcntl(run.childOut, F_SETFL, O_NONBLOCK);
    run.filledWith = fillPipe(run.childOut);
    run.stdoutFull = true;
}

// The child has read all it was given, after its first (failed) write, and
// waits in a read for more (or has ended): empty the pipe, and type `later`.
// Not before it waits, where the runner can see that (proc-syscall): the
// writes it makes for what it has read would then fail or not as the
// scheduler decides.
void emptyOnceAllIsRead(Run &run) {
    static const bool seesWaits = withoutHangUp().reason.empty();
    if (run.stdoutFull && ((run.typist.allTyped() && run.typist.allRead() &&
                            (!seesWaits || waitsForHangUp(run.pid, true))) ||
                           run.exited)) {
        discard(run.screen, run.filledWith);
        run.stdoutFull = false;
        run.typist.typeLater(run.request.laterInput);
    }
}

// stdout is the terminal too; the runner reads it from the master, through a
// descriptor of its own, and keeps the slave side: to read what is left
// unread at the end, or to stop the terminal's output before a hang-up.
void setUpTerminal(Run &run) {
    int ends[2];
    makeTerminal(ends);
    run.childIn = ends[0];
    run.childOut = ends[0];
    run.kept = ends[0];
    run.typedInto = ends[1];
    run.screen = closeOnExec(::dup(ends[1]));
}

// The output stopped, as by Ctrl+S: the program's first write to it waits.
void setUpStoppedTerminal(Run &run) {
    setUpTerminal(run);
    if (::tcflow(run.kept, TCOOFF) != 0) {
        fatal("stopping the terminal's output");
    }
}

// Once everything is typed and the program waits where the kind says, what
// it wrote so far is read, and the runner closes the master, which hangs up
// the terminal. Its output is stopped first (as by Ctrl+S): a read that the
// hang-up ends (EIO) returns while the kernel is still hanging up the
// terminal, and a write in that moment would still go through; stopped, it
// waits, and the hang-up fails it (EIO) as it fails every later one.
void hangUpOnceItWaits(Run &run, bool inRead) {
    if (run.hungUp || run.exited || !run.typist.allTyped() || !run.typist.allDelivered(run.kept) ||
        !waitsForHangUp(run.pid, inRead)) {
        return;
    }
    run.readScreen();
    if (::tcflow(run.kept, TCOOFF) != 0) {
        fatal("stopping the terminal's output");
    }
    run.typist.close();
    closeFd(run.screen);
    closeFd(run.kept);
    run.hungUp = true;
}

void hangUpInRead(Run &run) {
    hangUpOnceItWaits(run, true);
}

void hangUpInWrite(Run &run) {
    hangUpOnceItWaits(run, false);
}

// Read before the master closes, which would hang the terminal up; the
// program has ended, so nothing more of it is read. What is left is given as
// the terminal holds it once typed: a CR turned into a newline, and Ctrl+D,
// which ends a line, held as a zero byte. The text not typed yet, and the
// text typed so late that the terminal takes it in only after the switch to
// non-canonical mode, are given so too: what is left unread must not depend
// on how far typing had got when the program ended.
void readRestOfTerminal(Run &run) {
    std::string unread = restOfTerminal(run.kept) + run.typist.untyped();
    for (char &c : unread) {
        c = c == '\r' ? '\n' : c == '\x04' ? '\0' : c;
    }
    run.result.unread = unread;
    run.result.unreadKnown = true;
}

// Of a file with CRLF line ends, the rest is given with LF ones, as typed;
// a rest that is not the CRLF form of a text (the program took a line's CR
// and left its LF, say) is given as it is, so that it shows.
void readRestOfFile(Run &run) {
    run.result.unread = restOfFile(run.kept);
    if (crlfFile(run.request)) {
        const std::string typed = fromWindowsText(run.result.unread);
        if (toWindowsText(typed) == run.result.unread) {
            run.result.unread = typed;
        }
    }
    run.result.unreadKnown = true;
}

// ---- The kinds that end a run in the middle of its last write: a program
// that gives back what stdin's buffer read past the dialogue must have done
// so by then, since a program killed there does not reach the C library's
// own give-back at exit. The runner learns which write is the last from a
// first run of the same input, whose stdout is a packet pipe: each write
// takes a packet of its own (a page at most), read one at a time.

// A pipe in packet mode where Linux has it (each write a packet, never
// merged into the one before), a plain pipe elsewhere.
void makePacketPipe(int ends[2]) {
#ifdef __linux__
    if (::pipe2(ends, O_DIRECT) != 0) {
        fatal("pipe in packet mode");
    }
#else
    makePipe(ends);
#endif
}

// Adds O_NONBLOCK to fd's flags (F_SETFL with it alone would take packet
// mode off), or takes it off.
void setNonBlocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0) {
        fatal("fcntl");
    }
}

// Takes one packet out of stdout's pipe, if one is there: the first
// `filledWith` are the runner's own, the others the program's output.
bool takePacket(Run &run) {
    char buffer[65536];
    const ssize_t got = run.screen < 0 ? -1 : ::read(run.screen, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    if (run.taken++ >= run.filledWith) {
        run.result.out.append(buffer, static_cast<std::size_t>(got));
        run.packets.push_back(static_cast<std::size_t>(got));
    }
    return true;
}

void takeEveryPacket(Run &run) {
    while (takePacket(run)) {
    }
}

// The first run: stdin the file, stdout a packet pipe that the runner
// empties at each turn, noting each packet's size.
void setUpFirstRun(Run &run) {
    stdinFile(run);
    int ends[2];
    makePacketPipe(ends);
    run.childOut = ends[1];
    run.screen = ends[0];
    setNonBlocking(run.screen, true);
    run.stdoutFull = true; // read by the kind, not by the runner's turns
}

const StreamKind &firstRunKind() {
    static const StreamKind kind = [] {
        StreamKind first;
        first.name = "stdin-file, stdout a packet pipe";
        first.setUp = setUpFirstRun;
        first.eachTurn = takeEveryPacket;
        first.afterEnd = takeEveryPacket;
        return first;
    }();
    return kind;
}

// The sizes of the writes to stdout of a run of the same input; none when
// that run did not end by itself.
std::vector<std::size_t> writesOfAFirstRun(const ChildRequest &request) {
    ChildRequest first = request;
    first.streams = &firstRunKind();
    Run run(first);
    run.runToEnd();
    const ChildResult &result = run.result;
    return result.timedOut || result.overflowed || !result.setupFailed.empty()
               ? std::vector<std::size_t>{}
               : run.packets;
}

// stdin-file-reader-leaves: stdout is a packet pipe, full of the runner's
// one-byte packets when the program starts. The runner takes out as many
// packets as the writes before the last one need, no more: the last write
// then finds the pipe full and waits, and the reader leaves.
void setUpReaderLeaves(Run &run) {
    const std::vector<std::size_t> writes = writesOfAFirstRun(run.request);
    stdinFile(run);
    int ends[2];
    makePacketPipe(ends);
    run.childOut = ends[1];
    run.screen = ends[0];
    setNonBlocking(run.screen, true);
    setNonBlocking(run.childOut, true);
    for (char byte = 'x'; ::write(run.childOut, &byte, 1) == 1;) {
        ++run.filledWith;
    }
    if (errno != EAGAIN) {
        fatal("filling the pipe");
    }
    setNonBlocking(run.childOut, false); // the program's writes wait
    run.stdoutFull = true;               // read by the kind, not by the runner's turns
    run.lastWrite = writes.size();
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
        run.beforeLastWrite += writes[i];
    }
}

// Each turn takes out what the writes before the last need. Once all of
// them are in the pipe and the program waits in a write to stdout, that is
// the last one: what the pipe holds is copied (tee leaves it in the pipe,
// so no packet gets through), and the reader leaves.
void leaveAtTheLastWrite(Run &run) {
    if (run.hungUp || run.exited || run.lastWrite == 0) {
        return;
    }
    while (run.taken + 1 < run.lastWrite && takePacket(run)) {
    }
    const std::size_t ownLeft = run.filledWith - std::min(run.taken, run.filledWith);
    const auto held = static_cast<std::size_t>(unreadInPipe(run.screen));
    if (run.taken + 1 < run.lastWrite || held < ownLeft ||
        run.result.out.size() + held - ownLeft != run.beforeLastWrite ||
        !waitsForHangUp(run.pid, false)) {
        return;
    }
    int copy[2];
    makePipe(copy);
    closeOnExec(copy[0]);
    closeOnExec(copy[1]);
#ifdef __linux__
    const ssize_t copied = held == 0 ? 0 : ::tee(run.screen, copy[1], held, SPLICE_F_NONBLOCK);
#else
    const ssize_t copied = -1; // no kind of this system's sees where a program waits
#endif
    ::close(copy[1]);
    run.outLeft = copy[0];
    if (copied != static_cast<ssize_t>(held)) {
        fatal("copying what the pipe holds");
    }
    closeFd(run.screen);
    run.hungUp = true;
}

// What the pipe held when its reader left (the runner's own packets left
// out), or, when it did not leave, what the program wrote; then the rest of
// stdin's file.
void readWhatWasLeft(Run &run) {
    if (run.outLeft >= 0) {
        std::string held;
        drainReady(run.outLeft, held);
        const std::size_t ownLeft = run.filledWith - std::min(run.taken, run.filledWith);
        run.result.out += held.substr(std::min(ownLeft, held.size()));
    }
    takeEveryPacket(run);
    readRestOfFile(run);
}

// stdin-file-size-limit: stdout is a regular file, and the program may
// write no file past FILE_SIZE_LIMIT. Its output is put so that the last of
// the first run's bytes would land past the limit: the write that holds it
// writes the bytes before it, and the next attempt raises SIGXFSZ.
constexpr off_t FILE_SIZE_LIMIT = off_t{1} << 30;

void setUpSizeLimit(Run &run) {
    std::size_t bytes = 0;
    for (const std::size_t size : writesOfAFirstRun(run.request)) {
        bytes += size;
    }
    stdinFile(run);
    int ends[2];
    makeStdinFile(ends); // a file as any other, unlinked: here for stdout
    run.childOut = ends[1];
    run.outLeft = ends[0];
    run.outFrom = bytes == 0 ? 0 : FILE_SIZE_LIMIT - static_cast<off_t>(bytes - 1);
    if (::lseek(run.childOut, run.outFrom, SEEK_SET) != run.outFrom) {
        fatal("placing stdout in its file");
    }
}

// In the child; no core file for SIGXFSZ.
void limitFileSize() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        (limit.rlim_max != RLIM_INFINITY &&
         limit.rlim_max < static_cast<rlim_t>(FILE_SIZE_LIMIT))) {
        setupFailed("the file-size limit (ulimit -f) is below the one this kind sets");
    }
    limit.rlim_cur = static_cast<rlim_t>(FILE_SIZE_LIMIT);
    rlimit noCore{};
    ::getrlimit(RLIMIT_CORE, &noCore);
    noCore.rlim_cur = 0;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0) {
        setupFailed("setting the file-size limit");
    }
}

// In the child: the limit as above, with SIGXFSZ ignored, as some parents
// leave it, so that the write past the limit fails (EFBIG) instead.
void limitFileSizeSigxfszIgnored() {
    limitFileSize();
    ::signal(SIGXFSZ, SIG_IGN);
}

void readStdoutFile(Run &run) {
    char buffer[65536];
    ssize_t got = 0;
    for (off_t at = run.outFrom; (got = ::pread(run.outLeft, buffer, sizeof buffer, at)) > 0;
         at += got) {
        run.result.out.append(buffer, static_cast<std::size_t>(got));
    }
    readRestOfFile(run);
}

// What the table must not ask of a kind, as the parser says it after the
// kind's name.
const char *needsInputOnly(const ChildRequest &request) {
    return request.input.empty() || !request.steps.empty() ? " needs an input, and no steps"
                                                           : nullptr;
}

const char *needsNoStepsNorOpen(const ChildRequest &request) {
    return !request.steps.empty() || request.keepStdinOpen
               ? " takes an input, no steps and no stdin-open"
               : nullptr;
}

// A hang-up's point must be certain: where the program waits after the last
// text expected, with nothing typed that it may not have read.
const char *needsAWaitAtTheEnd(const ChildRequest &request) {
    return request.steps.empty() || !request.steps.back().send.empty()
               ? " needs expect/send steps, the last an expect without a send"
               : nullptr;
}

const char *takesNothing(const ChildRequest &request) {
    return !request.input.empty() || !request.steps.empty() ? " takes no input and no steps"
                                                            : nullptr;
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
        std::vector<int> made = {childIn, childOut, typedInto, screen,   kept,
                                 err[1],  errFd,    report[0], report[1]};
        std::sort(made.begin(), made.end());
        made.erase(std::unique(made.begin(), made.end()), made.end());
        for (int fd : made) {
            closeFd(fd);
        }
        childIn = childOut = typedInto = screen = kept = errFd = -1;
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

// One turn: answers what has appeared, lets the kind do its part, types,
// reads, and watches for the end. False once the run is over.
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
    if (request.endWhenWaiting && waitsForNothing()) {
        result.waitedForInput = true;
        result.waitingFor = typist.waitingFor();
        killAll();
        return false;
    }
    // A kind that reads something of the program's end waits for the end
    // itself, not only for its streams to close.
    if (screen < 0 && errFd < 0 && (exited || kind.afterEnd == nullptr)) {
        return false;
    }
    // A launcher's helpers (wine's server) may keep the pipes open after the
    // program has gone: its exit ends the run once the pipes are quiet.
    // WNOWAIT leaves the child a zombie, not reaped, until the end.
    siginfo_t info{};
    if (!exited &&
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
        exited = true;
    }

    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        result.timedOut = true;
        result.exitedBeforeTimeout = exited;
        result.waitingFor = typist.waitingFor();
        killAll();
        return false;
    }
    if (result.out.size() > request.outputLimit || result.err.size() > request.outputLimit) {
        result.overflowed = true;
        killAll();
        return false;
    }
    pollfd fds[4];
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
    if (used == 0 && exited) {
        return false; // nothing is left to wait for (a kind that reads stdout itself)
    }
    if (exitWatch >= 0 && !exited) {
        fds[used++] = {exitWatch, POLLIN, 0};
    }
    // Once it has exited, all it wrote is there to read at once: a poll that
    // finds nothing ends the run (a launcher's helpers may keep the pipes
    // open after it).
    const auto wait =
        exited ? std::chrono::milliseconds(0) : std::min(left, std::chrono::milliseconds(idleWait));
    const int ready = ::poll(fds, used, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) {
        fatal("poll");
    }
    if (ready <= 0 && exited) {
        return false; // the program has exited and nothing more is waiting
    }
    idleWait = ready > 0 ? 1 : std::min(idleWait * 2, 10);
    for (nfds_t i = 0; i < used; ++i) {
        if (fds[i].revents == 0 || fds[i].fd == exitWatch) {
            continue; // an exit is seen by the next turn's look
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

// endWhenWaiting: everything typed has reached the program and none of it
// waits there unread, the program waits in a read of stdin, and then, with
// all it wrote before that read taken in, nothing is left to type and
// nothing will end stdin (it stays open, or a prompt that is not on stdout
// holds back the next step). In that order: what it wrote may hold the
// prompt of the next step, whose answer (or, after the last, the end of
// stdin) is still to come; and a look at where it waits says nothing while
// typed text is still on its way to it. A terminal takes typed text in a
// moment after the write, and what the line discipline had no room for
// later still, once the program has read some: there the wait must be seen
// at every look for 20 ms.
bool Run::waitsForNothing() {
    const auto stdinStays = [this] {
        const bool neverEnds = kind.endStdin == leaveOpen && kind.eachTurn == nullptr;
        return request.keepStdinOpen || neverEnds || !typist.allTyped();
    };
    if (!stdinStays() || exited || hungUp || stdoutFull || typist.writable() >= 0 ||
        !typist.allDelivered(kept) || !waitsForHangUp(pid, true)) {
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
    if (!kind.terminal) {
        return true;
    }
    if (waitingSince == std::chrono::steady_clock::time_point{}) {
        waitingSince = now;
    }
    return now - waitingSince >= std::chrono::milliseconds(20);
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

// wine puts a console of its own making between a Windows program and a Unix
// terminal: what reaches the terminal is that console's screen, redrawn with
// escape sequences (cursor moves for blanks, line erasures), not the
// program's bytes.
constexpr char TERMINAL_NOT_ON_WINDOWS[] =
    "wine cannot give a Windows program a Unix pseudo-terminal as its console: it draws a "
    "console of its own on it";

// Each kind, its facts and hooks by name; what a kind leaves out is as plain
// pipes have it. A new kind is one more entry here, and its cases.
const std::vector<StreamKind> &streamKinds() {
    static const std::vector<StreamKind> kinds = [] {
        std::vector<StreamKind> all;
        const auto add = [&all](const char *name, const char *doc) -> StreamKind & {
            all.emplace_back();
            all.back().name = name;
            all.back().doc = doc;
            return all.back();
        };
        add("pipes", "pipes for stdin, stdout and stderr (the default)");
        {
            StreamKind &kind = add("stdin-closed", "fd 0 is not open");
            kind.inChild = closeStdin;
            kind.leavesClosed = 0;
        }
        {
            StreamKind &kind =
                add("stdin-directory", "fd 0 is the directory /, so every read fails (EISDIR)");
            kind.unavailable = whereDirectoriesRead;
            kind.inChild = stdinFromRoot;
        }
        {
            StreamKind &kind =
                add("stdin-reset", "a TCP connection that is reset once everything is typed: the "
                                   "input arrives, then the next read fails (ECONNRESET)");
            kind.setUp = setUpResetConnection;
            kind.endStdin = resetConnection;
        }
        {
            StreamKind &kind = add("stdin-file", "a regular file holding the input: seekable, its "
                                                 "end the end of input; what the program leaves "
                                                 "unread is the file's rest from the offset it "
                                                 "leaves");
            kind.refuses = needsNoStepsNorOpen;
            kind.setUp = setUpStdinFile;
            kind.afterEnd = readRestOfFile;
            kind.seesUnread = true;
            kind.bothLineEnds = true;
        }
        {
            StreamKind &kind =
                add("stdin-file-reader-leaves",
                    "stdin-file, and stdout a pipe whose reader leaves once the program waits in "
                    "its last write (the last of a first run of the same input), the pipe full: "
                    "SIGPIPE at its default ends the program there");
            kind.notOnWindows = "a Windows program has no SIGPIPE, and under wine the runner "
                                "cannot see where it waits";
            kind.unavailable = withoutSyscallView;
            kind.refuses = needsNoStepsNorOpen;
            kind.setUp = setUpReaderLeaves;
            kind.eachTurn = leaveAtTheLastWrite;
            kind.afterEnd = readWhatWasLeft;
            kind.seesUnread = true;
        }
        // A file-size limit, with SIGXFSZ at its default and ignored.
        struct Limited {
            const char *name;
            const char *doc;
            void (*inChild)();
        };
        const Limited limited[] = {
            {"stdin-file-size-limit",
             "stdin-file, and stdout a regular file with a file-size limit (ulimit -f) that the "
             "last byte of a first run of the same input would cross: the write that holds it "
             "writes the bytes before it, then SIGXFSZ at its default ends the program",
             limitFileSize},
            {"stdin-file-size-limit-sigxfsz-ignored",
             "stdin-file-size-limit with SIGXFSZ ignored: the write that crosses the limit writes "
             "the bytes before it, and the next attempt fails (EFBIG)",
             limitFileSizeSigxfszIgnored},
        };
        for (const Limited &each : limited) {
            StreamKind &kind = add(each.name, each.doc);
            kind.notOnWindows = "a Windows program has no SIGXFSZ";
            kind.refuses = needsNoStepsNorOpen;
            kind.setUp = setUpSizeLimit;
            kind.inChild = each.inChild;
            kind.afterEnd = readStdoutFile;
            kind.seesUnread = true;
        }
        {
            StreamKind &kind = add("stdout-closed", "fd 1 is not open");
            kind.inChild = closeStdout;
            kind.leavesClosed = 1;
        }
        {
            StreamKind &kind = add("stdout-full", "fd 1 is /dev/full: every write fails (ENOSPC)");
            kind.unavailable = withoutDevFull;
            kind.inChild = stdoutToFull;
        }
        {
            StreamKind &kind =
                add("stdout-fails-once",
                    "a non-blocking pipe, full when the program starts, so its first write fails "
                    "(EAGAIN); once the program has read all of the input and waits for more, "
                    "the pipe is emptied and `later` typed");
            kind.notOnWindows = "wine does not hand a non-blocking pipe to a program as it is: a "
                                "write to the full pipe waits instead of failing";
            kind.refuses = needsInputOnly;
            kind.setUp = setUpFailsOnce;
            kind.eachTurn = emptyOnceAllIsRead;
            kind.typesLater = true;
        }
        {
            StreamKind &kind = add("stdout-reader-gone",
                                   "stdout is a pipe whose reader has gone before the program "
                                   "writes (as in `prog | head -3` once head has ended); SIGPIPE "
                                   "at its default, so the first write ends the program");
            kind.notOnWindows = "a Windows program has no SIGPIPE: its write to a pipe without a "
                                "reader fails, as stdout-reader-gone-sigpipe-ignored pins";
            kind.setUp = setUpReaderGone;
        }
        {
            StreamKind &kind = add("stdout-reader-gone-sigpipe-ignored",
                                   "the same pipe without a reader, with SIGPIPE ignored, as "
                                   "some parents leave it: every write fails (EPIPE)");
            kind.setUp = setUpReaderGone;
            kind.inChild = ignoreSigpipe;
        }
        {
            StreamKind &kind =
                add("terminal",
                    "a terminal (pseudo-terminal) for stdin and stdout, stderr a pipe: no echo, LF "
                    "written as it is, a read returns a line; stdin stays open until the program "
                    "exits, so that \\x04 (Ctrl+D) at the start of a line is the one end of input; "
                    "what it still holds at the end is what is left unread");
            kind.notOnWindows = TERMINAL_NOT_ON_WINDOWS;
            kind.unavailable = withoutTerminal;
            kind.setUp = setUpTerminal;
            kind.inChild = takeTerminal;
            kind.endStdin = leaveOpen;
            kind.afterEnd = readRestOfTerminal;
            kind.terminal = true;
            kind.seesUnread = true;
        }
        {
            StreamKind &kind =
                add("terminal-hangs-up",
                    "the terminal, which hangs up once every step is done and the program waits "
                    "in a read of it: that read fails (EIO), later ones find the end of input, "
                    "and every write fails (EIO); the last step has no send");
            kind.notOnWindows = TERMINAL_NOT_ON_WINDOWS;
            kind.unavailable = withoutHangUp;
            kind.refuses = needsAWaitAtTheEnd;
            kind.setUp = setUpTerminal;
            kind.inChild = takeTerminal;
            kind.eachTurn = hangUpInRead;
            kind.endStdin = leaveOpen;
            kind.terminal = true;
        }
        {
            StreamKind &kind =
                add("terminal-hangs-up-writing",
                    "the terminal with its output stopped (as by Ctrl+S) from the start, which "
                    "hangs up once the program waits in a write to it: that write and every later "
                    "one fail (EIO), reads find the end of input; nothing is typed");
            kind.notOnWindows = TERMINAL_NOT_ON_WINDOWS;
            kind.unavailable = withoutHangUp;
            kind.refuses = takesNothing;
            kind.setUp = setUpStoppedTerminal;
            kind.inChild = takeTerminal;
            kind.eachTurn = hangUpInWrite;
            kind.endStdin = leaveOpen;
            kind.terminal = true;
        }
        return all;
    }();
    return kinds;
}

const StreamKind *findStreamKind(const std::string &name) {
    for (const StreamKind &kind : streamKinds()) {
        if (name == kind.name) {
            return &kind;
        }
    }
    return nullptr;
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

void startProgramInChild(const ChildRequest &request, int in, int out, int err) {
    // The sanitizers' settings are left as the caller has them: such a run
    // watches the program, it does not judge its reports.
    const char *asanOptions = std::getenv("ASAN_OPTIONS");
    const char *ubsanOptions = std::getenv("UBSAN_OPTIONS");
    Launch launch;
    prepare(launch, request, asanOptions != nullptr ? asanOptions : "",
            ubsanOptions != nullptr ? ubsanOptions : "");
    startProgram(request, in, out, err, launch);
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

// Put together by appends to one string: g++ 12, in C++20 at -O2 and above,
// takes a literal put in front of a temporary string ("\"" + text) for an
// overlapping copy (-Wrestrict), which is wrong but fails a build with
// warnings as errors.
std::string quotedBytes(const std::string &bytes) {
    std::string shown = "\"";
    shown += escapeBytes(bytes);
    shown += '"';
    return shown;
}

std::string excerpt(const std::string &bytes, std::size_t limit, bool fromEnd) {
    if (bytes.size() <= limit) {
        return quotedBytes(bytes);
    }
    std::string left = " (";
    left += std::to_string(bytes.size() - limit);
    left += " more bytes)";
    if (fromEnd) {
        left += ' ';
        left += quotedBytes(bytes.substr(bytes.size() - limit));
        return left;
    }
    std::string shown = quotedBytes(bytes.substr(0, limit));
    shown += left;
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
