// Runs the dialogue table, and the tests that cannot be written as table cases,
// against one build of the programs; records a table's cases (--record,
// tests/record.cpp), or compares builds (--compare, tests/compare.cpp).
// `classicrypt_tests --help` says how.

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

// Only main() writes this, while it reads the options; the rest of the program sees it through
// build(). requestFor() reads it at each call, so a request made before the options are read would
// get the defaults.
Build theBuild;

// Filled by main() once the table has loaded, before the tests or the comparison run. Until then
// it is empty, and it stays empty under --record, which returns before that point.
LoadedTable theTable;

// Expected text with each ANY_WORDS shown as what it stands for.
std::string shownWithWords(std::string text) {
    // The search resumes at the start of the text just put in, so that text must not itself
    // contain the marker, or the loop would never end.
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
            checkRuns(request);
            return;
        }
        // A file is read as it is on every platform: the case runs with LF
        // line ends and with CRLF ones, and must hold for both.
        for (const bool other : {false, true}) {
            request.otherLineEnds = other;
            SCOPED_TRACE(request.windowsText != other ? "the file with CRLF line ends"
                                                      : "the file with LF line ends");
            checkRuns(request);
        }
    }

  private:
    // Runs the program as request says, once, or once for each write its kind
    // faults, and checks what it did against the case.
    void checkRuns(const ChildRequest &request) const {
        try {
            if (!request.streams->faultsEachWrite) {
                static_cast<void>(check(runChild(request), dialogue_.expected));
            } else {
                checkEachWrite(request);
            }
        } catch (const std::runtime_error &error) {
            ADD_FAILURE_AT(dialogue_.file.c_str(), dialogue_.line)
                << "case " << dialogue_.name << ": the runner could not set up its streams ("
                << request.streams->name << "): " << error.what() << "; the program was not run";
        }
    }

    // A run with the fault at each write in turn must show what the case
    // expects there; the run without a fault, the whole dialogue. The first
    // run that fails ends them.
    void checkEachWrite(const ChildRequest &request) const {
        if (request.streams->faultsReads) {
            checkEachRead(request);
            return;
        }
        runAtEachWrite(
            request,
            [&](const FaultedRun &run) {
                SCOPED_TRACE(run.write == 0
                                 ? std::string("the run without a fault")
                                 : "the fault at write " + std::to_string(run.write) +
                                       ", at byte " + std::to_string(run.before) + " of stdout");
                return run.write == 0 ? check(run.result, dialogue_.expected, true)
                                      : check(run.result, expectedAtWrite(dialogue_, run.before));
            },
            build().faultEvery);
    }

    // A run with each read or seek of stdin failing in turn must show what
    // the case expects there (expectedAtStdinCall), which the calls of the
    // run without a fault decide, and read nothing after the failed call;
    // the run without a fault must show the whole dialogue, and leave what
    // the case says. The first run that fails ends them.
    void checkEachRead(const ChildRequest &request) const {
        std::vector<FaultedRun> runs;
        runAtEachWrite(
            request,
            [&](const FaultedRun &run) {
                runs.push_back(run);
                return true;
            },
            build().faultEvery);
        const ChildResult &without = runs.back().result;
        {
            SCOPED_TRACE("the run without a fault");
            Expected whole = dialogue_.expected;
            whole.status = without.exitStatus;
            whole.signal = without.signal;
            whole.err = without.err;
            if (runs.back().write != 0 || !check(without, whole)) {
                return;
            }
        }
        const bool crlf = request.windowsText != request.otherLineEnds;
        for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
            const FaultedRun &run = runs[i];
            const StdinCall &call = without.stdinCalls.at(run.write - 1);
            SCOPED_TRACE("the fault at call " + std::to_string(run.write) + " of stdin, " +
                         (call.seek ? "a seek from offset " + std::to_string(call.at) + " to " +
                                          std::to_string(call.to)
                                    : "a read of " + std::to_string(call.count) +
                                          " bytes at offset " + std::to_string(call.at)));
            Expected expected;
            if (!expectedAtStdinCall(dialogue_, crlf, without.stdinCalls, run.write, expected)) {
                expected = dialogue_.expected;
                expected.status = without.exitStatus;
                expected.signal = without.signal;
                expected.err = without.err;
            }
            const std::vector<StdinCall> &made = run.result.stdinCalls;
            if (std::any_of(made.begin() +
                                static_cast<std::ptrdiff_t>(std::min(run.write, made.size())),
                            made.end(), [](const StdinCall &each) { return !each.seek; })) {
                ADD_FAILURE_AT(dialogue_.file.c_str(), dialogue_.line)
                    << "the program read stdin again after the failed call";
                return;
            }
            if (!check(run.result, expected)) {
                return;
            }
        }
    }

    // Checks what a run did against expected: all of it, or only its stdout
    // (the dialogue of the run without a fault). False when it failed.
    [[nodiscard]] bool check(const ChildResult &result, const Expected &expected,
                             bool stdoutOnly = false) const {
        const char *file = dialogue_.file.c_str();
        const int line = dialogue_.line;
        const ChildRequest &request = dialogue_.request;
        if (!result.setupFailed.empty()) {
            ADD_FAILURE_AT(file, line)
                << "case " << dialogue_.name << ": its streams (" << request.streams->name
                << ") could not be set up in the child: " << result.setupFailed
                << "; the program was not run";
            return false;
        }
        if (result.overflowed) {
            ADD_FAILURE_AT(file, line)
                << "the program wrote more than " << requestForCase(dialogue_).outputLimit
                << " bytes to stdout or stderr; stdout: "
                << describeMismatch(expected.out, result.out);
            return false;
        }
        if (const std::string stopped = whyStopped(result); !stopped.empty()) {
            ADD_FAILURE_AT(file, line)
                << stopped << "\nstdout so far: " << excerpt(result.out, 2048, true);
            return false;
        }
        const std::string mismatch = describeMismatch(expected.out, result.out);
        if (stdoutOnly) {
            if (!mismatch.empty()) {
                ADD_FAILURE_AT(file, line) << "stdout: " << mismatch;
            }
            return mismatch.empty();
        }
        if (result.signal != expected.signal) {
            ADD_FAILURE_AT(file, line)
                << (result.signal != 0 ? "killed by signal " + std::to_string(result.signal)
                                       : "exit status " + std::to_string(result.exitStatus))
                << (expected.signal != 0
                        ? ", expected to end by signal " + std::to_string(expected.signal)
                        : std::string())
                << "; stderr:\n"
                << excerpt(result.err) << "\nstdout: " << excerpt(result.out, 2048, true);
            return false;
        }

        const std::string &err = result.err;
        bool held = true;
        if (!mismatch.empty()) {
            held = false;
            ADD_FAILURE_AT(file, line) << "stdout: " << mismatch;
        }
        if (result.bareLineFeeds != 0) {
            held = false;
            ADD_FAILURE_AT(file, line)
                << "stdout has " << result.bareLineFeeds << " line ends without a CR";
        }
        if (expected.signal == 0 && result.exitStatus != expected.status) {
            held = false;
            ADD_FAILURE_AT(file, line) << "exit status " << result.exitStatus << ", expected "
                                       << expected.status << "; stderr: " << excerpt(err);
        }
        if (!matchesWithWords(expected.err, err)) {
            held = false;
            ADD_FAILURE_AT(file, line)
                << "stderr: " << describeMismatch(shownWithWords(expected.err), err);
        }
        if (result.unreadKnown && result.unread != expected.unread) {
            held = false;
            ADD_FAILURE_AT(file, line) << "left unread for the next reader: "
                                       << describeMismatch(expected.unread, result.unread);
        }
        return held;
    }

    // The test's own copy. The file name handed to the failure macros points into it, so it must
    // not change while the body runs.
    DialogueCase dialogue_;
};

} // namespace

