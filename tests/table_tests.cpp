// The table parser must refuse a table that would not test what it says:
// each fixture below is a small table with one fault, and the error must name
// the file, the line and the fault.

#include "runner.h"
#include "table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace classicrypt_test {
namespace {

struct BadTable {
    const char *fault;
    const char *text;
    // What the message must contain after "file:line: "; "{the kinds that
    // see it}" stands for the kinds of the table that see what is left
    // unread, as "a, b or c".
    const char *error;
    int line;
};

// The programs the fixtures may name, whatever the build's are.
const std::vector<std::string> &fixturePrograms() {
    static const std::vector<std::string> programs = {"randtest", "keyshift", "dotdash", "countup"};
    return programs;
}

const BadTable badTables[] = {
    {"unknown_program", "case a\nprogram countdwn\nstatus 127\n",
     "unknown program 'countdwn'; the build's programs are randtest, keyshift, dotdash, countup",
     2},
    {"repeated_stdout", "case a\nprogram countup\nstdout \"x\"\nstdout \"1\\n\"\n",
     "'stdout' is given twice in case 'a' (first at line 3)", 4},
    {"repeated_program", "case a\nprogram countup\nprogram dotdash\n", "'program' is given twice",
     3},
    {"repeated_input", "case a\nprogram dotdash\ninput \"x\"\ninput \"y\"\n",
     "'input' is given twice", 4},
    {"repeated_status", "case a\nprogram countup\nstatus 0\nstatus 1\n", "'status' is given twice",
     4},
    {"repeated_stderr", "case a\nprogram countup\nstderr \"a\"\nstderr \"b\"\n",
     "'stderr' is given twice", 4},
    {"repeated_streams", "case a\nprogram countup\nstreams stdin-open\nstreams stdout-full\n",
     "'streams' is given twice", 4},
    {"duplicate_case", "case a\nprogram countup\n\ncase a\nprogram dotdash\n",
     "case 'a' is already defined at line 1", 4},
    {"duplicate_define", "define X \"1\"\ndefine X \"2\"\n", "'X' is already defined at line 1", 2},
    {"negative_repeat", "case a\nprogram countup\nstdout \"x\" * -3\n",
     "'*' needs a count of 0 or more", 3},
    {"repeat_without_count", "case a\nprogram countup\nstdout \"x\" * \n",
     "'*' needs a count of 0 or more", 3},
    {"bad_streams", "case a\nprogram countup\nstreams stdout-ful\n",
     "unknown streams value 'stdout-ful'", 3},
    {"status_not_a_number", "case a\nprogram countup\nstatus x\n",
     "status needs a whole number from 0 to 255, not 'x'", 3},
    {"status_with_junk", "case a\nprogram countup\nstatus 1x\n", "status needs a whole number", 3},
    {"status_out_of_range", "case a\nprogram countup\nstatus 256\n", "status needs a whole number",
     3},
    {"input_then_answers", "case a\nprogram dotdash\ninput \"x\\n\"\nstdout \"E\" {\"x\\n\"}\n",
     "has both an input and answers in its stdout", 1},
    {"answers_then_input", "case a\nprogram dotdash\nstdout \"E\" {\"x\\n\"}\ninput \"x\\n\"\n",
     "has both an input and answers in its stdout", 1},
    {"no_program", "case a\nstdout \"\"\n\ncase b\nprogram countup\n", "case 'a' names no program",
     1},
    {"later_without_fails_once", "case a\nprogram dotdash\ninput \"x\"\nlater \"y\"\n",
     "'later' needs streams stdout-fails-once", 1},
    {"fails_once_without_input", "case a\nprogram dotdash\nstreams stdout-fails-once\n",
     "stdout-fails-once needs an input", 1},
    {"unknown_name", "case a\nprogram countup\nstdout NOPE\n", "unknown name in value: NOPE", 3},
    {"unterminated_string", "case a\nprogram countup\nstdout \"x\n", "unterminated string", 3},
    // Steps of their own are gone: what is typed is marked in stdout.
    {"expect_step", "case a\nprogram countup\nexpect \"x\"\n",
     "unknown entry 'expect': what is typed is marked in stdout", 3},
    {"answer_in_input", "case a\nprogram dotdash\ninput \"x\" {\"y\"}\n",
     "an answer in braces belongs in a case's stdout", 3},
    {"answer_in_define", "define A \"x\" {\"y\"}\n",
     "an answer in braces belongs in a case's stdout", 1},
    {"empty_answer", "case a\nprogram dotdash\nstdout \"E\" {\"\" * 3}\n",
     "an answer in braces needs a byte or more to type", 3},
    {"repeated_answer", "case a\nprogram dotdash\nstdout \"E\" {\"x\"} * 2\n",
     "an answer in braces is typed once", 3},
    {"unfinished_answer", "case a\nprogram dotdash\nstdout \"E\" {\"x\" # }\n",
     "unfinished answer: '{' without its '}'", 3},
    {"answer_in_an_answer", "case a\nprogram dotdash\nstdout \"E\" {\"x\" {\"y\"}}\n",
     "an answer in braces holds no other", 3},
    {"closing_brace_alone", "case a\nprogram dotdash\nstdout \"E\" }\n", "'}' without its '{'", 3},
    {"unknown_entry", "case a\nprogram countup\nstdot \"x\"\n", "unknown entry 'stdot'", 3},
    {"unknown_escape", "case a\nprogram countup\nstdout \"\\q\"\n", "unknown escape \\q", 3},
    {"bad_hex_escape", "case a\nprogram countup\nstdout \"\\x4g\"\n", "\\x needs two hex digits",
     3},
    {"short_hex_escape", "case a\nprogram countup\nstdout \"\\x4\"\n", "\\x needs two hex digits",
     3},
    {"continuation_first", "# a comment\n  \"x\"\ncase a\nprogram countup\n",
     "continuation line without an entry", 2},
    {"leading_repeat", "case a\nprogram countup\nstdout * 2\n",
     "'*' must follow a string or a name", 3},
    {"define_without_name", "define  \"x\"\n", "'define' needs a name", 1},
    {"key_before_case", "program countup\ncase a\n", "'program' before the first case", 1},
    {"case_name_with_blank", "case a b\nprogram countup\n", "a case needs a name of one word", 1},
    {"fails_once_with_answers",
     "case a\nprogram dotdash\nstreams stdout-fails-once\nstdout \"E\" {\"x\\n\"}\n",
     "stdout-fails-once needs an input, and no answers in its stdout", 1},
    {"two_stream_kinds", "case a\nprogram countup\nstreams stdout-full stdin-closed\n",
     "streams takes one kind, not 'stdout-full' and 'stdin-closed'", 3},
    {"streams_without_a_word", "case a\nprogram countup\nstreams\n",
     "'streams' needs a kind or stdin-open", 3},
    // The key that pinned only how a message began is gone: every message is
    // pinned whole, with the system's words named.
    {"stderr_begins", "case a\nprogram countup\nstderr-begins \"a\"\n",
     "unknown entry 'stderr-begins'", 3},
    {"redefined_system_words", "define EISDIR_TEXT \"x\"\n",
     "'EISDIR_TEXT' is a name of the system's words, or of the table", 1},
    {"hangs_up_with_an_input",
     "case a\nprogram dotdash\nstreams terminal-hangs-up\ninput \"x\\n\"\n",
     "terminal-hangs-up takes answers marked in its stdout, or nothing typed; no input", 1},
    {"unread_through_pipes", "case a\nprogram dotdash\ninput \"x\\n\"\nunread \"y\"\n",
     "case 'a': 'unread' needs streams {the kinds that see it}", 1},
    {"unread_at_a_terminal_that_hangs_up",
     "case a\nprogram dotdash\nstreams terminal-hangs-up\nstdout \"E\"\nunread \"\"\n",
     "case 'a': 'unread' needs streams {the kinds that see it}", 1},
    {"file_with_steps", "case a\nprogram dotdash\nstreams stdin-file\nstdout \"E\" {\"x\\n\"}\n",
     "stdin-file takes an input, no answers in its stdout and no stdin-open", 1},
    {"file_left_open", "case a\nprogram dotdash\nstreams stdin-open stdin-file\ninput \"x\"\n",
     "stdin-file takes an input, no answers in its stdout and no stdin-open", 1},
    {"signal_and_status", "case a\nprogram countup\nsignal SIGPIPE\nstatus 1\n",
     "a program that ends by a signal has no status", 1},
    {"unknown_signal", "case a\nprogram countup\nsignal SIGPIP\n",
     "signal needs the name of one of SIGHUP SIGPIPE SIGXFSZ, not 'SIGPIP'", 3},
    {"repeated_unread", "case a\nprogram dotdash\nstreams stdin-file\nunread \"a\"\nunread \"b\"\n",
     "'unread' is given twice", 5},
    {"unused_define", "define A \"a\"\ndefine B \"b\"\ncase a\nprogram countup\nstdout A\n",
     "'B' is defined, but no case uses it", 2},
    // A use by a define that no case uses is no use.
    {"define_used_by_an_unused_define", "define A \"a\"\ndefine B A\ncase a\nprogram countup\n",
     "'A' is defined, but no case uses it", 1},
    {"hangs_up_writing_with_input",
     "case a\nprogram dotdash\nstreams terminal-hangs-up-writing\ninput \"x\"\n",
     "terminal-hangs-up-writing takes no input and no steps", 1},
};

void PrintTo(const BadTable &table, std::ostream *os) {
    *os << table.fault;
}

std::string writeTable(const std::string &name, const std::string &text) {
    // One name a process, so that runs side by side do not share a file.
    std::string path =
        testing::TempDir() + "classicrypt_" + std::to_string(::getpid()) + "_" + name + ".txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// error with the names of the kinds that see what is left unread in place
// of "{the kinds that see it}".
std::string withKindsThatSeeUnread(std::string error) {
    std::vector<std::string> names;
    for (const StreamKind &kind : streamKinds()) {
        if (kind.seesUnread) {
            names.emplace_back(kind.name);
        }
    }
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        listed += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    const std::string marker = "{the kinds that see it}";
    const std::size_t at = error.find(marker);
    return at == std::string::npos ? error : error.replace(at, marker.size(), listed);
}

class TableRejects : public testing::TestWithParam<BadTable> {};

TEST_P(TableRejects, NamingFileLineAndFault) {
    const BadTable &bad = GetParam();
    const std::string path = writeTable(bad.fault, bad.text);
    std::string message;
    try {
        Names names = systemWordNames(false);
        loadTable(path, fixturePrograms(), &names);
    } catch (const std::runtime_error &error) {
        message = error.what();
    }
    std::remove(path.c_str());
    ASSERT_FALSE(message.empty()) << "the table was accepted";
    const std::string where = path + ":" + std::to_string(bad.line) + ": ";
    EXPECT_EQ(message.rfind(where, 0), 0U) << message;
    EXPECT_NE(message.find(withKindsThatSeeUnread(bad.error)), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Faults, TableRejects, testing::ValuesIn(badTables),
                         [](const testing::TestParamInfo<BadTable> &param) {
                             return std::string(param.param.fault);
                         });

// A well-formed table: names (one used through another), repeats (zero times too), continuation
// lines, blank lines (one before the first entry, as the table has), comments in values, escapes
// and every key end up where they belong, with LF line ends and with the CRLF of a Windows
// checkout.
class Table : public testing::TestWithParam<const char *> {};

TEST_P(Table, ReadsEveryKey) {
    const std::string lfText = "# a comment\n"
                               "\n"
                               "define A \"a\"\n"
                               "define AB A \"b\"\n"
                               "case first\n"
                               "program dotdash\n"
                               "input AB * 2 \"\\x41\\0\" * 0 # not typed\n"
                               "    \"\\t\\r\\n\\\\\\\"\"\n"
                               "stdout \"out\"\n"
                               "status 1\n"
                               "stderr \"dotdash: \" EISDIR_TEXT \"\\n\"\n"
                               "\n"
                               "case second\n"
                               "program randtest\n"
                               "streams stdout-fails-once\n"
                               "input \"y\"\n"
                               "later \"es\"\n"
                               "stderr \"randtest: x\\n\"\n"
                               "\n"
                               "case third\n"
                               "program keyshift\n"
                               "streams stdin-open stdout-full\n"
                               "stdout \"P\" {\"x\" \"y\" # typed\n"
                               "    \"z\"} \"Q\" {\"w\"}\n"
                               "\n"
                               "case fourth\n"
                               "program dotdash\n"
                               "streams stdin-file\n"
                               "input \"a\\nb\\n\"\n"
                               "unread \"b\\n\"\n"
                               "\n"
                               "case fifth\n"
                               "program countup\n"
                               "streams stdout-reader-gone\n"
                               "signal SIGPIPE\n";
    std::string text;
    for (const char c : lfText) {
        text += c == '\n' ? std::string(GetParam()) : std::string(1, c);
    }
    const std::string path = writeTable("good", text);
    Names names = systemWordNames(false);
    const std::vector<DialogueCase> cases = loadTable(path, fixturePrograms(), &names);
    std::remove(path.c_str());
    EXPECT_EQ(names["AB"], "ab") << "the table's own names are handed back";
    ASSERT_EQ(cases.size(), 5U);
    EXPECT_EQ(cases[0].name, "first");
    EXPECT_EQ(cases[0].file, path);
    EXPECT_EQ(cases[0].line, 5);
    EXPECT_EQ(cases[0].program, "dotdash");
    EXPECT_EQ(cases[0].request.input, "abab\t\r\n\\\"");
    EXPECT_EQ(cases[0].expected.out, "out");
    EXPECT_EQ(cases[0].expected.status, 1);
    EXPECT_EQ(cases[0].expected.err, std::string("dotdash: ") + std::strerror(EISDIR) + "\n");
    EXPECT_STREQ(cases[0].request.streams->name, "pipes");
    EXPECT_STREQ(cases[1].request.streams->name, "stdout-fails-once");
    EXPECT_EQ(cases[1].request.input, "y");
    EXPECT_EQ(cases[1].request.laterInput, "es");
    EXPECT_EQ(cases[1].expected.err, "randtest: x\n");
    EXPECT_EQ(cases[1].expected.status, 0);
    EXPECT_FALSE(cases[1].request.keepStdinOpen);
    EXPECT_TRUE(cases[2].request.keepStdinOpen);
    EXPECT_STREQ(cases[2].request.streams->name, "stdout-full");
    EXPECT_EQ(cases[2].expected.err, "");
    EXPECT_EQ(cases[2].expected.out, "PQ") << "what is typed is no part of stdout";
    ASSERT_EQ(cases[2].request.steps.size(), 2U);
    EXPECT_EQ(cases[2].request.steps[0].expect, "P");
    EXPECT_EQ(cases[2].request.steps[0].send, "xyz");
    EXPECT_EQ(cases[2].request.steps[1].expect, "Q") << "what came since the answer before";
    EXPECT_EQ(cases[2].request.steps[1].send, "w");
    EXPECT_EQ(cases[2].expected.unread, "") << "nothing is left unread unless a case says";
    EXPECT_STREQ(cases[3].request.streams->name, "stdin-file");
    EXPECT_EQ(cases[3].request.input, "a\nb\n");
    EXPECT_EQ(cases[3].expected.unread, "b\n");
    EXPECT_EQ(cases[3].expected.signal, 0);
    EXPECT_STREQ(cases[4].request.streams->name, "stdout-reader-gone");
    EXPECT_EQ(cases[4].expected.signal, SIGPIPE);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, Table, testing::Values("\n", "\r\n"),
                         [](const testing::TestParamInfo<const char *> &param) {
                             return std::string(param.param[0] == '\r' ? "CRLF" : "LF");
                         });

// What --record makes of a table file: the file's text after recording the
// cases that match `cases`, and what the recorder said.
struct Recorded {
    int status = -1;
    std::string text;
    std::string said;
};

std::string readFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Descriptors enough for any run, above those open already:
// Runner.SaysWhichSetUpRanOutOfDescriptors finds a run within them.
constexpr int enoughDescriptors = 32;

// Empty, or a note, for a test's failures to show, that the descriptors may
// have run out (ulimit -n).
std::string fewDescriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return "";
    }
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowest >= 0) {
        ::close(lowest);
    }
    const rlim_t taken = lowest >= 0 ? static_cast<rlim_t>(lowest) : limit.rlim_cur;
    if (limit.rlim_cur >= taken + enoughDescriptors) {
        return "";
    }
    return "at most " + std::to_string(limit.rlim_cur) + " descriptors may be open (ulimit -n), " +
           std::to_string(taken) +
           " of them taken: what fails here may be for want of descriptors, in the runner or in "
           "a stand-in's shell (dash, as /bin/sh, needs descriptor 10, and without it ends with "
           "status 2 and \"Invalid argument\")";
}

