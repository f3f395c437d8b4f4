// Runs the dialogue table, and the tests that cannot be written as table cases,
// against one build of the programs:
//   classicrypt_tests [--programs=DIR] [--table=FILE] [--launcher="CMD ARGS"]
//                     [--windows] [--timeout=SECONDS] [--record=FILE [--cases=REGEX]]
//                     [gtest options]
// Without --programs and --table it tests its own build's programs against the
// table of its source tree. --record runs the cases of FILE (the table, or a
// draft, which may use the names of the --table) whose names match REGEX
// (every case without --cases), and writes what each program did into FILE,
// in place, as the case's stdout, status, signal, stderr and unread
// (tests/record.cpp).
//   classicrypt_tests --compare=DIR_A,DIR_B[,...] --program=P [--part=I/N]
// runs P of DIR_A and of each other folder side by side on every input and
// kind of streams and shows the first difference (see compare() in runner.h).

#include "runner.h"
#include "table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace classicrypt_test {
namespace {

Build theBuild;

LoadedTable theTable;

// Expected text with each ANY_WORDS shown as what it stands for.
std::string shownWithWords(std::string text) {
    const std::string marker = ANY_WORDS;
    for (std::size_t at = 0; (at = text.find(marker, at)) != std::string::npos;) {
        text.replace(at, marker.size(), "<the runtime's words>");
    }
    return text;
}

class DialogueTest : public testing::Test {
  public:
    explicit DialogueTest(DialogueCase dialogue) : dialogue_(std::move(dialogue)) {}

    // A failure is reported at the case's line in the table, as a compiler
    // points at a line of source, not at a line of this file.
    void TestBody() override {
        const char *file = dialogue_.file.c_str();
        const int line = dialogue_.line;
        SKIP_IF_AT(whySkipped(*dialogue_.request.streams), file, line);
        ChildRequest request = requestForCase(dialogue_);
        if (!request.streams->bothLineEnds) {
            check(request);
            return;
        }
        // A file is read as it is on every platform: the case runs with LF
        // line ends and with CRLF ones, and must hold for both.
        for (const bool other : {false, true}) {
            request.otherLineEnds = other;
            SCOPED_TRACE(request.windowsText != other ? "the file with CRLF line ends"
                                                      : "the file with LF line ends");
            check(request);
        }
    }

  private:
    // Runs the program as request says and checks what it did against the
    // case.
    void check(const ChildRequest &request) const {
        const char *file = dialogue_.file.c_str();
        const int line = dialogue_.line;
        const Expected &expected = dialogue_.expected;
        ChildResult result;
        try {
            result = runChild(request);
        } catch (const std::runtime_error &error) {
            ADD_FAILURE_AT(file, line)
                << "case " << dialogue_.name << ": the runner could not set up its streams ("
                << request.streams->name << "): " << error.what() << "; the program was not run";
            return;
        }
        if (!result.setupFailed.empty()) {
            ADD_FAILURE_AT(file, line)
                << "case " << dialogue_.name << ": its streams (" << request.streams->name
                << ") could not be set up in the child: " << result.setupFailed
                << "; the program was not run";
            return;
        }
        if (result.overflowed) {
            ADD_FAILURE_AT(file, line) << "the program wrote more than " << request.outputLimit
                                       << " bytes to stdout or stderr; stdout: "
                                       << describeMismatch(expected.out, result.out);
            return;
        }
        if (const std::string stopped = whyStopped(result); !stopped.empty()) {
            ADD_FAILURE_AT(file, line)
                << stopped << "\nstdout so far: " << excerpt(result.out, 2048, true);
            return;
        }
        if (result.signal != expected.signal) {
            ADD_FAILURE_AT(file, line)
                << (result.signal != 0 ? "killed by signal " + std::to_string(result.signal)
                                       : "exit status " + std::to_string(result.exitStatus))
                << (expected.signal != 0
                        ? ", expected to end by signal " + std::to_string(expected.signal)
                        : std::string())
                << "; stderr:\n"
                << excerpt(result.err);
            return;
        }

        const std::string &err = result.err;
        const std::string mismatch = describeMismatch(expected.out, result.out);
        if (!mismatch.empty()) {
            ADD_FAILURE_AT(file, line) << "stdout: " << mismatch;
        }
        if (result.bareLineFeeds != 0) {
            ADD_FAILURE_AT(file, line)
                << "stdout has " << result.bareLineFeeds << " line ends without a CR";
        }
        if (expected.signal == 0 && result.exitStatus != expected.status) {
            ADD_FAILURE_AT(file, line) << "exit status " << result.exitStatus << ", expected "
                                       << expected.status << "; stderr: " << excerpt(err);
        }
        if (!matchesWithWords(expected.err, err)) {
            ADD_FAILURE_AT(file, line)
                << "stderr: " << describeMismatch(shownWithWords(expected.err), err);
        }
        if (result.unreadKnown && result.unread != expected.unread) {
            ADD_FAILURE_AT(file, line) << "left unread for the next reader: "
                                       << describeMismatch(expected.unread, result.unread);
        }
    }

    DialogueCase dialogue_;
};

} // namespace

