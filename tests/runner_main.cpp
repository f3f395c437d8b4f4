// Runs the dialogue table, and the tests that cannot be written as table cases,
// against one build of the programs:
//   classicrypt_tests [--programs=DIR] [--table=FILE] [--launcher="CMD ARGS"]
//                     [--windows] [--timeout=SECONDS] [gtest options]
// Without --programs and --table it tests its own build's programs against the
// table of its source tree.

#include "runner.h"
#include "table.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace classicrypt_test {
namespace {

Build theBuild;

class DialogueTest : public testing::Test {
  public:
    explicit DialogueTest(DialogueCase dialogue) : dialogue_(std::move(dialogue)) {}

    void TestBody() override {
        ChildRequest request = requestFor(dialogue_.program);
        request.input = dialogue_.input;
        request.steps = dialogue_.steps;
        request.keepStdinOpen = dialogue_.keepStdinOpen;
        request.redirect = dialogue_.redirect;
        const ChildResult result = runChild(request);
        ASSERT_FALSE(result.timedOut)
            << (result.waitingFor.empty()
                    ? "the program did not end in time"
                    : "this prompt was not visible while the program waited for input: \"" +
                          escapeBytes(result.waitingFor) + "\"")
            << "\nstdout so far: \"" << escapeBytes(result.out) << "\"";
        ASSERT_EQ(result.signal, 0) << "killed by a signal; stderr:\n" << result.err;

        const std::string &err = result.err;
        const std::string mismatch = describeMismatch(dialogue_.expectedOut, result.out);
        EXPECT_TRUE(mismatch.empty()) << "stdout: " << mismatch;
        EXPECT_EQ(result.exitStatus, dialogue_.expectedStatus) << "stderr:\n" << err;
        if (dialogue_.stderrExpected) {
            EXPECT_EQ(err.substr(0, dialogue_.stderrPrefix.size()), dialogue_.stderrPrefix)
                << "stderr: \"" << escapeBytes(err) << "\"";
            EXPECT_GT(err.size(), dialogue_.stderrPrefix.size()) << "the message says nothing";
        } else {
            EXPECT_EQ(err, "") << "stderr should be empty";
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

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    using classicrypt_test::theBuild;
    theBuild.programsDir = CLASSICRYPT_DEFAULT_PROGRAMS;
    std::string table = CLASSICRYPT_DEFAULT_TABLE;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto option = [&](const std::string &name) {
            return arg.rfind(name + "=", 0) == 0 ? arg.substr(name.size() + 1) : std::string();
        };
        if (!option("--programs").empty()) {
            theBuild.programsDir = option("--programs");
        } else if (!option("--table").empty()) {
            table = option("--table");
        } else if (!option("--launcher").empty()) {
            theBuild.launcher = classicrypt_test::words(option("--launcher"));
        } else if (!option("--timeout").empty()) {
            theBuild.timeoutSeconds = std::stod(option("--timeout"));
        } else if (arg == "--windows") {
            theBuild.windows = true;
        } else {
            std::cerr << "unknown argument: " << arg << "\nusage: " << argv[0]
                      << " [--programs=DIR] [--table=FILE] [--launcher=CMD] [--windows]"
                         " [--timeout=S]\n";
            return 2;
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
    return RUN_ALL_TESTS();
}
