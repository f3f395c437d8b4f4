// Runs the dialogue table, and the tests that cannot be written as table cases,
// against one build of the programs:
//   classicrypt_tests [--programs=DIR] [--table=FILE] [--launcher="CMD ARGS"]
//                     [--windows] [--timeout=SECONDS] [--record=FILE] [gtest options]
// Without --programs and --table it tests its own build's programs against the
// table of its source tree. --record runs the cases of FILE (a draft, which
// may use the names of the --table) and prints what each program did, as
// table entries to check and paste in, the system's words by their names.
//   classicrypt_tests --compare=DIR_A,DIR_B[,...] --program=P [--part=I/N]
// runs P of DIR_A and of each other folder side by side on every input and
// kind of streams and shows the first difference (see compare() in runner.h).

#include "runner.h"
#include "setup_check.h"
#include "table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace classicrypt_test {
namespace {

Build theBuild;

// The table the runner read, for the tests that look at the whole of it.
struct LoadedTable {
    std::string path;
    std::vector<DialogueCase> cases;
} theTable;

// Expected text with each ANY_WORDS shown as what it stands for.
std::string shownWithWords(std::string text) {
    const std::string marker = ANY_WORDS;
    for (std::size_t at = 0; (at = text.find(marker, at)) != std::string::npos;) {
        text.replace(at, marker.size(), "<the runtime's words>");
    }
    return text;
}

// A case's request, made ready to start its program in the build under test.
ChildRequest requestForCase(const DialogueCase &dialogue) {
    ChildRequest request = requestFor(dialogue.program, dialogue.request);
    // Room enough to show where a flooding program went wrong.
    request.outputLimit = dialogue.expected.out.size() + 65536;
    return request;
}

class DialogueTest : public testing::Test {
  public:
    explicit DialogueTest(DialogueCase dialogue) : dialogue_(std::move(dialogue)) {}

    // A failure is reported at the case's line in the table, as a compiler
    // points at a line of source, not at a line of this file.
    void TestBody() override {
        const std::string skipped = whySkipped(*dialogue_.request.streams);
        if (!skipped.empty()) {
            GTEST_SKIP() << skipped;
        }
        const char *file = dialogue_.file.c_str();
        const int line = dialogue_.line;
        const Expected &expected = dialogue_.expected;
        const ChildRequest request = requestForCase(dialogue_);
        const std::optional<std::string> undone = streamsUndone(request);
        if (undone && !undone->empty()) {
            GTEST_SKIP() << "the streams are not what the case sets up: " << *undone;
        }
        const ChildResult result = runChild(request);
        if (result.overflowed) {
            ADD_FAILURE_AT(file, line) << "the program wrote more than " << request.outputLimit
                                       << " bytes to stdout or stderr; stdout: "
                                       << describeMismatch(expected.out, result.out);
            return;
        }
        if (result.timedOut) {
            ADD_FAILURE_AT(file, line)
                << (result.exitedBeforeTimeout
                        ? "the program exited, but something it started kept its streams busy"
                    : result.waitingFor.empty()
                        ? "the program did not end in time"
                        : "this prompt was not visible while the program waited for input: \"" +
                              escapeBytes(result.waitingFor) + "\"")
                << "\nstdout so far: " << excerpt(result.out, 2048, true);
            return;
        }
        if (result.signal != 0) {
            ADD_FAILURE_AT(file, line) << "killed by signal " << result.signal << "; stderr:\n"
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
        if (result.exitStatus != expected.status) {
            ADD_FAILURE_AT(file, line) << "exit status " << result.exitStatus << ", expected "
                                       << expected.status << "; stderr: " << excerpt(err);
        }
        if (!matchesWithWords(expected.err, err)) {
            ADD_FAILURE_AT(file, line)
                << "stderr: " << describeMismatch(shownWithWords(expected.err), err);
        }
    }

  private:
    DialogueCase dialogue_;
};

// One line of a value as the table writes it: quoted strings, and the
// system's words in it as their names.
std::string tableLine(const std::string &bytes, const Names &systemNames) {
    std::string line;
    std::string literal;
    const auto add = [&line](const std::string &item) { line += (line.empty() ? "" : " ") + item; };
    for (std::size_t at = 0; at < bytes.size();) {
        const auto named = std::find_if(systemNames.begin(), systemNames.end(), [&](const auto &n) {
            return !n.second.empty() && bytes.compare(at, n.second.size(), n.second) == 0;
        });
        if (named == systemNames.end()) {
            literal += bytes[at++];
            continue;
        }
        if (!literal.empty()) {
            add(quotedBytes(literal));
            literal.clear();
        }
        add(named->first);
        at += named->second.size();
    }
    if (!literal.empty() || line.empty()) {
        add(quotedBytes(literal));
    }
    return line;
}

// A value as the table writes it: a line of the value a line, the lines
// after the first indented.
std::string tableValue(const std::string &bytes, const Names &systemNames = {}) {
    if (bytes.empty()) {
        return "\"\"";
    }
    std::string value;
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', from), bytes.size() - 1) + 1;
        value +=
            (from == 0 ? "" : "\n    ") + tableLine(bytes.substr(from, end - from), systemNames);
        from = end;
    }
    return value;
}

} // namespace

