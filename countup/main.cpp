// countup: prints the numbers 1 to 20, one per line.
//
// hardening-check: no canary: no array or other local that
// -fstack-protector-strong guards, so no function of it has a stack canary.

#include <cerrno>
#include <cstdio>
#include <cstring>

int main() {
    int i = 0;
    while (i < 20) {
        ++i;
        std::printf("%d\n", i);
    }
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "countup: write error: %s\n",
                     errno != 0 ? std::strerror(errno) : "output failed");
        return 1;
    }
    return 0;
}
