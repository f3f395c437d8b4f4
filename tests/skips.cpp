// Skips: what a test may go without on this machine (needs()), whether this
// run may go without it (CLASSICRYPT_ALLOWED_SKIPS), and what a skip says.
// ctest's own checks skip by the same rule through tests/skip.cmake; a test
// here runs that script and fails where the two say otherwise.

#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace classicrypt_test {

Skip whySkipped(const StreamKind &streams) {
    if (build().windows && streams.notOnWindows != nullptr) {
        return {nullptr, std::string("streams ") + streams.name + ": " + streams.notOnWindows};
    }
    if (build().wasi && streams.notUnderWasi != nullptr) {
        return {nullptr, std::string("streams ") + streams.name + ": " + streams.notUnderWasi};
    }
    if (streams.unavailable == nullptr) {
        return {};
    }
    const Lack lack = streams.unavailable();
    return {lack.need,
            lack.reason.empty() ? "" : std::string("streams ") + streams.name + ": " + lack.reason};
}

const std::vector<Need> &needs() {
    static const std::vector<Need> list = {
        {"pty", "pseudo-terminals (posix_openpt), for the terminal kinds"},
        {"proc-syscall",
         "Linux's /proc/PID/syscall, its calls numbered as the runner's (not under an emulator), "
         "for the kinds whose terminal hangs up, and stdin-file-reader-leaves"},
        {"seccomp-notify",
         "seccomp's user notification (Linux 5.5 and later, not under an emulator), through which "
         "the runner fails one write of a program's, for terminal-write-fails-once"},
        {"dev-full", "/dev/full, for stdout-full"},
        {"directory-read-error", "a read of a directory that fails, for stdin-directory"},
        {"fast-runs",
         "some runs of randtest, launcher included, that fall within one second of the clock, "
         "for the test that the draw is seeded with its own second"},
        {"groff", "groff, for ctest's man page checks and their examples (man_page_*, "
                  "examples_man_*)"},
        {"python3", "Python 3, for ctest's checks of the manuals' examples, the mutants and the "
                    "benchmark's inputs (examples_*, mutants, bench_inputs)"},
        {"wine", "wine, for the Windows build's suite (ctest's suite_under_wine)"},
        {"browsers", "Chromium and Firefox ESR, Node.js and the npm packages (npm ci), for the "
                     "web page's test in the browsers (ctest's page_in_browsers)"},
    };
    return list;
}