// Whether the runner sees where a stand-in waits. A stand-in is a script of
// the system's sh, and /proc/PID/syscall numbers a process's calls as its own
// ABI does: a runner of another word size (a 32-bit build on a 64-bit
// system) cannot read them, though it sees its own 32-bit programs wait.
Lack withoutStandInWaits() {
    Lack lack = withoutSyscallView();
    if (!lack.reason.empty()) {
        return lack;
    }
    std::ifstream sh("/bin/sh", std::ios::binary);
    char header[5] = {};
    sh.read(header, sizeof header);
    const char ownClass = sizeof(void *) == 8 ? 2 : 1; // ELFCLASS64, ELFCLASS32
    if (!sh ||
        std::memcmp(header,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        header[4] != ownClass) {
        lack.reason = "the stand-ins run under /bin/sh, whose calls /proc/PID/syscall numbers "
                      "as its own word size does, not as this runner's: the runner cannot see "
                      "where a stand-in waits";
    }
    return lack;
}

// Stand-ins for the programs, each a shell script of a test's own, so that
// the recorder's tests hold whatever the real programs print. With few
// descriptors allowed, every failure of the test says so.
class StandIns {
  public:
    explicit StandIns(const std::string &name)
        : dir_(testing::TempDir() + "classicrypt_" + std::to_string(::getpid()) + "_" + name) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
        const std::string few = fewDescriptors();
        if (!few.empty()) {
            note_.emplace(__FILE__, __LINE__, few);
        }
    }
    StandIns(const StandIns &) = delete;
    StandIns &operator=(const StandIns &) = delete;
    ~StandIns() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // program, as a script of this body.
    void write(const std::string &program, const std::string &body) const {
        const std::string path = dir_ + "/" + program;
        std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    [[nodiscard]] const std::string &dir() const {
        return dir_;
    }

  private:
    std::string dir_;
    std::optional<testing::ScopedTrace> note_;
};

Recorded recordInPlace(const StandIns &standIns, const std::string &name, const std::string &text,
                       const std::string &cases = "", const std::string &table = "") {
    const std::string path = writeTable(name, text);
    Recorded recorded;
    std::ostringstream said;
    try {
        recorded.status = record(path, table.empty() ? path : table, cases, said, standIns.dir());
    } catch (...) {
        std::remove(path.c_str());
        throw;
    }
    recorded.said = said.str();
    recorded.text = readFile(path);
    std::remove(path.c_str());
    return recorded;
}

// A greeter: asks for a name, reads a line, greets it; its greeting is given.
std::string greeter(const std::string &greeting, const std::string &ask = "Name? ") {
    return "printf '" + ask + "'\nIFS= read -r name\nprintf '\\n\\n" + greeting +
           ", %s!\\n\\n' \"$name\"\n";
}

// Two cases of the greeter, one with a define that uses another.
const char greeterTable[] = "define ASK \"Name? \"\n"
                            "define HELLO \"\\n\\nHello, \"\n"
                            "define GAP \"\\n\\n\"\n"
                            "define ASK_HELLO ASK HELLO\n"
                            "\n"
                            "case dotdash_ann\n"
                            "program dotdash\n"
                            "input \"Ann\\n\"\n"
                            "stdout ASK HELLO \"Ann!\" GAP\n"
                            "\n"
                            "case dotdash_bob\n"
                            "program dotdash\n"
                            "input \"Bob\\n\"\n"
                            "stdout ASK_HELLO \"Bob!\" GAP\n";

// A text that every case uses through one define is recorded as that
// define, in place: its uses stay, through another define too, and the
// name of other bytes ("\n\n", GAP) is not written for a part of it.
TEST(Record, WritesAChangedTextAsItsDefine) {
    const StandIns standIns("record_define");
    standIns.write("dotdash", greeter("Hi"));
    const Recorded recorded = recordInPlace(standIns, "record_define", greeterTable);
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    std::string expected = greeterTable;
    expected.replace(expected.find("Hello, "), 7, "Hi, ");
    EXPECT_EQ(recorded.text, expected);
    EXPECT_NE(recorded.said.find(":2: define HELLO recorded"), std::string::npos) << recorded.said;
    EXPECT_EQ(recorded.said.find("define ASK_HELLO"), std::string::npos)
        << "its line stays: " << recorded.said;
}

// A new case recorded with the change is written with the defines' new
// values (ASK_HELLO's changed through HELLO).
TEST(Record, WritesANewCaseWithAChangedDefine) {
    const StandIns standIns("record_new_define");
    standIns.write("dotdash", greeter("Hi"));
    const std::string text =
        std::string(greeterTable) + "\ncase dotdash_cy\nprogram dotdash\ninput \"Cy\\n\"\n";
    const Recorded recorded = recordInPlace(standIns, "record_new_define", text);
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    std::string expected = text + "stdout ASK_HELLO \"Cy!\" GAP\n";
    expected.replace(expected.find("Hello, "), 7, "Hi, ");
    EXPECT_EQ(recorded.text, expected);
}

// A define that still holds for a case not recorded keeps its value; the
// use that changed is written out, in its place, as a string of its bytes
// (not as GAP and a string).
TEST(Record, WritesOutAUseOfADefineThatHoldsElsewhere) {
    const StandIns standIns("record_use");
    standIns.write("dotdash", greeter("Hi"));
    const Recorded ann = recordInPlace(standIns, "record_use", greeterTable, "_ann$");
    EXPECT_EQ(ann.status, 0) << ann.said;
    std::string expected = greeterTable;
    expected.replace(expected.find("stdout ASK HELLO"), 16, R"(stdout ASK "\n\nHi, ")");
    EXPECT_EQ(ann.text, expected);
    // Bob's case alone: ASK_HELLO, which only it uses, is written anew, and
    // in it the use of HELLO, which Ann's case still holds to.
    const Recorded bob = recordInPlace(standIns, "record_use", greeterTable, "_bob$");
    EXPECT_EQ(bob.status, 0) << bob.said;
    expected = greeterTable;
    expected.replace(expected.find("ASK_HELLO ASK HELLO"), 19, R"(ASK_HELLO ASK "\n\nHi, ")");
    EXPECT_EQ(bob.text, expected);
}

// A text that a prompt and another case's expectation share, through one
// define, changed: the answer is typed where the program waits for it, not
// where the old text would show, so the define follows, and the answer stays
// where it was. Recorded alone, the case writes the text as a string of its
// own: the define holds for the case not recorded.
TEST(Record, WritesAChangedPromptAsItsDefineAndKeepsTheAnswer) {
    // Where the runner cannot see the stand-in wait, it cannot type an
    // answer where the program waits.
    const Lack unseen = withoutStandInWaits();
    SKIP_IF((Skip{unseen.need, unseen.reason}));
    const StandIns standIns("record_step_define");
    standIns.write("dotdash", greeter("Hello", "Who? "));
    const std::string text = "define ASK \"Name? \"\n"
                             "case dotdash_ann\n"
                             "program dotdash\n"
                             "input \"Ann\\n\"\n"
                             "stdout ASK \"\\n\\nHello, Ann!\\n\\n\"\n"
                             "case dotdash_bob\n"
                             "program dotdash\n"
                             "stdout ASK {\"Bob\\n\"} \"\\n\\nHello, Bob!\\n\\n\"\n";
    const Recorded recorded = recordInPlace(standIns, "record_step_define", text);
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    std::string expected = text;
    expected.replace(expected.find("Name? "), 6, "Who? ");
    EXPECT_EQ(recorded.text, expected);
    EXPECT_NE(recorded.said.find(":1: define ASK recorded"), std::string::npos) << recorded.said;
    const Recorded bob = recordInPlace(standIns, "record_step_define", text, "_bob$");
    EXPECT_EQ(bob.status, 0) << bob.said;
    expected = text;
    expected.replace(expected.find("stdout ASK {"), 12, "stdout \"Who? \" {");
    EXPECT_EQ(bob.text, expected);
}

// A new case gives only its answers; each is marked where the program waited
// for it, with the text it wrote before.
TEST(Record, MarksEachAnswerWhereTheProgramWaitedForIt) {
    const Lack unseen = withoutStandInWaits();
    SKIP_IF((Skip{unseen.need, unseen.reason}));
    const StandIns standIns("record_marks");
    standIns.write("keyshift", "for n in 1 2; do\n" + greeter("Hi") + "done\n");
    const std::string text = "define ASK \"Name? \"\ncase keyshift_two\nprogram keyshift\nstdout "
                             "{\"Ann\\n\"} {\"Bob\\n\"}\n";
    const Recorded recorded = recordInPlace(standIns, "record_marks", text);
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    EXPECT_EQ(recorded.text, "define ASK \"Name? \"\ncase keyshift_two\nprogram keyshift\n"
                             "stdout ASK {\"Ann\\n\"}\n"
                             "    \"\\n\\nHi, Ann!\\n\\n\" ASK {\"Bob\\n\"}\n"
                             "    \"\\n\\nHi, Bob!\\n\\n\"\n");
}

// A format filled in for each of several strings changed: each string
// takes its own new text, as the new text repeats the format, in a define
// of strings only (which its uses follow), in a define that holds another
// changed too, and among the names and answers of a transcript; nothing
// else of the file changes.
TEST(Record, RewritesEachStringOfAFormatThatChanged) {
    const Lack unseen = withoutStandInWaits();
    SKIP_IF((Skip{unseen.need, unseen.reason}));
    const StandIns standIns("record_format");
    standIns.write("keyshift", "for n in 0 1; do printf 'bit %s of 31: ' $n; IFS= read -r v; done\n"
                               "n=2; while [ $n -lt 31 ]; do printf 'bit %s of 31: ' $n; "
                               "n=$((n + 1)); done\nIFS= read -r v\nprintf 'done\\n'\n");
    std::string later = "define LATER";
    for (int n = 2; n < 31; ++n) {
        later += " \"cipher[" + std::to_string(n) + "] = \"" + (n % 6 == 1 ? "\n   " : "");
    }
    const std::string text = later + "\n"
                                     "define ALL \"cipher[0] = \" \"cipher[1] = \" LATER\n"
                                     "define DONE \"done\\n\"\n"
                                     "case keyshift_all\nprogram keyshift\ninput \"0\\n1\\n0\\n\"\n"
                                     "stdout ALL DONE\n"
                                     "case keyshift_later\nprogram keyshift\n"
                                     "stdout \"cipher[0] = \" {\"1\\n\"}\n"
                                     "    \"cipher[1] = \" {\"0\\n\"}\n"
                                     "    LATER {\"1\\n\"}\n"
                                     "    DONE\n";
    const Recorded recorded = recordInPlace(standIns, "record_format", text);
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    std::string expected = text;
    for (int n = 0; n < 31; ++n) {
        const std::string old = "cipher[" + std::to_string(n) + "] = ";
        for (std::size_t at = 0; (at = expected.find(old, at)) != std::string::npos;) {
            expected.replace(at, old.size(), "bit " + std::to_string(n) + " of 31: ");
        }
    }
    EXPECT_EQ(recorded.text, expected) << recorded.said;
}

// In place: of a value that changed, only the items whose bytes changed are
// written anew; the rest of the file, comments and line breaks, stays to the
// byte.
TEST(Record, RewritesOnlyWhatChanged) {
    const StandIns standIns("record_in_place");
    standIns.write("dotdash", "exec cat\n");
    const std::string text = "# three lines, the second wrong\n"
                             "case dotdash_lines\n"
                             "program dotdash\n"
                             "input \"one\\ntwo\\nthree\\n\"\n"
                             "stdout \"one\\n\"   # first\n"
                             "    \"tow\\n\"       # second, wrong\n"
                             "    \"three\\n\"     # third\n"
                             "status 1\n"
                             "\n"
                             "case dotdash_repeat\n"
                             "program dotdash\n"
                             "input \"*   -   \"\n"
                             "stdout \"-   \" * 2\n";
    const Recorded recorded = recordInPlace(standIns, "record_in_place", text);
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    std::string expected = text;
    expected.replace(expected.find(R"("tow\n")"), 7, R"("two\n")");
    expected.erase(expected.find("status 1\n"), 9);
    expected.replace(expected.find("\"-   \" * 2"), 10, "\"*   -   \"");
    EXPECT_EQ(recorded.text, expected);
    EXPECT_NE(recorded.said.find("case dotdash_lines: stdout, status recorded"), std::string::npos)
        << recorded.said;
}

// A case without expectations gets them, with the names its program's cases
// use or that no case uses yet; not with another program's.
TEST(Record, WritesANewCaseWithTheNames) {
    const StandIns standIns("record_new");
    standIns.write("dotdash", greeter("Hello"));
    standIns.write("countup", "printf '1\\n2\\n3\\n4\\n5\\n'\n");
    const std::string text = "define ASK \"Name? \"\n"
                             "define HELLO \"\\n\\nHello, \"\n"
                             "define GAP \"\\n\\n\"\n"
                             "define WORLD \"World\"\n"
                             "define ONE_TWO \"1\\n2\\n\"\n"
                             "define FOUR_FIVE \"4\\n5\\n\"\n"
                             "case countup_world\n"
                             "program countup\n"
                             "input WORLD\n"
                             "stdout ONE_TWO \"3\\n4\\n5\\n\"\n"
                             "case dotdash_ann\n"
                             "program dotdash\n"
                             "input \"Ann\\n\"\n"
                             "stdout ASK HELLO \"Ann!\" GAP\n"
                             "case countup_new\n"
                             "program countup\n"
                             "case dotdash_new\n"
                             "program dotdash\n"
                             "input \"World\\n\"\n";
    const Recorded recorded = recordInPlace(standIns, "record_new", text, "_new$");
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    EXPECT_EQ(recorded.text, text.substr(0, text.find("case dotdash_new")) +
                                 "stdout ONE_TWO \"3\\n\" FOUR_FIVE\n"
                                 "case dotdash_new\n"
                                 "program dotdash\n"
                                 "input \"World\\n\"\n"
                                 "stdout ASK HELLO \"World!\" GAP\n");
    EXPECT_NE(recorded.said.find("2 cases: 2 recorded anew"), std::string::npos) << recorded.said;
}

// What is written must read as a table: a define that no case uses once
// the cases are recorded is refused, at its line, and the file stays.
TEST(Record, RefusesToLeaveADefineUnused) {
    const StandIns standIns("record_unused");
    standIns.write("countup", "printf '1\\n'\n");
    const std::string text = "define SPARE \"2\\n\"\ncase countup_a\nprogram countup\n";
    const std::string path = writeTable("record_unused", text);
    std::ostringstream said;
    std::string message;
    try {
        record(path, path, "", said, standIns.dir());
    } catch (const std::runtime_error &error) {
        message = error.what();
    }
    const std::string after = readFile(path);
    std::remove(path.c_str());
    EXPECT_NE(message.find(":1: 'SPARE' is defined, but no case uses it"), std::string::npos)
        << message << "\nthe recorder said:\n"
        << said.str();
    EXPECT_EQ(after, text);
}

// The table itself can be recorded: its names are its own, not a clash.
TEST(Record, RecordsTheTableItself) {
    const StandIns standIns("record_itself");
    standIns.write("dotdash", greeter("Hello"));
    const Recorded recorded = recordInPlace(standIns, "record_itself", greeterTable);
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    EXPECT_EQ(recorded.text, greeterTable);
    EXPECT_NE(recorded.said.find("2 cases: 0 recorded anew, 2 unchanged"), std::string::npos)
        << recorded.said;
}

// The system's words are written by their names, and a draft of its own may
// use the names of the table the suite runs.
TEST(Record, WritesStderrWithTheNamesOfTheSystemsWords) {
    const StandIns standIns("record_draft");
    standIns.write("dotdash", std::string("printf 'Hello, all\\n'\n"
                                          "printf 'dotdash: read error: %s\\n' '") +
                                  std::strerror(EISDIR) + "' >&2\nexit 1\n");
    const std::string table = writeTable("record_table", "define GREETING \"Hello\"\n");
    const Recorded recorded =
        recordInPlace(standIns, "record_draft", "case d\nprogram dotdash\n", "", table);
    std::remove(table.c_str());
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    EXPECT_EQ(recorded.text, "case d\nprogram dotdash\n"
                             "stdout GREETING \", all\\n\"\n"
                             "status 1\nstderr \"dotdash: read error: \" EISDIR_TEXT \"\\n\"\n");
}

// A signal takes the place of a status, and what is left unread is written
// where the kind sees it.
TEST(Record, WritesASignalAndWhatIsLeftUnread) {
    SKIP_IF(whySkipped(*findStreamKind("stdout-reader-gone")));
    SKIP_IF(whySkipped(*findStreamKind("stdin-file")));
    const StandIns standIns("record_signal");
    standIns.write("countup", "printf '1\\n'\n");
    standIns.write("dotdash", greeter("Hello"));
    const std::string text = "case countup_gone\nprogram countup\nstreams stdout-reader-gone\n"
                             "status 1\n"
                             "case dotdash_file\nprogram dotdash\nstreams stdin-file\n"
                             "input \"T\\nnext\\n\"\nstdout \"\"\n";
    const Recorded recorded = recordInPlace(standIns, "record_signal", text);
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    EXPECT_EQ(recorded.text, "case countup_gone\nprogram countup\nstreams stdout-reader-gone\n"
                             "signal SIGPIPE\n"
                             "case dotdash_file\nprogram dotdash\nstreams stdin-file\n"
                             "input \"T\\nnext\\n\"\n"
                             "stdout \"Name? \\n\\nHello, T!\\n\\n\"\n"
                             "unread \"next\\n\"\n")
        << recorded.said;
}

// A case of a kind that faults each write is written from all its runs: the
// whole dialogue, each answer marked where the first write that finds it
// used starts, and the ending and what is left of the runs with a fault; one
// whose runs do not all agree with what its one entry would say is left as
// it was. The keyshift stand-in reads a byte of its first answer before each
// write, so that what its first write leaves is no answer's end.
TEST(Record, WritesACaseThatFaultsEachWriteFromAllItsRuns) {
    SKIP_IF(whySkipped(*findStreamKind("stdin-file-size-limit")));
    const StandIns standIns("record_each_write");
    standIns.write("dotdash", greeter("Hello"));
    standIns.write("keyshift",
                   "head -c 1 >/dev/null\nprintf A\nhead -c 1 >/dev/null\nprintf 'B\\n'\n");
    const std::string dotdash =
        "case dotdash_each\nprogram dotdash\nstreams stdin-file-size-limit\n"
        "stdout {\"T\\nnext\\n\"}\n";
    const std::string keyshift = "case keyshift_each\nprogram keyshift\n"
                                 "streams stdin-file-size-limit\n"
                                 "stdout {\"T\\n\"} {\"more\\n\"}\n";
    const Recorded recorded = recordInPlace(standIns, "record_each_write", dotdash + keyshift);
    EXPECT_EQ(recorded.status, 1) << recorded.said;
    EXPECT_EQ(recorded.text, "case dotdash_each\nprogram dotdash\nstreams stdin-file-size-limit\n"
                             "stdout \"Name? \" {\"T\\nnext\\n\"}\n"
                             "    \"\\n\\nHello, T!\\n\\n\"\n"
                             "signal SIGXFSZ\n"
                             "unread \"next\\n\"\n" +
                                 keyshift)
        << recorded.said;
    EXPECT_NE(recorded.said.find("case keyshift_each: not recorded, left as it was: with the fault "
                                 "at write 1: unread \"\\nmore\\n\" is what no answer leaves"),
              std::string::npos)
        << recorded.said;
}

// A faulted run that ends otherwise than the entry says of every faulted run
// (here the last's) is not recorded either: the stand-in is killed at its
// first write, and leaves by a trap of its own at its second.
TEST(Record, RefusesACaseWhoseFaultedRunsDisagree) {
    SKIP_IF(whySkipped(*findStreamKind("stdin-file-size-limit")));
    const StandIns standIns("record_disagree");
    standIns.write("countup", "printf A\ntrap 'exit 4' XFSZ\nprintf 'B\\n'\n");
    const std::string countup = "case countup_disagree\nprogram countup\nstreams "
                                "stdin-file-size-limit\nstdout {\"x\\n\"}\n";
    const Recorded recorded = recordInPlace(standIns, "record_disagree", countup);
    EXPECT_EQ(recorded.status, 1) << recorded.said;
    EXPECT_EQ(recorded.text, countup) << recorded.said;
    EXPECT_NE(recorded.said.find("case countup_disagree: not recorded, left as it was: with the "
                                 "fault at write 1: it ended otherwise than at the last faulted "
                                 "write"),
              std::string::npos)
        << recorded.said;
}

// A choice of cases that selects none is an error, not a record of nothing.
TEST(Record, RefusesCasesThatSelectNone) {
    const StandIns standIns("record_none");
    std::string message;
    try {
        recordInPlace(standIns, "record_none", "case countup_a\nprogram countup\n", "^dotdash_");
    } catch (const std::runtime_error &error) {
        message = error.what();
    }
    EXPECT_NE(message.find("--cases=^dotdash_: no case of"), std::string::npos) << message;
}

// A randtest case whose run drew its sequence at random is not recorded: a
// run in another second draws another. The stand-in prints a draw as
// randtest does, after the table's prompts.
TEST(Record, RefusesARandomDraw) {
    const StandIns standIns("record_draw");
    std::string drawn = named("MODE");
    const std::string &prompts = named("PROMPTS_ALL");
    for (std::size_t from = 0, at = 0; (at = prompts.find("] = ", from)) != std::string::npos;
         from = at + 4) {
        drawn += prompts.substr(from, at + 4 - from) + (from % 3 == 0 ? "1\n" : "0\n");
    }
    standIns.write("randtest", "cat <<'END'\n" + drawn + "END\n");
    const std::string text = "case randtest_drawn\nprogram randtest\ninput \"n\\n\"\n";
    const Recorded recorded = recordInPlace(standIns, "record_draw", text, "", table().path);
    EXPECT_EQ(recorded.status, 1) << recorded.said;
    EXPECT_EQ(recorded.text, text);
    EXPECT_NE(recorded.said.find("not recorded, left as it was: randtest drew the sequence "),
              std::string::npos)
        << recorded.said;
}

// CRLF line ends stay CRLF.
TEST(Record, KeepsCrlfLineEnds) {
    const StandIns standIns("record_crlf");
    standIns.write("countup", "printf '1\\n2\\n'\n");
    const Recorded recorded =
        recordInPlace(standIns, "record_crlf", "case countup_a\r\nprogram countup\r\n");
    EXPECT_EQ(recorded.status, 0) << recorded.said;
    EXPECT_EQ(recorded.text, "case countup_a\r\nprogram countup\r\nstdout \"1\\n2\\n\"\r\n");
}

// What fails in the child before the program starts is reported as such,
// not taken for what the program did: here its exec.
TEST(Runner, ReportsWhatFailedInTheChildBeforeTheProgram) {
    ChildRequest request;
    request.argv = {build().programsDir + "/no-such-program"};
    const ChildResult result = runChild(request);
    EXPECT_EQ(result.setupFailed, "starting " + request.argv[0] + ": " + std::strerror(ENOENT));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "") << "the report is not the program's stderr";
}

