// randtest's random entry draws a different sequence every second, so its
// output can't be a table case. These tests read the drawn bits back from the
// output, and check that randtest judges them exactly as it judges the same
// bits typed in (which the table pins), and that the draw follows the clock.

#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace classicrypt_test {
namespace {

using Clock = std::chrono::system_clock;
using std::chrono::seconds;

constexpr char modePrompt[] =
    "Would you like to enter 31-bit cipher manually?('yes' or 'no')\n> \n";
constexpr int CIPHER_LENGTH = 31;

// Reads the 31 lines "cipher[i] = b\n" after the mode prompt into bits;
// returns the position after them, or npos when a line is malformed.
std::size_t readDrawnBits(const std::string &out, std::string &bits) {
    const std::string prompt = modePrompt;
    if (out.compare(0, prompt.size(), prompt) != 0) {
        return std::string::npos;
    }
    std::size_t at = prompt.size();
    for (int i = 0; i < CIPHER_LENGTH; ++i) {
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

// What randtest prints after the entry when the bits are typed in.
std::string typedFindings(const std::string &bits) {
    std::string input = "y\n";
    std::string prompts = modePrompt;
    for (int i = 0; i < CIPHER_LENGTH; ++i) {
        input += bits.substr(static_cast<std::size_t>(i), 1) + " ";
        prompts += "cipher[" + std::to_string(i) + "] = ";
    }
    const ChildResult typed = runProgram("randtest", input + "\n");
    EXPECT_EQ(typed.exitStatus, 0) << excerpt(typed.err);
    EXPECT_EQ(typed.out.compare(0, prompts.size(), prompts), 0) << excerpt(typed.out);
    return typed.out.substr(std::min(prompts.size(), typed.out.size()));
}

// Runs randtest with the mode answer `answer` and reads the drawn bits into
// bits; returns what it printed after them.
std::string draw(const std::string &answer, std::string &bits) {
    const ChildResult result = runProgram("randtest", answer);
    EXPECT_EQ(result.exitStatus, 0) << excerpt(result.err);
    EXPECT_EQ(result.err, "");
    bits.clear();
    const std::size_t end = readDrawnBits(result.out, bits);
    EXPECT_NE(end, std::string::npos) << "malformed output: " << excerpt(result.out);
    return end == std::string::npos ? "" : result.out.substr(end);
}

// Checks that what randtest printed after the drawn bits, every count, run
// length and the verdict, is what it prints for the same bits typed in.
void expectJudgedAsTyped(const std::string &bits, const std::string &findings) {
    const std::string mismatch = describeMismatch(typedFindings(bits), findings);
    EXPECT_TRUE(mismatch.empty()) << "the drawn bits " << bits
                                  << " are judged otherwise than when typed in: " << mismatch;
}

TEST(RandtestRandom, EveryAnswerButLowerCaseYDrawsAConsistentSequence) {
    for (const std::string answer :
         {"Y\n", "no\n", "\n", "", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"}) {
        SCOPED_TRACE("mode answer \"" + escapeBytes(answer) + "\"");
        std::string bits;
        const std::string findings = draw(answer, bits);
        if (!HasFailure()) {
            expectJudgedAsTyped(bits, findings);
        }
    }
}

// Only the answer's line is read: after an empty answer the draw starts at
// once, and a read that would fail after that line is never made.
TEST(RandtestRandom, NothingIsReadAfterAnEmptyAnswer) {
    const ChildResult result = runProgram("randtest", "\n", "stdin-reset");
    EXPECT_EQ(result.exitStatus, 0) << excerpt(result.err);
    EXPECT_EQ(result.err, "");
    std::string bits;
    EXPECT_NE(readDrawnBits(result.out, bits), std::string::npos) << excerpt(result.out);
}

// The clocks a program may read its seconds from are not quite the runner's:
// glibc's time() reads the kernel's coarse clock, which lags the precise one
// by up to a tick (4 ms at 250 Hz, 10 ms at 100 Hz), and a Windows program
// under wine reads the precise one. A run is taken to be in a second only when
// it starts and ends within it by at least this much.
constexpr auto CLOCK_SKEW = std::chrono::milliseconds(50);

// The second that every clock said during [start, end], or -1 when the span,
// widened by the skew, crosses the turn of a second.
std::int64_t secondOf(Clock::time_point start, Clock::time_point end) {
    const auto first = std::chrono::floor<seconds>(start - CLOCK_SKEW);
    const auto last = std::chrono::floor<seconds>(end + CLOCK_SKEW);
    return first == last ? static_cast<std::int64_t>(first.time_since_epoch().count()) : -1;
}

bool threeSecondsInARow(const std::map<std::int64_t, std::string> &drawnIn) {
    return std::any_of(drawnIn.begin(), drawnIn.end(), [&](const auto &entry) {
        return drawnIn.count(entry.first + 1) != 0 && drawnIn.count(entry.first + 2) != 0;
    });
}

// The neighbours i, i + 1 that differ in none of the draws: for those, a
// randtest that judged other bits than it printed (two neighbours swapped,
// one a copy of the other) could not be told from a sound one yet.
std::set<int> neighboursAlwaysEqual(const std::map<std::int64_t, std::string> &drawnIn) {
    std::set<int> equal;
    for (int i = 0; i + 1 < CIPHER_LENGTH; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (std::none_of(drawnIn.begin(), drawnIn.end(), [&](const auto &entry) {
                return entry.second[at] != entry.second[at + 1];
            })) {
            equal.insert(i);
        }
    }
    return equal;
}

// The draw is seeded from the clock in seconds: runs within one second draw
// the same bits, and runs in different seconds different ones (two seeds give
// the same 31 bits once in 2^31). Three seconds in a row are seen, so that a
// seed that changes only every other second, or alternates, is caught too;
// and the draws go on, one a second, until every two neighbouring bits have
// differed in one of them, so that each is judged as typed in also where the
// order of the bits matters (half a dozen draws, mostly). Each run starts
// early enough in its second to end within it; a run that crosses the turn of
// a second all the same (a loaded machine) is not counted.
TEST(RandtestRandom, DrawsAgreeWithTheirOwnBitsAndChangeEverySecond) {
    std::map<std::int64_t, std::string> drawnIn; // second: the bits drawn in it
    std::map<std::string, std::string> findings; // bits: what was printed after them
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    Clock::duration lastRun{};
    while ((!threeSecondsInARow(drawnIn) || !neighboursAlwaysEqual(drawnIn).empty()) &&
           std::chrono::steady_clock::now() < giveUp) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point second = std::chrono::floor<seconds>(now);
        if (now - second < CLOCK_SKEW || now - second + lastRun + CLOCK_SKEW >= seconds(1)) {
            std::this_thread::sleep_until(second + seconds(1) + CLOCK_SKEW);
        }
        const Clock::time_point start = Clock::now();
        std::string bits;
        const std::string found = draw("no\n", bits);
        const Clock::time_point end = Clock::now();
        if (HasFailure()) {
            return;
        }
        lastRun = end - start;
        findings.emplace(bits, found);
        const std::int64_t in = secondOf(start, end);
        if (in >= 0) {
            const auto [first, fresh] = drawnIn.emplace(in, bits);
            EXPECT_EQ(first->second, bits)
                << "two runs within second " << in << " drew different bits";
        }
        if (HasFailure()) {
            return;
        }
    }
    ASSERT_TRUE(threeSecondsInARow(drawnIn))
        << "in two minutes, no three seconds in a row had a run that fell within each";
    std::set<std::string> distinct;
    for (const auto &[second, bits] : drawnIn) {
        EXPECT_TRUE(distinct.insert(bits).second)
            << "the draw of second " << second << " came in an earlier second too: " << bits;
    }
    // Judged as typed in once the clock is done with, so that the typed runs
    // take none of the seconds the draws need.
    for (const auto &[bits, found] : findings) {
        expectJudgedAsTyped(bits, found);
    }
    const std::set<int> equal = neighboursAlwaysEqual(drawnIn);
    EXPECT_TRUE(equal.empty()) << "in " << drawnIn.size() << " draws, bits " << *equal.begin()
                               << " and " << *equal.begin() + 1 << " never differed";
}

} // namespace
} // namespace classicrypt_test
