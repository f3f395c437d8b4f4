// Runs the dialogue table, and the tests that cannot be written as table cases,
// against one build of the programs:
//   classicrypt_tests [--programs=DIR] [--table=FILE] [--launcher="CMD ARGS"]
//                     [--windows] [--timeout=SECONDS] [gtest options]
// Without --programs and --table it tests its own build's programs against the
// table of its source tree.

#include "runner.h"
#include "table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace classicrypt_test {
namespace {

Build theBuild;

class DialogueTest : public testing::Test {
  public:
    explicit DialogueTest(DialogueCase dialogue) : dialogue_(std::move(dialogue)) {}

    void TestBody() override {
        if (build().windows && !supportedForWindows(dialogue_.redirect)) {
            GTEST_SKIP() << "these streams cannot be handed to a Windows program";
        }
        const std::string unavailable = unavailableHere(dialogue_.redirect);
        if (!unavailable.empty()) {
            GTEST_SKIP() << unavailable;
        }
        ChildRequest request = requestFor(dialogue_.program);
        request.input = dialogue_.input;
        request.laterInput = dialogue_.laterInput;
        request.steps = dialogue_.steps;
        request.keepStdinOpen = dialogue_.keepStdinOpen;
        request.redirect = dialogue_.redirect;
        // Room enough to show where a flooding program went wrong.
        request.outputLimit = dialogue_.expectedOut.size() + 65536;
        const ChildResult result = runChild(request);
        ASSERT_FALSE(result.overflowed) << "the program wrote more than " << request.outputLimit
                                        << " bytes to stdout or stderr; stdout: "
                                        << describeMismatch(dialogue_.expectedOut, result.out);
        ASSERT_FALSE(result.timedOut)
            << (result.exitedBeforeTimeout
                    ? "the program exited, but something it started kept its streams busy"
                : result.waitingFor.empty()
                    ? "the program did not end in time"
                    : "this prompt was not visible while the program waited for input: \"" +
                          escapeBytes(result.waitingFor) + "\"")
            << "\nstdout so far: " << excerpt(result.out, 2048, true);
        ASSERT_EQ(result.signal, 0) << "killed by a signal; stderr:\n" << excerpt(result.err);

        const std::string &err = result.err;
        const std::string mismatch = describeMismatch(dialogue_.expectedOut, result.out);
        EXPECT_TRUE(mismatch.empty()) << "stdout: " << mismatch;
        EXPECT_EQ(result.bareLineFeeds, 0U) << "stdout has line ends without a CR";
        EXPECT_EQ(result.exitStatus, dialogue_.expectedStatus) << "stderr: " << excerpt(err);
        if (dialogue_.stderrExpected) {
            EXPECT_EQ(err.substr(0, dialogue_.stderrPrefix.size()), dialogue_.stderrPrefix)
                << "stderr: " << excerpt(err);
            EXPECT_GT(err.size(), dialogue_.stderrPrefix.size()) << "the message says nothing";
        } else {
            EXPECT_EQ(err, "") << "stderr should be empty; it is " << excerpt(err);
        }
    }

  private:
    DialogueCase dialogue_;
};

std::vector<std::string> words(const std::string &text) {
    std::istringstream stream(text);
    std::vector<std::string> split;
    for (std::string word; stream >> word;) {
        split.push_back(word);
    }
    return split;
}

} // namespace

const Build &build() {
    return theBuild;
}

ChildRequest requestFor(const std::string &program) {
    ChildRequest request;
    request.argv = theBuild.launcher;
    request.argv.push_back(theBuild.programsDir + "/" + program + (theBuild.windows ? ".exe" : ""));
    request.windowsText = theBuild.windows;
    request.timeoutSeconds = theBuild.timeoutSeconds;
    return request;
}

ChildResult runProgram(const std::string &program, const std::string &input, Redirect redirect) {
    ChildRequest request = requestFor(program);
    request.input = input;
    request.redirect = redirect;
    return runChild(request);
}

} // namespace classicrypt_test

namespace {

// The value of `--name=value` in arg, or nullptr when arg is not that option.
const char *optionValue(const std::string &arg, const char *name) {
    const std::string prefix = std::string(name) + "=";
    return arg.rfind(prefix, 0) == 0 ? arg.c_str() + prefix.size() : nullptr;
}

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    using classicrypt_test::theBuild;
    theBuild.programsDir = CLASSICRYPT_DEFAULT_PROGRAMS;
    std::string table = CLASSICRYPT_DEFAULT_TABLE;
    const std::string usage = std::string("usage: ") + argv[0] +
                              " [--programs=DIR] [--table=FILE] [--launcher=CMD] [--windows]"
                              " [--timeout=SECONDS] [gtest options]\n";
    const auto bad = [&](const std::string &what) {
        std::cerr << what << "\n" << usage;
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *value = nullptr;
        if ((value = optionValue(arg, "--programs")) != nullptr) {
            theBuild.programsDir = value;
        } else if ((value = optionValue(arg, "--table")) != nullptr) {
            table = value;
        } else if ((value = optionValue(arg, "--launcher")) != nullptr) {
            theBuild.launcher = classicrypt_test::words(value);
        } else if ((value = optionValue(arg, "--timeout")) != nullptr) {
            char *end = nullptr;
            errno = 0;
            theBuild.timeoutSeconds = std::strtod(value, &end);
            if (*value == '\0' || *end != '\0' || errno != 0 ||
                !std::isfinite(theBuild.timeoutSeconds) || theBuild.timeoutSeconds <= 0 ||
                theBuild.timeoutSeconds > 86400) {
                return bad("--timeout needs a number of seconds above 0 (at most a day), not '" +
                           std::string(value) + "'");
            }
        } else if (arg == "--windows") {
            theBuild.windows = true;
        } else {
            return bad("unknown argument: " + arg);
        }
        if (value != nullptr && *value == '\0') {
            return bad(arg + " needs a value");
        }
    }
    try {
        for (const classicrypt_test::DialogueCase &dialogue : classicrypt_test::loadTable(table)) {
            testing::RegisterTest("Dialogue", dialogue.name.c_str(), nullptr, nullptr,
                                  table.c_str(), dialogue.line, [dialogue]() -> testing::Test * {
                                      return new classicrypt_test::DialogueTest(dialogue);
                                  });
        }
    } catch (const std::exception &error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
    const int failed = RUN_ALL_TESTS();
    // A filter that selects nothing (a case renamed since ctest listed it, a
    // misspelt name) would otherwise pass without having tested anything.
    if (!GTEST_FLAG_GET(list_tests) && testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::cerr << "no test matches the filter '" << GTEST_FLAG_GET(filter) << "'\n";
        return 1;
    }
    return failed;
}