// Cuts at any run of white space and knows no quoting: a launcher of "valgrind -q  --x" gives
// three words, and one argument with a blank in it cannot be written. The launcher,
// CLASSICRYPT_ALLOWED_SKIPS and CLASSICRYPT_PROGRAMS all go through here.
std::vector<std::string> words(const std::string &text) {
    std::istringstream stream(text);
    std::vector<std::string> split;
    for (std::string word; stream >> word;) {
        split.push_back(word);
    }
    return split;
}

std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1) {
        pieces.push_back(text.substr(from, at - from));
    }
    // The text after the last separator, or the whole text when there is none. "a,,b," gives "a",
    // "", "b" and "" at this point, and the erase below leaves "a" and "b".
    pieces.push_back(text.substr(from));
    pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
    return pieces;
}

const Build &build() {
    return theBuild;
}

// requestFor() replaces the command, the kind of line ends and the timeout in the case's request
// and keeps the rest, such as its input and streams. The output limit is set after that and grows
// with the case: 1000 expected bytes allow 66536.
ChildRequest requestForCase(const DialogueCase &dialogue) {
    ChildRequest request = requestFor(dialogue.program, dialogue.request);
    // Room enough to show where a flooding program went wrong.
    request.outputLimit = dialogue.expected.out.size() + 65536;
    return request;
}

