// randtest's random entry draws a different sequence every second, so its
// output can't be a table case. These tests read the drawn bits back from the
// output, and check that they are exactly the bits of the second the run was
// in, and that randtest judges them exactly as it judges the same bits typed
// in (which the table pins).

#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace classicrypt_test {
namespace {

using Clock = std::chrono::system_clock;
using std::chrono::seconds;

// What the table says of randtest's entry: the mode prompt as a run that
// draws shows it (its answer's line end included), and the prompts of the
// values, one a bit.
const std::string &modePrompt(const Names &names = table().names) {
    return named("MODE", names);
}

const std::string &valuePrompts(const Names &names = table().names) {
    return named("PROMPTS_ALL", names);
}

// The number of bits of a sequence: one a value prompt.
int cipherLength(const Names &names = table().names) {
    int prompts = 0;
    const std::string &all = valuePrompts(names);
    for (std::size_t at = 0; (at = all.find("cipher[", at)) != std::string::npos; ++at) {
        ++prompts;
    }
    return prompts;
}

// Reads the lines "cipher[i] = b\n" after the mode prompt into bits, one a
// bit; returns the position after them, or npos when a line is malformed.
std::size_t readDrawnBits(const std::string &out, std::string &bits,
                          const Names &names = table().names) {
    const std::string &prompt = modePrompt(names);
    if (out.compare(0, prompt.size(), prompt) != 0) {
        return std::string::npos;
    }
    std::size_t at = prompt.size();
    for (int i = 0; i < cipherLength(names); ++i) {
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
    const std::string prompts = modePrompt() + valuePrompts();
    for (const char bit : bits) {
        input += bit;
        input += ' ';
    }
    const ChildResult typed = runProgram("randtest", input + "\n");
    EXPECT_EQ(typed.exitStatus, 0) << excerpt(typed.err);
    EXPECT_EQ(typed.out.compare(0, prompts.size(), prompts), 0) << excerpt(typed.out);
    return typed.out.substr(std::min(prompts.size(), typed.out.size()));
}

// The request that runs randtest with `input` typed, its streams set up as
// the kind of that name says.
ChildRequest randtestRequest(const std::string &input, const std::string &streams = "pipes") {
    ChildRequest request = requestFor("randtest");
    request.input = input;
    request.streams = findStreamKind(streams);
    return request;
}

// The clocks a program may read its seconds from are not quite the runner's:
// glibc's time() reads the kernel's coarse clock, which lags the precise one
// by up to a tick (4 ms at 250 Hz, 10 ms at 100 Hz), and a Windows program
// under wine reads another. A run may have read any second of its span
// widened by this much at both ends.
constexpr auto CLOCK_SKEW = std::chrono::milliseconds(50);

// The bits randtest draws in a second: those of std::mt19937, which the C++
// standard fixes to the bit, seeded with the second (time(), taken to the
// generator's 32 bits), each of its first 31 outputs taken modulo 2.
std::string bitsOfSecond(std::int64_t second) {
    std::mt19937 generator(static_cast<std::uint32_t>(second));
    std::string bits;
    for (int i = 0; i < cipherLength(); ++i) {
        bits += generator() % 2U == 0 ? '0' : '1';
    }
    return bits;
}

// One random draw: its bits, what was printed after them, the seconds its
// run may have read (first == last when it fell within one), and how long
// it took.
struct Draw {
    std::string bits;
    std::string findings;
    std::int64_t first = 0;
    std::int64_t last = 0;
    Clock::duration took{};
};

std::int64_t secondsOf(Clock::time_point when) {
    return static_cast<std::int64_t>(std::chrono::floor<seconds>(when).time_since_epoch().count());
}

// Runs randtest as request says, reads the drawn bits, and checks that they
// are the bits of a second that the run may have read the clock in.
Draw draw(const ChildRequest &request) {
    Draw drawn;
    const Clock::time_point start = Clock::now();
    const ChildResult result = runChild(request);
    const Clock::time_point end = Clock::now();
    drawn.took = end - start;
    drawn.first = secondsOf(start - CLOCK_SKEW);
    drawn.last = secondsOf(end + CLOCK_SKEW);
    EXPECT_EQ(whyStopped(result), "") << "stdout: " << excerpt(result.out);
    EXPECT_EQ(result.exitStatus, 0) << excerpt(result.err);
    EXPECT_EQ(result.err, "");
    const std::size_t after = readDrawnBits(result.out, drawn.bits);
    EXPECT_NE(after, std::string::npos) << "malformed output: " << excerpt(result.out);
    if (after == std::string::npos) {
        return drawn;
    }
    drawn.findings = result.out.substr(after);
    std::string expected;
    bool matched = false;
    for (std::int64_t second = drawn.first; second <= drawn.last; ++second) {
        const std::string bits = bitsOfSecond(second);
        matched = matched || bits == drawn.bits;
        expected += "\n  second " + std::to_string(second) + ": " + bits;
    }
    EXPECT_TRUE(matched) << "drew " << drawn.bits
                         << ", not the bits of std::mt19937 seeded with a second that the run "
                            "was in:"
                         << expected;
    return drawn;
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
         {"Y\n", "no\n", "\n", " y\n", "", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"}) {
        SCOPED_TRACE("mode answer \"" + escapeBytes(answer) + "\"");
        const Draw drawn = draw(randtestRequest(answer));
        if (!HasFailure()) {
            expectJudgedAsTyped(drawn.bits, drawn.findings);
        }
    }
}

// At a terminal, which never ends the input by itself: the answer's line is
// read, or Ctrl+D ends the input at the prompt, and the draw ends the run by
// itself; a randtest that read once more after its draw would wait there.
TEST(RandtestRandom, EveryAnswerButLowerCaseYDrawsAtATerminal) {
    SKIP_IF(whySkipped(*findStreamKind("terminal")));
    for (const std::string answer : {"Y\n", "no\n", "\n", "\x04", "n\x04\x04"}) {
        SCOPED_TRACE("mode answer \"" + escapeBytes(answer) + "\" at a terminal");
        const Draw drawn = draw(randtestRequest(answer, "terminal"));
        if (!HasFailure()) {
            expectJudgedAsTyped(drawn.bits, drawn.findings);
        }
    }
}

// Only the answer's line is read: after an empty answer the draw starts at
// once, and nothing more is read. stdin is left open after the line, so a
// further read would wait for input that never comes.
void drawAfterAnEmptyAnswer(const std::string &streams) {
    ChildRequest request = randtestRequest("\n", streams);
    request.keepStdinOpen = true;
    draw(request);
}

TEST(RandtestRandom, NothingIsReadAfterAnEmptyAnswer) {
    drawAfterAnEmptyAnswer("pipes");
}

TEST(RandtestRandom, NothingIsReadAfterAnEmptyAnswerAtATerminal) {
    SKIP_IF(whySkipped(*findStreamKind("terminal")));
    drawAfterAnEmptyAnswer("terminal");
}

// The neighbours i, i + 1 that differ in none of the draws: for those, a
// randtest that judged other bits than it printed (two neighbours swapped,
// one a copy of the other) could not be told from a sound one yet.
std::set<int> neighboursAlwaysEqual(const std::map<std::string, std::string> &findings) {
    std::set<int> equal;
    for (int i = 0; i + 1 < cipherLength(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (std::none_of(findings.begin(), findings.end(), [&](const auto &entry) {
                return entry.first[at] != entry.first[at + 1];
            })) {
            equal.insert(i);
        }
    }
    return equal;
}

// At most this many runs, one a second: the test needs about half a dozen.
constexpr int SECONDS_TRIED = 60;

// Every draw is checked against the bits of the seconds its run spans. This
// test runs randtest once just after each turn of a second, so that a run
// falls within one second and tells the seed's own second from the one
// before or after it; and goes on, a second at a time, until every two
// neighbouring bits have differed in one of the draws, so that each is
// judged as typed in also where the order of the bits matters (about half a
// dozen seconds). Where no run falls within its second (each takes most of
// a second, as under valgrind), it says so and is skipped.
TEST(RandtestRandom, DrawsAgreeWithTheirOwnBitsAndChangeEverySecond) {
    std::map<std::string, std::string> findings; // bits: what was printed after them
    bool withinASecond = false;
    Clock::duration fastest = Clock::duration::max();
    int tried = 0;
    for (; tried < SECONDS_TRIED && !(withinASecond && neighboursAlwaysEqual(findings).empty());
         ++tried) {
        std::this_thread::sleep_until(std::chrono::floor<seconds>(Clock::now()) + seconds(1) +
                                      CLOCK_SKEW);
        const Draw drawn = draw(randtestRequest("no\n"));
        if (HasFailure()) {
            return;
        }
        findings.emplace(drawn.bits, drawn.findings);
        withinASecond = withinASecond || drawn.first == drawn.last;
        fastest = std::min(fastest, drawn.took);
    }
    if (!withinASecond) {
        const double took = std::chrono::duration<double>(fastest).count();
        SKIP_IF((Skip{"fast-runs", "in " + std::to_string(tried) +
                                       " runs, none fell within one second (the fastest took " +
                                       std::to_string(took) +
                                       " s): which second seeds the draw cannot be told"}));
    }
    for (const auto &[bits, found] : findings) {
        expectJudgedAsTyped(bits, found);
    }
    const std::set<int> equal = neighboursAlwaysEqual(findings);
    EXPECT_TRUE(equal.empty()) << "in " << findings.size() << " draws, bits " << *equal.begin()
                               << " and " << *equal.begin() + 1 << " never differed";
}

} // namespace

std::string randomDrawIn(const DialogueCase &dialogue, const ChildResult &result,
                         const Names &names) {
    std::string bits;
    if (dialogue.program != "randtest" ||
        readDrawnBits(result.out, bits, names) == std::string::npos) {
        return "";
    }
    return "randtest drew the sequence " + bits +
           " at random, and a run in another second draws another: a case types its sequence "
           "(answers y to the mode prompt), and tests/randtest_random_tests.cpp checks the "
           "draws";
}

} // namespace classicrypt_test
