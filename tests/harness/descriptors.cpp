// The runner's descriptors: pipes made, written whole, read as far as they
// hold, closed; and what the runner says when it cannot make one.
#include "run.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace classicrypt_test {

// What the runner could not set up, and why: the test that asked for it
// fails, saying so (the runner goes on with the next one).
[[noreturn]] void fatal(const char *what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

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

} // namespace classicrypt_test