// Runs each case of the table at path and prints what its program did, as
// the stdout, status and stderr entries of that case. The draft may use the
// names of the table the suite runs (table), and the system's words.
int record(const std::string &path, const std::string &table, std::ostream &out) {
    Names names = systemWordNames(build().windows);
    const Names systemNames = build().windows ? Names{} : names;
    loadTable(table, programs(), &names);
    for (const DialogueCase &dialogue : loadTable(path, programs(), &names)) {
        out << "# case " << dialogue.name << " (line " << dialogue.line << ")";
        const std::string skipped = whySkipped(*dialogue.request.streams);
        if (!skipped.empty()) {
            out << ": skipped: " << skipped << "\n\n";
            continue;
        }
        const ChildResult result = runChild(requestForCase(dialogue));
        if (result.timedOut || result.signal != 0 || result.overflowed) {
            out << ": did not end by itself ("
                << (result.timedOut     ? "timed out"
                    : result.overflowed ? "flooded its output"
                                        : "signal " + std::to_string(result.signal))
                << ")";
        }
        out << "\nstdout " << tableValue(result.out) << "\n";
        if (result.exitStatus != 0) {
            out << "status " << result.exitStatus << "\n";
        }
        if (!result.err.empty()) {
            out << "stderr " << tableValue(result.err, systemNames) << "\n";
        }
        out << "\n";
    }
    return 0;
}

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

ChildRequest requestFor(const std::string &program, ChildRequest request) {
    request.argv = theBuild.launcher;
    request.argv.push_back(theBuild.programsDir + "/" + program + (theBuild.windows ? ".exe" : ""));
    request.windowsText = theBuild.windows;
    request.timeoutSeconds = theBuild.timeoutSeconds;
    return request;
}

std::string whySkipped(const StreamKind &streams) {
    if (theBuild.windows && streams.notOnWindows != nullptr) {
        return std::string("streams ") + streams.name + ": " + streams.notOnWindows;
    }
    return streams.unavailable != nullptr ? streams.unavailable() : "";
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
    std::string record;
    std::string compared;
    std::string comparedProgram;
    std::string comparedPart;
    std::string usage = std::string("usage: ") + argv[0] +
                        " [--programs=DIR] [--table=FILE] [--launcher=CMD] [--windows]"
                        " [--timeout=SECONDS] [--record=FILE] [gtest options]\n"
                        "       " +
                        argv[0] +
                        " --compare=DIR_A,DIR_B[,...] --program=P [--part=I/N] [--table=FILE]"
                        " [--launcher=CMD] [--windows] [--timeout=SECONDS]\n"
                        "The table's streams kinds:\n";
    for (const classicrypt_test::StreamKind &kind : classicrypt_test::streamKinds()) {
        usage += std::string("  ") + kind.name + ": " + kind.doc + "\n";
    }
    usage += "The table's names of the system's words (under --windows, whatever words the "
             "runtime gives):\n";
    for (const classicrypt_test::SystemWords &words : classicrypt_test::systemWords()) {
        usage += std::string("  ") + words.name + ": \"" + std::strerror(words.error) + "\"\n";
    }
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
        } else if ((value = optionValue(arg, "--record")) != nullptr) {
            record = value;
        } else if ((value = optionValue(arg, "--compare")) != nullptr) {
            compared = value;
        } else if ((value = optionValue(arg, "--program")) != nullptr) {
            comparedProgram = value;
        } else if ((value = optionValue(arg, "--part")) != nullptr) {
            comparedPart = value;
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
    try {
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
        if (!record.empty()) {
            return classicrypt_test::record(record, table, std::cout);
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
        classicrypt_test::theTable = {table, cases};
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
