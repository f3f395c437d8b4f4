// randtest's random entry draws a different sequence every second, so its
// output can't be a table case. These tests read the drawn bits back from the
// output and check that the printed findings agree with them.

#include "runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <set>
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

// Runs randtest with the mode answer `answer` and checks that its findings
// and verdict agree with the bits it printed, which it leaves in bits.
void expectConsistentRandomRun(const std::string &answer, std::string &bits) {
    const ChildResult result = runProgram("randtest", answer);
    ASSERT_EQ(result.exitStatus, 0) << excerpt(result.err);
    EXPECT_EQ(result.err, "");
    bits.clear();
    const std::size_t end = readDrawnBits(result.out, bits);
    ASSERT_NE(end, std::string::npos) << "malformed output: " << excerpt(result.out);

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
        << excerpt(rest);
    EXPECT_NE(rest.find("\n\nNumber Of Runs : " + std::to_string(runs) +
                        "\nExpected Number Of Runs : 16\n>Stage 1 is completed succesfully."),
              std::string::npos)
        << excerpt(rest);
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
        std::string bits;
        expectConsistentRandomRun(answer, bits);
    }
}

// Only the answer's line is read: after an empty answer the draw starts at
// once, and a read that would fail after that line is never made.
TEST(RandtestRandom, NothingIsReadAfterAnEmptyAnswer) {
    const ChildResult result = runProgram("randtest", "\n", Redirect::StdinReset);
    EXPECT_EQ(result.exitStatus, 0) << excerpt(result.err);
    EXPECT_EQ(result.err, "");
    std::string bits;
    EXPECT_NE(readDrawnBits(result.out, bits), std::string::npos) << excerpt(result.out);
}

// The draw is seeded from the clock in seconds: runs that start and end
// within one second draw the same bits, and runs in different seconds draw
// different ones (two seeds give the same 31 bits once in 2^31). Runs go on
// until three seconds have been seen, or half a minute for a slow launcher.
TEST(RandtestRandom, DrawsAgreeWithTheirOwnBitsAndChangeEverySecond) {
    std::map<std::time_t, std::string> drawnIn; // second: the bits drawn in it
    const std::time_t giveUp = std::time(nullptr) + 30;
    while (drawnIn.size() < 3 && std::time(nullptr) < giveUp) {
        const std::time_t before = std::time(nullptr);
        std::string bits;
        expectConsistentRandomRun("no\n", bits);
        if (HasFailure()) {
            return;
        }
        if (std::time(nullptr) == before) {
            const auto [first, fresh] = drawnIn.emplace(before, bits);
            EXPECT_EQ(first->second, bits) << "two runs in one second drew different bits";
        }
    }
    ASSERT_GE(drawnIn.size(), 2U) << "no two runs fell within a second each";
    std::set<std::string> distinct;
    for (const auto &[second, bits] : drawnIn) {
        EXPECT_TRUE(distinct.insert(bits).second)
            << "the draw of second " << second << " came in an earlier second too: " << bits;
    }
}

} // namespace
} // namespace classicrypt_test