const LoadedTable &table() {
    return theTable;
}

const std::string &named(const std::string &name, const Names &names) {
    const auto found = names.find(name);
    if (found == names.end()) {
        throw std::logic_error("the table defines no " + name + ", which a test takes");
    }
    return found->second;
}

std::string programFile(const std::string &program, const std::string &dir) {
    return (dir.empty() ? theBuild.programsDir : dir) + "/" + program +
           (theBuild.windows ? ".exe"
            : theBuild.wasi  ? ".wasm"
                             : "");
}

ChildRequest requestFor(const std::string &program, ChildRequest request, const std::string &dir) {
    request.argv = theBuild.launcher;
    request.argv.push_back(programFile(program, dir));
    request.windowsText = theBuild.windows;
    request.timeoutSeconds = theBuild.timeoutSeconds;
    return request;
}

const std::vector<std::string> &programs() {
    static const std::vector<std::string> list = words(CLASSICRYPT_PROGRAMS);
    return list;
}

// Problems with the streams become exceptions, so a caller never mistakes a program that did not
// run for one that printed nothing. A timeout, an overflow or a signal is left in the result for
// the caller to check.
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

using classicrypt_test::theBuild;

// What the command line asks for, beside the build under test (theBuild).
struct Options {
    std::string table = CLASSICRYPT_DEFAULT_TABLE;
    std::string record;
    std::string chosenCases;
    std::string compared;
    std::string comparedProgram;
    std::string comparedPart;
    bool outputs = false;
    bool help = false;
};

std::string usage(const std::string &self) {
    std::string text = "usage: " + self +
                       " [--programs=DIR] [--table=FILE] [--launcher=CMD] [--windows|--wasi]"
                       " [--timeout=SECONDS] [--fault-every=N] [--record=FILE [--cases=REGEX]]"
                       " [gtest options]\n"
                       "       " +
                       self + " --outputs [--table=FILE]\n" + "       " + self +
                       " --compare=DIR_A,DIR_B[,...] --program=P [--part=I/N] [--table=FILE]"
                       " [--launcher=CMD] [--windows|--wasi] [--timeout=SECONDS]\n"
                       "       " +
                       self + " --help\nThe table's streams kinds:\n";
    for (const classicrypt_test::StreamKind &kind : classicrypt_test::streamKinds()) {
        text += std::string("  ") + kind.name + ": " + kind.doc + "\n";
    }
    text += "The table's names of the system's words (under --windows, whatever words the "
            "runtime gives):\n";
    for (const classicrypt_test::SystemWords &words : classicrypt_test::systemWords()) {
        text += std::string("  ") + words.name + ": \"" + std::strerror(words.error) + "\"\n";
    }
    text += "What CLASSICRYPT_ALLOWED_SKIPS may name (blanks or commas between the names): "
            "where it is set, a test skipped for want of anything it does not name fails:\n";
    for (const classicrypt_test::Need &need : classicrypt_test::needs()) {
        text += std::string("  ") + need.name + ": " + need.what + "\n";
    }
    return text;
}

