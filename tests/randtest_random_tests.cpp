// randtest's random entry draws a different sequence every second, so its
// output can't be a table case. These tests read the drawn bits back from the
// output, and check that randtest judges them exactly as it judges the same
// bits typed in (which the table pins), and that the draw follows the clock.

#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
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

// The request that runs randtest with `input` typed, its streams set up as
// the kind of that name says.
ChildRequest randtestRequest(const std::string &input, const std::string &streams = "pipes") {
    ChildRequest request = requestFor("randtest");
    request.input = input;
    request.streams = findStreamKind(streams);
    return request;
}

// Runs randtest as request says and reads the drawn bits into bits; returns
// what it printed after them.
std::string draw(const ChildRequest &request, std::string &bits) {
    const ChildResult result = runChild(request);
    EXPECT_FALSE(result.timedOut) << "did not end in time; stdout: " << excerpt(result.out);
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
        const std::string findings = draw(randtestRequest(answer), bits);
        if (!HasFailure()) {
            expectJudgedAsTyped(bits, findings);
        }
    }
}

// At a terminal, which never ends the input by itself: the answer's line is
// read, or Ctrl+D ends the input at the prompt, and the draw ends the run by
// itself; a randtest that read once more after its draw would wait there.
TEST(RandtestRandom, EveryAnswerButLowerCaseYDrawsAtATerminal) {
    const std::string unavailable = whySkipped(*findStreamKind("terminal"));
    if (!unavailable.empty()) {
        GTEST_SKIP() << unavailable;
    }
    for (const std::string answer : {"Y\n", "no\n", "\n", "\x04", "n\x04\x04"}) {
        SCOPED_TRACE("mode answer \"" + escapeBytes(answer) + "\" at a terminal");
        std::string bits;
        const std::string findings = draw(randtestRequest(answer, "terminal"), bits);
        if (!HasFailure()) {
            expectJudgedAsTyped(bits, findings);
        }
    }
}

// Only the answer's line is read: after an empty answer the draw starts at
// once, and nothing more is read. stdin is left open after the line (a pipe,
// and a terminal), so a further read would wait until the run timed out.
TEST(RandtestRandom, NothingIsReadAfterAnEmptyAnswer) {
    for (const std::string streams : {"pipes", "terminal"}) {
        SCOPED_TRACE("streams " + streams);
        const std::string unavailable = whySkipped(*findStreamKind(streams));
        if (!unavailable.empty()) {
            std::cout << "streams " << streams << " skipped: " << unavailable << "\n";
            continue;
        }
        ChildRequest request = randtestRequest("\n", streams);
        request.keepStdinOpen = true;
        std::string bits;
        draw(request, bits);
    }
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

// How many seconds the clock test tries: one run each, at the turn of the
// second. The test needs about half a dozen of them; a machine so busy that
// few of its runs fall within their second gets a skip that says so, after
// about a minute of tries plus the time the runs took, however slow its
// launcher is.
constexpr int SECONDS_TRIED = 60;

// Draws, each within its second, after which two neighbouring bits that
// never differed mean a fault and not chance: each pair differs in a draw
// with odds of one half, so all 30 pairs differ in some of them but once in
// some 2^25 times.
constexpr std::size_t ENOUGH_DRAWS = 30;

// The draw is seeded from the clock in seconds: runs within one second draw
// the same bits, and runs in different seconds different ones (two seeds give
// the same 31 bits once in 2^31). One run is started just after the turn of
// each second, and once a second run in the same second, when the first left
// room for the fastest run so far. Three seconds in a row are seen, so that a
// seed that changes only every other second, or alternates, is caught too;
// and the draws go on, a second at a time, until every two neighbouring bits
// have differed in one of them, so that each is judged as typed in also where
// the order of the bits matters (about half a dozen seconds). A run that
// crosses the turn of a second all the same (a loaded machine) is not
// counted; when too few are counted, the test says why it cannot judge
// instead of failing.
TEST(RandtestRandom, DrawsAgreeWithTheirOwnBitsAndChangeEverySecond) {
    std::map<std::int64_t, std::string> drawnIn; // second: the bits drawn in it
    std::map<std::string, std::string> findings; // bits: what was printed after them
    bool twiceInASecond = false;
    Clock::duration fastest = Clock::duration::max();
    Clock::duration slowest{};
    // One run: the second it fell within, or -1.
    const auto drawOnce = [&]() -> std::int64_t {
        const Clock::time_point start = Clock::now();
        std::string bits;
        const std::string found = draw(randtestRequest("no\n"), bits);
        const Clock::time_point end = Clock::now();
        fastest = std::min(fastest, end - start);
        slowest = std::max(slowest, end - start);
        if (HasFailure()) {
            return -1;
        }
        findings.emplace(bits, found);
        const std::int64_t in = secondOf(start, end);
        if (in < 0) {
            return -1;
        }
        const auto [first, fresh] = drawnIn.emplace(in, bits);
        if (!fresh) {
            EXPECT_EQ(first->second, bits)
                << "two runs within second " << in << " drew different bits";
            twiceInASecond = true;
        }
        for (const auto &[second, earlier] : drawnIn) {
            EXPECT_TRUE(second == in || earlier != bits)
                << "the draw of second " << in << " came in second " << second << " too: " << bits;
        }
        return in;
    };
    const auto done = [&]() {
        return twiceInASecond && threeSecondsInARow(drawnIn) &&
               neighboursAlwaysEqual(drawnIn).empty();
    };
    int tried = 0;
    for (; tried < SECONDS_TRIED && !done(); ++tried) {
        std::this_thread::sleep_until(std::chrono::floor<seconds>(Clock::now()) + seconds(1) +
                                      CLOCK_SKEW);
        const std::int64_t in = drawOnce();
        if (HasFailure()) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (in >= 0 && !twiceInASecond &&
            now + fastest + CLOCK_SKEW < std::chrono::floor<seconds>(now) + seconds(1)) {
            drawOnce();
            if (HasFailure()) {
                return;
            }
        }
        // A run longer than a second, less the skew at both ends, never
        // falls within one: after three such runs, none is expected to.
        if (tried >= 2 && fastest + 2 * CLOCK_SKEW >= seconds(1)) {
            GTEST_SKIP() << "a run takes " << std::chrono::duration<double>(fastest).count()
                         << " s or more here: no run can fall within a second, so the clock in "
                            "seconds cannot be judged";
        }
    }
    const std::set<int> equal = neighboursAlwaysEqual(drawnIn);
    if (!done() &&
        (!twiceInASecond || !threeSecondsInARow(drawnIn) || drawnIn.size() < ENOUGH_DRAWS)) {
        GTEST_SKIP() << "in " << tried << " seconds, " << drawnIn.size()
                     << " runs fell within their second ("
                     << (twiceInASecond ? "" : "never two in one second, ")
                     << (threeSecondsInARow(drawnIn) ? "" : "never three seconds in a row, ")
                     << "runs took " << std::chrono::duration<double>(fastest).count() << " to "
                     << std::chrono::duration<double>(slowest).count()
                     << " s): too busy a machine to judge the clock in seconds";
    }
    // Judged as typed in once the clock is done with, so that the typed runs
    // take none of the seconds the draws need.
    for (const auto &[bits, found] : findings) {
        expectJudgedAsTyped(bits, found);
    }
    EXPECT_TRUE(equal.empty()) << "in " << drawnIn.size() << " draws, bits " << *equal.begin()
                               << " and " << *equal.begin() + 1 << " never differed";
}

} // namespace
} // namespace classicrypt_test
