// randtest's random entry draws a different sequence every second, so its
// output can't be a table case. These tests read the drawn bits back from the
// output and check that the printed findings agree with them.

#include "runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace classicrypt_test {
namespace {

constexpr char modePrompt[] =
    "Would you like to enter 31-bit cipher manually?('yes' or 'no')\n> \n";

// Reads the 31 lines "cipher[i] = b\n" after the mode prompt into bits;
// returns the position after them, or npos when a line is malformed.
std::size_t readDrawnBits(const std::string &out, std::string &bits) {
    const std::string prompt = modePrompt;
    if (out.compare(0, prompt.size(), prompt) != 0) {
        return std::string::npos;
    }
    std::size_t at = prompt.size();
    for (int i = 0; i < 31; ++i) {
        const std::string line = "cipher[" + std::to_string(i) + "] = ";
        if (out.compare(at, line.size(), line) != 0 || at + line.size() + 2 > out.size()) {
            return std::string::npos;
        }
        const char bit = out[at + line.size()];
        if ((bit != '0' && bit != '1') || out[at + line.size() + 1] != '\n') {
            return std::string::npos;
        }
        bits += bit;
        at += line.size() + 2;
    }
    return at;
}

void expectConsistentRandomRun(const std::string &answer, Redirect redirect = Redirect::Pipes) {
    const ChildResult result = runProgram("randtest", answer, redirect);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::string bits;
    const std::size_t end = readDrawnBits(result.out, bits);
    ASSERT_NE(end, std::string::npos) << "malformed output: \"" << escapeBytes(result.out) << "\"";

    int zeros = 0;
    int runs = 0;
    int lengths[32] = {};
    for (std::size_t i = 0; i < bits.size();) {
        std::size_t j = i;
        while (j < bits.size() && bits[j] == bits[i]) {
            ++j;
        }
        ++runs;
        ++lengths[j - i];
        i = j;
    }
    for (const char bit : bits) {
        zeros += bit == '0' ? 1 : 0;
    }
    const std::string rest = result.out.substr(end);
    EXPECT_EQ(rest.rfind("\nNumber of 0s : " + std::to_string(zeros) +
                             "\nNumber of 1s : " + std::to_string(31 - zeros) + "\n>Run Test 1 is ",
                         0),
              0U)
        << rest;
    EXPECT_NE(rest.find("\n\nNumber Of Runs : " + std::to_string(runs) +
                        "\nExpected Number Of Runs : 16\n>Stage 1 is completed succesfully."),
              std::string::npos)
        << rest;
    const bool random = runs == 16 && lengths[1] == 8 && lengths[2] == 4 && lengths[3] == 2 &&
                        lengths[4] == 1 && lengths[5] == 1;
    const std::string verdict =
        random ? "\n\nThe cipher is random. No rule.\n\n"
               : "\n\nThe cipher is not random. There is a rule in cipher.\n\n";
    ASSERT_GE(rest.size(), verdict.size());
    EXPECT_EQ(rest.substr(rest.size() - verdict.size()), verdict) << "bits " << bits;
}

TEST(RandtestRandom, EveryAnswerButLowerCaseYDrawsAConsistentSequence) {
    for (const std::string answer :
         {"Y\n", "no\n", "\n", "", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"}) {
        SCOPED_TRACE("mode answer \"" + escapeBytes(answer) + "\"");
        expectConsistentRandomRun(answer);
    }
}

TEST(RandtestRandom, ManyDrawsAgreeWithTheirOwnBits) {
    // Draws change once a second; a few seconds of runs cover several.
    const std::time_t until = std::time(nullptr) + 2;
    while (std::time(nullptr) < until) {
        expectConsistentRandomRun("no\n");
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(RandtestRandom, RunsInTheSameSecondDrawTheSameSequence) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const ChildResult first = runProgram("randtest", "n\n");
        const ChildResult second = runProgram("randtest", "n\n");
        if (std::time(nullptr) == before) {
            EXPECT_EQ(first.out, second.out);
            return;
        }
    }
    GTEST_SKIP() << "no two runs fell in the same second";
}

} // namespace
} // namespace classicrypt_test