// The value of `--name=value` in arg, or nullptr when arg is not that option.
const char *optionValue(const std::string &arg, const char *name) {
    // The "=" belongs to the prefix, which keeps --program apart from --programs. For "--part=1/4"
    // the result is "1/4"; for "--part=" it is an empty string, not nullptr. The pointer goes into
    // arg and is good only as long as arg is.
    const std::string prefix = std::string(name) + "=";
    return arg.rfind(prefix, 0) == 0 ? arg.c_str() + prefix.size() : nullptr;
}

// A whole number of at most six digits.
bool readCount(const std::string &text, std::size_t &value) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = static_cast<std::size_t>(std::stoul(text));
    return true;
}

// Reads --timeout's seconds into theBuild; false when they are no number
// above 0 and at most a day.
bool readTimeout(const char *value) {
    char *end = nullptr;
    errno = 0;
    theBuild.timeoutSeconds = std::strtod(value, &end);
    return *value != '\0' && *end == '\0' && errno == 0 && std::isfinite(theBuild.timeoutSeconds) &&
           theBuild.timeoutSeconds > 0 && theBuild.timeoutSeconds <= 86400;
}

// Reads one argument (what gtest leaves) into theBuild and options; what is
// wrong with it, or empty.
std::string readArgument(const std::string &arg, Options &options) {
    const std::pair<const char *, std::string *> texts[] = {
        {"--table", &options.table},
        {"--record", &options.record},
        {"--cases", &options.chosenCases},
        {"--compare", &options.compared},
        {"--program", &options.comparedProgram},
        {"--part", &options.comparedPart},
        {"--programs", &theBuild.programsDir},
    };
    const char *value = nullptr;
    for (const auto &[name, text] : texts) {
        if ((value = optionValue(arg, name)) != nullptr) {
            *text = value;
            break;
        }
    }
    if (value == nullptr && (value = optionValue(arg, "--launcher")) != nullptr) {
        theBuild.launcher = classicrypt_test::words(value);
    } else if (value == nullptr && (value = optionValue(arg, "--timeout")) != nullptr &&
               !readTimeout(value)) {
        return "--timeout needs a number of seconds above 0 (at most a day), not '" +
               std::string(value) + "'";
    } else if (value == nullptr && (value = optionValue(arg, "--fault-every")) != nullptr &&
               (!readCount(value, theBuild.faultEvery) || theBuild.faultEvery == 0)) {
        return "--fault-every needs a whole number above 0 (1: every write), not '" +
               std::string(value) + "'";
    } else if (value == nullptr && arg == "--outputs") {
        options.outputs = true;
    } else if (value == nullptr && arg == "--windows") {
        theBuild.windows = true;
    } else if (value == nullptr && arg == "--wasi") {
        theBuild.wasi = true;
    } else if (value == nullptr && arg == "--help") {
        options.help = true;
    } else if (value == nullptr) {
        return "unknown argument: " + arg;
    }
    return value != nullptr && *value == '\0' ? arg + " needs a value" : "";
}