namespace {

// A program of the build that no case runs is not tested at all.
TEST(Table, EveryProgramHasCases) {
    for (const std::string &program : programs()) {
        if (std::none_of(
                theTable.cases.begin(), theTable.cases.end(),
                [&](const DialogueCase &dialogue) { return dialogue.program == program; })) {
            ADD_FAILURE_AT(theTable.path.c_str(), 1)
                << "no case runs " << program << ": add its cases to the table";
        }
    }
}

std::vector<std::string> words(const std::string &text) {
    std::istringstream stream(text);
    std::vector<std::string> split;
    for (std::string word; stream >> word;) {
        split.push_back(word);
    }
    return split;
}

} // namespace

std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1) {
        pieces.push_back(text.substr(from, at - from));
    }
    pieces.push_back(text.substr(from));
    pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
    return pieces;
}

const Build &build() {
    return theBuild;
}

ChildRequest requestForCase(const DialogueCase &dialogue) {
    ChildRequest request = requestFor(dialogue.program, dialogue.request);
    // Room enough to show where a flooding program went wrong.
    request.outputLimit = dialogue.expected.out.size() + 65536;
    return request;
}

const LoadedTable &table() {
    return theTable;
}

ChildRequest requestFor(const std::string &program, ChildRequest request) {
    request.argv = theBuild.launcher;
    request.argv.push_back(theBuild.programsDir + "/" + program + (theBuild.windows ? ".exe" : ""));
    request.windowsText = theBuild.windows;
    request.timeoutSeconds = theBuild.timeoutSeconds;
    return request;
}

Skip whySkipped(const StreamKind &streams) {
    if (theBuild.windows && streams.notOnWindows != nullptr) {
        return {nullptr, std::string("streams ") + streams.name + ": " + streams.notOnWindows};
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
    };
    return list;
}

