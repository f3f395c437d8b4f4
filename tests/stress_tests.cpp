// Hostile input: every program gets a bounded, seeded set of generated inputs
// (random bytes, NULs, 8-bit bytes, a line and a token of 1 MB, numbers too
// big for any integer type, and a complete run's input cut at every byte).
// Each run must end in time, exit with 0 or 1, show the program's first
// prompt, and not be killed by a signal (the runner has a sanitizer report
// end the program with one). countup reads nothing: whatever is typed, its
// output must be the same twenty lines.

#include "runner.h"
#include "table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace classicrypt_test {
namespace {

// Each program's hostile inputs grow from a run of its own; what the table
// says of it already is taken from the table.
struct Target {
    const char *program;
    const char *firstOutput; // the table's name for what stdout begins with, whatever the input
    // A case of the table whose input, or the answers of its steps, is a whole
    // run's input; nullptr for a program that reads nothing.
    const char *completeRun;
    const char *preamble;     // typed before generated input, to get past the first question
    const char *partialInput; // stops in the middle of an entry
    bool readsNothing;        // the whole output is firstOutput, whatever is typed; no read fails
};

const Target targets[] = {
    {"randtest", "MODE_PROMPT", "randtest_maximal_length_sequence_passes_both", "y\n", "y\n0 1 0",
     false},
    {"keyshift", "PLAIN_PROMPT", "keyshift_at_a_terminal", "", "helloworld lem", false},
    {"dotdash", "LINE_PROMPT", "dotdash_hello_world", "", "Hel", false},
    {"countup", "ONE_TO_TWENTY", nullptr, "", "", true},
};

// The data above for a program of the build, or nullptr.
const Target *findTarget(const std::string &program) {
    for (const Target &target : targets) {
        if (program == target.program) {
            return &target;
        }
    }
    return nullptr;
}

// The data above for a program of the build; every program must have some.
const Target &targetFor(const std::string &program) {
    const Target *target = findTarget(program);
    if (target == nullptr) {
        throw std::logic_error("no hostile inputs are set out for " + program +
                               ": add its entry to targets in tests/stress_tests.cpp");
    }
    return *target;
}

// What a whole run of the table's case of that name types.
std::string typedIn(const char *caseName) {
    if (caseName == nullptr) {
        return "";
    }
    for (const DialogueCase &dialogue : table().cases) {
        if (dialogue.name == caseName) {
            std::string typed = dialogue.request.input;
            for (const Step &step : dialogue.request.steps) {
                typed += step.send;
            }
            return typed;
        }
    }
    throw std::logic_error(std::string("the table has no case ") + caseName +
                           ", which targets in tests/stress_tests.cpp names");
}

constexpr std::size_t MEGABYTE = std::size_t{1024} * 1024;

// Inputs for one program, each with a short description for failures.
std::vector<std::pair<std::string, std::string>> hostileInputs(const Target &target) {
    std::vector<std::pair<std::string, std::string>> inputs;
    const std::string complete = typedIn(target.completeRun);
    for (std::size_t cut = 0; cut <= complete.size(); ++cut) {
        inputs.emplace_back("complete input cut after " + std::to_string(cut) + " bytes",
                            complete.substr(0, cut));
    }

    // A fixed seed: every run of the suite feeds the same inputs.
    std::mt19937 generator(20261221); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    for (int i = 0; i < 25; ++i) {
        std::string bytes = target.preamble;
        for (std::size_t n = below(generator, 4096); n > 0; --n) {
            bytes += static_cast<char>(below(generator, 256));
        }
        inputs.emplace_back("random bytes #" + std::to_string(i), bytes);
    }
    const std::vector<std::string> pieces = {"0",
                                             "1",
                                             "y",
                                             "yes",
                                             "no",
                                             " ",
                                             "\n",
                                             "\t",
                                             "\r",
                                             std::string(1, '\0'),
                                             "\xff",
                                             "\x80",
                                             "12",
                                             "abc",
                                             "ZZZZZ",
                                             "-",
                                             "+",
                                             "helloworld",
                                             "99999999999999999999999999999999"};
    for (int i = 0; i < 25; ++i) {
        std::string bytes = target.preamble;
        for (std::size_t n = below(generator, 300); n > 0; --n) {
            bytes += pieces[below(generator, pieces.size())];
        }
        inputs.emplace_back("random pieces #" + std::to_string(i), bytes);
    }

    const std::string preamble = target.preamble;
    std::string eightBit;
    for (std::size_t i = 0; i < MEGABYTE; ++i) {
        eightBit += static_cast<char>(0x80 + i % 0x80);
    }
    inputs.emplace_back("1 MB of NULs", preamble + std::string(MEGABYTE, '\0'));
    inputs.emplace_back("1 MB of 8-bit bytes", preamble + eightBit);
    inputs.emplace_back("a 1 MB line", preamble + std::string(MEGABYTE, 'W') + "\n");
    inputs.emplace_back("a 1 MB token of digits", preamble + std::string(MEGABYTE, '1') + " 0\n");
    inputs.emplace_back("numbers too big for any integer type",
                        preamble + "18446744073709551616 -9223372036854775809 " +
                            "340282366920938463463374607431768211456 " + std::string(400, '9') +
                            " -" + std::string(400, '9') + "\n");
    return inputs;
}

void expectSurvives(const Target &target, const std::string &what, const std::string &input) {
    SCOPED_TRACE(std::string(target.program) + ", " + what + ": " + excerpt(input, 120));
    const ChildResult result = runProgram(target.program, input);
    ASSERT_EQ(whyStopped(result), "");
    ASSERT_FALSE(result.overflowed) << "flooded its output: " << excerpt(result.out, 200);
    ASSERT_EQ(result.signal, 0) << "killed by signal " << result.signal << "\n"
                                << excerpt(result.err);
    EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 1) << result.exitStatus;
    const std::string firstOutput = named(target.firstOutput);
    EXPECT_EQ(result.out.rfind(firstOutput, 0), 0U) << "stdout: " << excerpt(result.out, 200);
    if (target.readsNothing) {
        EXPECT_EQ(result.out, firstOutput) << "stdout: " << excerpt(result.out, 200);
        EXPECT_EQ(result.exitStatus, 0);
    }
    if (result.exitStatus == 1) {
        EXPECT_EQ(result.err.rfind(std::string(target.program) + ": ", 0), 0U)
            << excerpt(result.err);
    } else {
        EXPECT_EQ(result.err, "") << excerpt(result.err);
    }
}

