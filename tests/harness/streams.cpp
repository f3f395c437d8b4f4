// The streams the kinds give a program, as the runner makes them: a
// connection it can reset, a pipe it fills, files for stdin and stdout, a
// terminal, a pipe in packet mode; and what this system lacks to make them.
#include "run.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace classicrypt_test {

// Closes the connection that is the child's stdin so that the child's next
// read fails: with a zero linger time, close sends a reset.
void resetConnection(int &fd) {
    if (fd >= 0) {
        const linger noLinger{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
        closeFd(fd);
    }
}

namespace {

// A TCP socket that no child inherits.
int streamSocket() {
#ifdef CLASSICRYPT_HAVE_SOCK_CLOEXEC
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
    return closeOnExec(::socket(AF_INET, SOCK_STREAM, 0));
#endif
}

} // namespace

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

namespace {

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

} // namespace

void makeTerminal(int ends[2]) {
    if (openTerminal(ends) != nullptr) {
        fatal("pseudo-terminal");
    }
}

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

} // namespace classicrypt_test