namespace {

using Allowed = std::optional<std::vector<std::string>>;

// The names in a value of CLASSICRYPT_ALLOWED_SKIPS (nullptr: not set),
// separated by blanks or commas.
Allowed allowedIn(const char *value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string text = value;
    std::replace(text.begin(), text.end(), ',', ' ');
    return words(text);
}

const Allowed &allowedSkips() {
    static const Allowed names = allowedIn(std::getenv("CLASSICRYPT_ALLOWED_SKIPS"));
    return names;
}

bool isNeed(const std::string &name) {
    return std::any_of(needs().begin(), needs().end(),
                       [&](const Need &need) { return name == need.name; });
}

bool allowedBy(const Allowed &allowed, const char *need) {
    if (need == nullptr) {
        return true;
    }
    if (!isNeed(need)) {
        throw std::logic_error(std::string("'") + need + "' is not among needs()");
    }
    return !allowed || std::find(allowed->begin(), allowed->end(), need) != allowed->end();
}

// What a skip says where CLASSICRYPT_ALLOWED_SKIPS allows what allowed
// holds: with "skipped: " first when it is allowed, as ctest knows a skip.
std::string messageUnder(const Allowed &allowed, const Skip &skip) {
    if (skip.need == nullptr) {
        return skip.reason;
    }
    if (!allowedBy(allowed, skip.need)) {
        return std::string("this run may not lack ") + skip.need +
               " (CLASSICRYPT_ALLOWED_SKIPS does not name it), but: " + skip.reason;
    }
    return "skipped: " + skip.reason + " (for want of " + skip.need +
           (allowed ? ", which CLASSICRYPT_ALLOWED_SKIPS names)"
                    : ": CLASSICRYPT_ALLOWED_SKIPS is not set)");
}

// Every need that a kind of streams may lack is one that
// CLASSICRYPT_ALLOWED_SKIPS may name, so that a run can be allowed to lack it.
TEST(Needs, EveryKindLacksOnlyWhatCanBeAllowed) {
    for (const StreamKind &kind : streamKinds()) {
        if (kind.unavailable != nullptr) {
            const char *need = kind.unavailable().need;
            EXPECT_TRUE(need != nullptr && isNeed(need))
                << "streams " << kind.name << " need " << (need != nullptr ? need : "nullptr");
        }
    }
}

// Text with each run of white space one blank, and none at either end: as
// CMake wraps a message, and not.
std::string flowed(const std::string &text) {
    std::string joined;
    for (const std::string &word : words(text)) {
        joined += (joined.empty() ? "" : " ") + word;
    }
    return joined;
}

// tests/skip.cmake skips ctest's checks by the runner's rule, in the
// runner's words: for each setting of CLASSICRYPT_ALLOWED_SKIPS, what the
// script says is what a skip of the runner says. Each need the CMake files give it is one of
// needs().
TEST(Needs, CTestsChecksSkipAsTheRunnerDoes) {
    const std::string script = CLASSICRYPT_SOURCE_DIR "/tests/skip.cmake";
    const Skip skip{"python3", "Python 3 is not installed (Debian: python3)"};
    const char *const settings[] = {nullptr,          "",      "python3", "groff,python3",
                                    "wine\tpython3 ", "groff", "python3x"};
    for (const char *setting : settings) {
        SCOPED_TRACE(setting == nullptr ? std::string("CLASSICRYPT_ALLOWED_SKIPS not set")
                                        : "CLASSICRYPT_ALLOWED_SKIPS=" + quotedBytes(setting));
        ChildRequest request;
        request.argv = {"/bin/sh",
                        "-c",
                        setting == nullptr
                            ? "unset CLASSICRYPT_ALLOWED_SKIPS; shift; exec \"$@\""
                            : "CLASSICRYPT_ALLOWED_SKIPS=$1; export CLASSICRYPT_ALLOWED_SKIPS; "
                              "shift; exec \"$@\"",
                        "sh",
                        setting == nullptr ? "" : setting,
                        CLASSICRYPT_CMAKE,
                        std::string("-DNEED=") + skip.need,
                        "-DWHY=" + skip.reason,
                        "-P",
                        script};
        const ChildResult result = runChild(request);
        // CMake's message: after the line of the script's place, up to the
        // call stack that a message from a function has.
        std::string said = result.err.substr(std::min(result.err.find('\n'), result.err.size()));
        said = said.substr(0, said.find("\nCall Stack (most recent call first):"));
        EXPECT_NE(result.exitStatus, 0) << result.err;
        EXPECT_EQ(flowed(said), flowed(messageUnder(allowedIn(setting), skip))) << result.err;
    }
    const std::regex given("-DNEED=([a-z0-9-]+)|skip_for_want_of\\(([a-z0-9-]+)");
    for (const char *file : {"/tests/CMakeLists.txt", "/tests/windows.cmake", "/tests/wasi.cmake",
                             "/tests/check_man_page.cmake", "/tests/browser/browser.cmake"}) {
        const std::string path = std::string(CLASSICRYPT_SOURCE_DIR) + file;
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string cmake = text.str();
        EXPECT_FALSE(cmake.empty()) << path << " could not be read";
        for (std::sregex_iterator it(cmake.begin(), cmake.end(), given), end; it != end; ++it) {
            const std::string need = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
            EXPECT_TRUE(isNeed(need))
                << path << " skips for want of " << need << ", which is not among needs()";
        }
    }
}

} // namespace

bool skipAllowed(const char *need) {
    return allowedBy(allowedSkips(), need);
}

std::string skipMessage(const Skip &skip) {
    return messageUnder(allowedSkips(), skip);
}

std::string faultOfAllowedSkips() {
    for (const std::string &name : allowedSkips().value_or(std::vector<std::string>{})) {
        if (!isNeed(name)) {
            return "CLASSICRYPT_ALLOWED_SKIPS names '" + name + "', which is not among the needs";
        }
    }
    return "";
}

} // namespace classicrypt_test
