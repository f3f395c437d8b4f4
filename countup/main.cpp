// countup: prints the numbers 1 to 20, one per line.
//
// hardening-check: no canary: no array or other local that
// -fstack-protector-strong guards, so no function of it has a stack canary.

#include <cerrno>
#include <cstdio>
#include <cstring>

int main() {
    // The first write that fails ends the count, as a failed write ends every
    // program's dialogue, and its errno is the reason: at a terminal each
    // line is a write; through a pipe or into a file the one write is the
    // flush at the end. The stream's error indicator tells that a write
    // failed, as a printf's result does not on every runtime (not on
    // Microsoft's).
    int i = 0;
    while (i < 20 && std::ferror(stdout) == 0) {
        ++i;
        std::printf("%d\n", i);
    }
    if (std::ferror(stdout) == 0) {
        errno = 0;
        std::fflush(stdout);
    }
    if (std::ferror(stdout) != 0) {
        std::fprintf(stderr, "countup: write error: %s\n",
                     errno != 0 ? std::strerror(errno) : "output failed");
        return 1;
    }
    return 0;
}