namespace {

// The names in CLASSICRYPT_ALLOWED_SKIPS, separated by blanks or commas;
// nullopt where it is not set.
const std::optional<std::vector<std::string>> &allowedSkips() {
    static const std::optional<std::vector<std::string>> names =
        []() -> std::optional<std::vector<std::string>> {
        const char *value = std::getenv("CLASSICRYPT_ALLOWED_SKIPS");
        if (value == nullptr) {
            return std::nullopt;
        }
        std::string text = value;
        std::replace(text.begin(), text.end(), ',', ' ');
        return words(text);
    }();
    return names;
}

bool isNeed(const std::string &name) {
    return std::any_of(needs().begin(), needs().end(),
                       [&](const Need &need) { return name == need.name; });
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

} // namespace

bool skipAllowed(const char *need) {
    if (need == nullptr) {
        return true;
    }
    if (!isNeed(need)) {
        throw std::logic_error(std::string("'") + need + "' is not among needs()");
    }
    const std::optional<std::vector<std::string>> &names = allowedSkips();
    return !names || std::find(names->begin(), names->end(), need) != names->end();
}

std::string skipMessage(const Skip &skip) {
    if (skip.need == nullptr) {
        return skip.reason;
    }
    if (!skipAllowed(skip.need)) {
        return std::string("this run may not lack ") + skip.need +
               " (CLASSICRYPT_ALLOWED_SKIPS does not name it), but: " + skip.reason;
    }
    return skip.reason + " (skipped for want of " + skip.need +
           (allowedSkips() ? ", which CLASSICRYPT_ALLOWED_SKIPS names)"
                           : ": CLASSICRYPT_ALLOWED_SKIPS is not set)");
}

const std::vector<std::string> &programs() {
    static const std::vector<std::string> list = words(CLASSICRYPT_PROGRAMS);
    return list;
}

ChildResult runProgram(const std::string &program, const std::string &input,
                       const std::string &streams) {
    ChildRequest request = requestFor(program);
    request.input = input;
    request.streams = findStreamKind(streams);
    if (request.streams == nullptr) {
        throw std::logic_error("no streams kind " + streams);
    }
    ChildResult result = runChild(request);
    if (!result.setupFailed.empty()) {
        throw std::runtime_error(program + ": streams " + streams +
                                 " could not be set up in the child: " + result.setupFailed);
    }
    return result;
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
    if (!classicrypt_test::openStandardStreams()) {
        return 2;
    }
    testing::InitGoogleTest(&argc, argv);
    using classicrypt_test::theBuild;
    theBuild.programsDir = CLASSICRYPT_DEFAULT_PROGRAMS;
    std::string table = CLASSICRYPT_DEFAULT_TABLE;
    std::string record;
    std::string chosenCases;
    std::string compared;
    std::string comparedProgram;
    std::string comparedPart;
    bool outputs = false;
    std::string usage = std::string("usage: ") + argv[0] +
                        " [--programs=DIR] [--table=FILE] [--launcher=CMD] [--windows]"
                        " [--timeout=SECONDS] [--record=FILE [--cases=REGEX]] [gtest options]\n"
                        "       " +
                        argv[0] +
                        " --outputs [--table=FILE]\n"
                        "       " +
                        argv[0] +
                        " --compare=DIR_A,DIR_B[,...] --program=P [--part=I/N] [--table=FILE]"
                        " [--launcher=CMD] [--windows] [--timeout=SECONDS]\n"
                        "       " +
                        argv[0] +
                        " --help\n"
                        "The table's streams kinds:\n";
    for (const classicrypt_test::StreamKind &kind : classicrypt_test::streamKinds()) {
        usage += std::string("  ") + kind.name + ": " + kind.doc + "\n";
    }
    usage += "The table's names of the system's words (under --windows, whatever words the "
             "runtime gives):\n";
    for (const classicrypt_test::SystemWords &words : classicrypt_test::systemWords()) {
        usage += std::string("  ") + words.name + ": \"" + std::strerror(words.error) + "\"\n";
    }
    usage += "What CLASSICRYPT_ALLOWED_SKIPS may name (blanks or commas between the names): "
             "where it is set, a test skipped for want of anything it does not name fails:\n";
    for (const classicrypt_test::Need &need : classicrypt_test::needs()) {
        usage += std::string("  ") + need.name + ": " + need.what + "\n";
    }
    const auto bad = [&](const std::string &what) {
        std::cerr << what << "\n" << usage;
        return 2;
    };
    for (const std::string &name :
         classicrypt_test::allowedSkips().value_or(std::vector<std::string>{})) {
        if (!classicrypt_test::isNeed(name)) {
            return bad("CLASSICRYPT_ALLOWED_SKIPS names '" + name +
                       "', which is not among the needs");
        }
    }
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
        } else if ((value = optionValue(arg, "--record")) != nullptr) {
            record = value;
        } else if ((value = optionValue(arg, "--compare")) != nullptr) {
            compared = value;
        } else if ((value = optionValue(arg, "--program")) != nullptr) {
            comparedProgram = value;
        } else if ((value = optionValue(arg, "--part")) != nullptr) {
            comparedPart = value;
        } else if ((value = optionValue(arg, "--cases")) != nullptr) {
            chosenCases = value;
        } else if (arg == "--outputs") {
            outputs = true;
        } else if (arg == "--windows") {
            theBuild.windows = true;
        } else if (arg == "--help") {
            std::cout << usage;
            return 0;
        } else {
            return bad("unknown argument: " + arg);
        }
        if (value != nullptr && *value == '\0') {
            return bad(arg + " needs a value");
        }
    }
    if (!chosenCases.empty() && record.empty()) {
        return bad("--cases chooses the cases that --record records; it needs --record");
    }
    try {
        if (!record.empty()) {
            return classicrypt_test::record(record, table, chosenCases, std::cout);
        }
        classicrypt_test::Names names = classicrypt_test::systemWordNames(theBuild.windows);
        const std::vector<classicrypt_test::DialogueCase> cases =
            classicrypt_test::loadTable(table, classicrypt_test::programs(), &names);
        for (const classicrypt_test::DialogueCase &dialogue : cases) {
            testing::RegisterTest("Dialogue", dialogue.name.c_str(), nullptr, nullptr,
                                  table.c_str(), dialogue.line, [dialogue]() -> testing::Test * {
                                      return new classicrypt_test::DialogueTest(dialogue);
                                  });
        }
        classicrypt_test::theTable = {table, cases, names};
        // What the table holds that a program writes, for the checks of what
        // the manuals quote: each case's program, then its stdout and its
        // stderr, each on a line, as the table writes a string.
        if (outputs) {
            for (const classicrypt_test::DialogueCase &dialogue : cases) {
                std::cout << dialogue.program << " "
                          << classicrypt_test::quotedBytes(dialogue.expected.out) << " "
                          << classicrypt_test::quotedBytes(dialogue.expected.err) << "\n";
            }
            return 0;
        }
        // The comparison takes the hostile inputs, which grow from the table.
        if (!compared.empty() || !comparedProgram.empty()) {
            const std::vector<std::string> dirs = classicrypt_test::split(compared, ',');
            std::size_t part = 0;
            std::size_t parts = 1;
            if (!comparedPart.empty()) {
                const std::vector<std::string> numbers = classicrypt_test::split(comparedPart, '/');
                const auto number = [](const std::string &text, std::size_t &value) {
                    if (text.empty() || text.size() > 6 ||
                        text.find_first_not_of("0123456789") != std::string::npos) {
                        return false;
                    }
                    value = static_cast<std::size_t>(std::stoul(text));
                    return true;
                };
                if (numbers.size() != 2 || !number(numbers[0], part) ||
                    !number(numbers[1], parts)) {
                    parts = 0;
                }
            }
            if (dirs.size() < 2 || parts == 0 || part >= parts ||
                std::find(classicrypt_test::programs().begin(), classicrypt_test::programs().end(),
                          comparedProgram) == classicrypt_test::programs().end()) {
                return bad("--compare needs two folders or more, DIR_A,DIR_B,..., --program one "
                           "of the build's programs (" +
                           std::string(CLASSICRYPT_PROGRAMS) +
                           "), and --part, if given, I/N with I below N");
            }
            return classicrypt_test::compare(dirs[0], {dirs.begin() + 1, dirs.end()},
                                             comparedProgram, table, part, parts, std::cout);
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