class Stress : public testing::TestWithParam<std::string> {};

TEST_P(Stress, HostileInputEndsCleanly) {
    const Target &target = targetFor(GetParam());
    for (const auto &[what, input] : hostileInputs(target)) {
        expectSurvives(target, what, input);
        if (HasFatalFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Stress, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<std::string> &param) {
                             return param.param;
                         });

// The programs that read: every one but those whose entry in targets says it
// reads nothing (a program without an entry is among them, and fails for
// want of one).
std::vector<std::string> readingPrograms() {
    std::vector<std::string> reading;
    for (const std::string &program : programs()) {
        const Target *target = findTarget(program);
        if (target == nullptr || !target->readsNothing) {
            reading.push_back(program);
        }
    }
    return reading;
}

class StressReading : public testing::TestWithParam<std::string> {};

// A read that fails is reported with the reason the system gave for it
// (natively, the words for ECONNRESET; under wine, whatever the runtime says,
// table.h says why), not with the words kept for a failure that came without
// one.
// Once before anything is typed, and once in the middle of an entry.
TEST_P(StressReading, AFailedReadGivesItsReason) {
    const Target &target = targetFor(GetParam());
    const std::string prefix = std::string(target.program) + ": read error: ";
    const std::string reason = systemWordNames(build().windows, build().wasi).at("ECONNRESET_TEXT");
    for (const std::string &input : {std::string(), std::string(target.partialInput)}) {
        SCOPED_TRACE("typed before the reset: \"" + escapeBytes(input) + "\"");
        const ChildResult result = runProgram(target.program, input, "stdin-reset");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(matchesWithWords(prefix + reason + "\n", result.err))
            << "expected " << excerpt(prefix + reason + "\n") << ", got " << excerpt(result.err);
        EXPECT_NE(result.err, prefix + "input failed\n") << "the reason was lost";
    }
}

INSTANTIATE_TEST_SUITE_P(ReadingPrograms, StressReading, testing::ValuesIn(readingPrograms()),
                         [](const testing::TestParamInfo<std::string> &param) {
                             return param.param;
                         });

} // namespace

std::vector<std::pair<std::string, std::string>> hostileInputsFor(const std::string &program) {
    return hostileInputs(targetFor(program));
}

std::size_t below(std::mt19937 &generator, std::size_t limit) {
    return std::uniform_int_distribution<std::size_t>(0, limit - 1)(generator);
}

} // namespace classicrypt_test
