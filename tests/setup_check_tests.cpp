// streamsUndone must see a closed stream that something took before the
// program ran, and only that: here a shell opens a file on the closed
// descriptor and starts a program with it, as a preloaded library would.

#include "runner.h"
#include "setup_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace classicrypt_test {
namespace {

// Runs the children without LD_PRELOAD, whatever the runner was started with
// (under reprotest or faketime, a preloaded library is what these tests are
// about), and puts it back afterwards.
class StreamsUndone : public testing::Test {
  protected:
    void SetUp() override {
        const char *preload = std::getenv("LD_PRELOAD");
        if (preload != nullptr) {
            saved_ = preload;
            ::unsetenv("LD_PRELOAD");
        }
    }
    void TearDown() override {
        if (!saved_.empty()) {
            ::setenv("LD_PRELOAD", saved_.c_str(), 1);
        }
    }

    // The verdict on `command` run by /bin/sh with the streams of `kind`.
    static std::optional<std::string> verdict(const char *kind, const char *command) {
        ChildRequest request;
        request.argv = {"/bin/sh", "-c", command};
        request.streams = findStreamKind(kind);
        return streamsUndone(request);
    }

  private:
    std::string saved_;
};

// Why there is no verdict: wine maps a Windows program's streams itself, and
// otherwise the system does not let the runner watch a program.
Skip noVerdict(bool windowsProgram) {
    if (windowsProgram) {
        return {nullptr, "a Windows program under wine: wine's own descriptors say nothing of "
                         "the program's streams"};
    }
    return {"ptrace", "this system does not let the runner watch a program (ptrace)"};
}

#define SKIP_WITHOUT_A_VERDICT(verdict, windowsProgram)                                            \
    if (!(verdict)) {                                                                              \
        SKIP_IF(noVerdict(windowsProgram));                                                        \
    }

TEST_F(StreamsUndone, AClosedStreamTakenBeforeTheProgramIsSeen) {
    const auto in = verdict("stdin-closed", "exec true 0</dev/null");
    SKIP_WITHOUT_A_VERDICT(in, false);
    EXPECT_EQ(*in, "fd 0, which streams stdin-closed leaves closed, was open on /dev/null when "
                   "the program ended: something that runs in its process before main took the "
                   "descriptor");
    const auto out = verdict("stdout-closed", "exec true 1>/dev/null");
    SKIP_WITHOUT_A_VERDICT(out, false);
    EXPECT_NE(out->find("fd 1, which streams stdout-closed leaves closed, was open on /dev/null"),
              std::string::npos)
        << *out;
}

TEST_F(StreamsUndone, AStreamThatStaysClosedOrWasNeverClosedPasses) {
    const auto closed = verdict("stdin-closed", "exec true");
    SKIP_WITHOUT_A_VERDICT(closed, false);
    EXPECT_EQ(*closed, "");
    // stdin-directory opens fd 0 itself: a file opened over it is not watched.
    const auto directory = verdict("stdin-directory", "exec true 0</dev/null");
    SKIP_WITHOUT_A_VERDICT(directory, false);
    EXPECT_EQ(*directory, "");
}

// On a system without such a library, no case of the table is skipped for it.
TEST_F(StreamsUndone, TheProgramsFindTheirClosedStreamsClosed) {
    for (const std::string &program : programs()) {
        for (const char *kind : {"stdin-closed", "stdout-closed"}) {
            ChildRequest request = requestFor(program);
            request.streams = findStreamKind(kind);
            const auto undone = streamsUndone(request);
            SKIP_WITHOUT_A_VERDICT(undone, request.windowsText);
            EXPECT_EQ(*undone, "") << program << ", streams " << kind;
        }
    }
}

} // namespace
} // namespace classicrypt_test