// --compare, its folders and program, and its part I/N (0/1 without one);
// -1 when they are not as it needs them.
int compareAsAsked(const Options &options) {
    using classicrypt_test::programs;
    const std::vector<std::string> dirs = classicrypt_test::split(options.compared, ',');
    const std::vector<std::string> numbers = classicrypt_test::split(options.comparedPart, '/');
    std::size_t part = 0;
    std::size_t parts = 1;
    const bool partRead =
        options.comparedPart.empty() || (numbers.size() == 2 && readCount(numbers[0], part) &&
                                         readCount(numbers[1], parts) && part < parts);
    if (dirs.size() < 2 || !partRead ||
        std::find(programs().begin(), programs().end(), options.comparedProgram) ==
            programs().end()) {
        return -1;
    }
    return classicrypt_test::compare(dirs[0], {dirs.begin() + 1, dirs.end()},
                                     options.comparedProgram, options.table, part, parts,
                                     std::cout);
}

// What the table holds that a program writes, for the checks of what the
// manuals quote: each case's program, then its stdout and its stderr, each
// on a line, as the table writes a string.
void printOutputs() {
    for (const classicrypt_test::DialogueCase &dialogue : classicrypt_test::theTable.cases) {
        std::cout << dialogue.program << " " << classicrypt_test::quotedBytes(dialogue.expected.out)
                  << " " << classicrypt_test::quotedBytes(dialogue.expected.err) << "\n";
    }
}

// Each case of the table is a test of its own, named after it and placed
// at its line.
void registerCases(const std::string &table) {
    classicrypt_test::Names names =
        classicrypt_test::systemWordNames(theBuild.windows, theBuild.wasi);
    const std::vector<classicrypt_test::DialogueCase> cases =
        classicrypt_test::loadTable(table, classicrypt_test::programs(), &names);
    for (const classicrypt_test::DialogueCase &dialogue : cases) {
        testing::RegisterTest("Dialogue", dialogue.name.c_str(), nullptr, nullptr, table.c_str(),
                              dialogue.line, [dialogue]() -> testing::Test * {
                                  return new classicrypt_test::DialogueTest(dialogue);
                              });
    }
    classicrypt_test::theTable = {table, cases, names};
}

// The tests, as gtest's options choose them. A filter that selects nothing
// (a case renamed since ctest listed it, a misspelt name) would otherwise
// pass without having tested anything.
int runTests() {
    const int failed = RUN_ALL_TESTS();
    if (!GTEST_FLAG_GET(list_tests) && testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::cerr << "no test matches the filter '" << GTEST_FLAG_GET(filter) << "'\n";
        return 1;
    }
    return failed;
}

} // namespace

int main(int argc, char **argv) {
    if (!classicrypt_test::openStandardStreams()) {
        return 2;
    }
    testing::InitGoogleTest(&argc, argv);
    theBuild.programsDir = CLASSICRYPT_DEFAULT_PROGRAMS;
    Options options;
    const auto bad = [&](const std::string &what) {
        std::cerr << what << "\n" << usage(argv[0]);
        return 2;
    };
    if (const std::string fault = classicrypt_test::faultOfAllowedSkips(); !fault.empty()) {
        return bad(fault);
    }
    for (int i = 1; i < argc && !options.help; ++i) {
        if (const std::string fault = readArgument(argv[i], options); !fault.empty()) {
            return bad(fault);
        }
    }
    if (options.help) {
        std::cout << usage(argv[0]);
        return 0;
    }
    if (!options.chosenCases.empty() && options.record.empty()) {
        return bad("--cases chooses the cases that --record records; it needs --record");
    }
    try {
        if (!options.record.empty()) {
            return classicrypt_test::record(options.record, options.table, options.chosenCases,
                                            std::cout);
        }
        registerCases(options.table);
        if (options.outputs) {
            printOutputs();
            return 0;
        }
        // The comparison takes the hostile inputs, which grow from the table.
        if (!options.compared.empty() || !options.comparedProgram.empty()) {
            const int status = compareAsAsked(options);
            return status >= 0
                       ? status
                       : bad("--compare needs two folders or more, DIR_A,DIR_B,..., --program one "
                             "of the build's programs (" +
                             std::string(CLASSICRYPT_PROGRAMS) +
                             "), and --part, if given, I/N with I below N");
        }
    } catch (const std::exception &error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
    return runTests();
}