// With a stride (--fault-every), the kinds that fault each write fault the
// first write, every n-th after it and the last, whether the stride lands on
// it or passes over it, each run as it is when every write is faulted, at
// the same byte; then the run without a fault.
TEST(Runner, FaultsTheFirstEveryNthAndTheLastWrite) {
    if (!build().launcher.empty()) {
        GTEST_SKIP() << "the stride is the runner's own: the program's runs under a launcher "
                        "(some thirty, each a start of the launcher's) add nothing to it";
    }
    const StreamKind &kind = *findStreamKind("stdin-file-size-limit");
    SKIP_IF(whySkipped(kind));
    ChildRequest request = requestFor("keyshift");
    request.streams = &kind;
    request.input = "1\n2\nlemon\nattack at dawn\n";
    std::map<std::size_t, FaultedRun> atEach; // by the write faulted, 0 for none
    runAtEachWrite(request, [&](const FaultedRun &run) {
        atEach.emplace(run.write, run);
        return true;
    });
    const std::size_t writes = atEach.size() - 1;
    ASSERT_GE(writes, 4U) << "too few writes for a stride to pass over any";
    for (const std::size_t every : {std::size_t{2}, std::size_t{3}, writes - 1, writes + 5}) {
        SCOPED_TRACE("every " + std::to_string(every) + " of " + std::to_string(writes) +
                     " writes");
        std::vector<std::size_t> expected;
        for (std::size_t write = 1; write <= writes; write += every) {
            expected.push_back(write);
        }
        if (expected.back() != writes) {
            expected.push_back(writes);
        }
        expected.push_back(0);
        std::vector<std::size_t> faulted;
        runAtEachWrite(
            request,
            [&](const FaultedRun &run) {
                faulted.push_back(run.write);
                const FaultedRun &same = atEach.at(run.write);
                EXPECT_EQ(run.before, same.before) << "write " << run.write;
                EXPECT_EQ(run.result.out, same.result.out) << "write " << run.write;
                return true;
            },
            every);
        EXPECT_EQ(faulted, expected);
    }
}

// Too few descriptors (ulimit -n): wherever the set-up runs out, in the
// runner or in the child, the run says what failed; it is never taken for
// what the program did. The limit is raised step by step from where no
// descriptor is left, so that each of the two places runs out in turn.
TEST(Runner, SaysWhichSetUpRanOutOfDescriptors) {
    if (build().windows || !build().launcher.empty()) {
        GTEST_SKIP() << "a launcher opens descriptors of its own";
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    ChildRequest request = requestFor("countup");
    request.streams = findStreamKind("stdout-full");
    ASSERT_NE(request.streams, nullptr);
    const std::string tooMany = std::strerror(EMFILE);
    bool inRunner = false;
    bool inChild = false;
    bool ran = false;
    // Never above the hard limit, which only a privileged process may raise.
    const rlim_t highest =
        std::min(static_cast<rlim_t>(lowest + enoughDescriptors), saved.rlim_max);
    const std::string belowHard = highest == saved.rlim_max
                                      ? " (" + std::to_string(highest) +
                                            " is the hard limit, ulimit -Hn: the descriptors "
                                            "run out below it)"
                                      : "";
    for (int limit = lowest; static_cast<rlim_t>(limit) <= highest && !ran; ++limit) {
        rlimit lowered = saved;
        lowered.rlim_cur = static_cast<rlim_t>(limit);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        std::string thrown;
        ChildResult result;
        try {
            result = runChild(request);
        } catch (const std::runtime_error &error) {
            // UndefinedBehaviorSanitizer checks the call below with a pipe
            // of its own: the descriptors come back first.
            ::setrlimit(RLIMIT_NOFILE, &saved);
            thrown = error.what();
        }
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        if (!thrown.empty()) {
            EXPECT_NE(thrown.find(tooMany), std::string::npos) << thrown;
            inRunner = true;
        } else if (!result.setupFailed.empty()) {
            EXPECT_EQ(result.setupFailed, "opening /dev/full as stdout: " + tooMany);
            inChild = true;
        } else {
            // The program ran: what it did with so few descriptors is its own
            // affair (a sanitizer's run-time may need some of its own).
            ran = true;
        }
    }
    EXPECT_TRUE(inRunner) << "no limit made the runner's own set-up fail" << belowHard;
    EXPECT_TRUE(inChild) << "no limit made the child's set-up fail" << belowHard;
    EXPECT_TRUE(ran) << "no limit up to " << highest << " let the program run" << belowHard;
}

// Under wine the system's words are whatever the runtime says: each name
// stands for one or more bytes of a line, but never the programs' own words
// for a lost errno, and the rest is matched exactly.
TEST(SystemWords, StandInForAnyWordsOfOneLine) {
    const std::string words = ANY_WORDS;
    const std::string message = "a: read error: " + words + "\n";
    EXPECT_TRUE(matchesWithWords(message, "a: read error: Invalid argument\n"));
    EXPECT_TRUE(matchesWithWords(message, "a: read error: x\n"));
    EXPECT_FALSE(matchesWithWords(message, "a: read error: \n")) << "no words at all";
    EXPECT_FALSE(matchesWithWords(message, "a: read error: x")) << "no line end";
    EXPECT_FALSE(matchesWithWords(message, "a: read error: x\ny\n")) << "a line more";
    EXPECT_FALSE(matchesWithWords(message, "a: write error: x\n"));
    const std::string two = message + "a: write error: " + words + "\n";
    EXPECT_TRUE(matchesWithWords(two, "a: read error: x\na: write error: y\n"));
    EXPECT_FALSE(matchesWithWords(two, "a: read error: x\na: write error: output failed\n"))
        << "the programs' words for a lost errno are no runtime's";
    EXPECT_FALSE(matchesWithWords(message, "a: read error: input failed\n"));
    EXPECT_FALSE(matchesWithWords(two, "a: read error: x\na: write error: y\nz"));
    EXPECT_TRUE(matchesWithWords("plain\n", "plain\n"));
    EXPECT_FALSE(matchesWithWords("plain\n", "plain\n\n"));
}

} // namespace
} // namespace classicrypt_test
