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
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace classicrypt_test {
namespace {

struct BadTable {
    const char *fault;
    const char *text;
    const char *error; // what the message must contain after "file:line: "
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
    {"input_then_steps", "case a\nprogram dotdash\ninput \"x\\n\"\nexpect \"E\"\nsend \"x\\n\"\n",
     "has both an input and expect/send steps", 4},
    {"steps_then_input", "case a\nprogram dotdash\nexpect \"E\"\nsend \"x\\n\"\ninput \"x\\n\"\n",
     "has both an input and expect/send steps", 5},
    {"no_program", "case a\nstdout \"\"\n\ncase b\nprogram countup\n", "case 'a' names no program",
     1},
    {"later_without_fails_once", "case a\nprogram dotdash\ninput \"x\"\nlater \"y\"\n",
     "'later' needs streams stdout-fails-once", 1},
    {"fails_once_without_input", "case a\nprogram dotdash\nstreams stdout-fails-once\n",
     "stdout-fails-once needs an input", 1},
    {"unknown_name", "case a\nprogram countup\nstdout NOPE\n", "unknown name in value: NOPE", 3},
    {"unterminated_string", "case a\nprogram countup\nstdout \"x\n", "unterminated string", 3},
    {"send_before_expect", "case a\nprogram countup\nsend \"x\"\n",
     "'send' without an 'expect' before it", 3},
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
    {"fails_once_with_steps",
     "case a\nprogram dotdash\nstreams stdout-fails-once\nexpect \"E\"\nsend \"x\\n\"\n",
     "stdout-fails-once needs an input, and no steps", 1},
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
    {"hangs_up_without_steps", "case a\nprogram dotdash\nstreams terminal-hangs-up\n",
     "terminal-hangs-up needs expect/send steps, the last an expect without a send", 1},
    {"hangs_up_after_a_send",
     "case a\nprogram dotdash\nstreams terminal-hangs-up\nexpect \"E\"\nsend \"x\\n\"\n",
     "terminal-hangs-up needs expect/send steps, the last an expect without a send", 1},
    {"unread_through_pipes", "case a\nprogram dotdash\ninput \"x\\n\"\nunread \"y\"\n",
     "case 'a': 'unread' needs streams stdin-file or terminal", 1},
    {"unread_at_a_terminal_that_hangs_up",
     "case a\nprogram dotdash\nstreams terminal-hangs-up\nexpect \"E\"\nunread \"\"\n",
     "case 'a': 'unread' needs streams stdin-file or terminal", 1},
    {"file_with_steps",
     "case a\nprogram dotdash\nstreams stdin-file\nexpect \"E\"\nsend \"x\\n\"\n",
     "stdin-file takes an input, no steps and no stdin-open", 1},
    {"file_left_open", "case a\nprogram dotdash\nstreams stdin-open stdin-file\ninput \"x\"\n",
     "stdin-file takes an input, no steps and no stdin-open", 1},
    {"signal_and_status", "case a\nprogram countup\nsignal SIGPIPE\nstatus 1\n",
     "a program that ends by a signal has no status", 1},
    {"unknown_signal", "case a\nprogram countup\nsignal SIGPIP\n",
     "signal needs the name of one of SIGPIPE, not 'SIGPIP'", 3},
    {"repeated_unread", "case a\nprogram dotdash\nstreams stdin-file\nunread \"a\"\nunread \"b\"\n",
     "'unread' is given twice", 5},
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
    EXPECT_NE(message.find(bad.error), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Faults, TableRejects, testing::ValuesIn(badTables),
                         [](const testing::TestParamInfo<BadTable> &param) {
                             return std::string(param.param.fault);
                         });

// A well-formed table: names, repeats (zero times too), continuation lines,
// comments in values, escapes and every key end up where they belong, with
// LF line ends and with the CRLF of a Windows checkout.
class Table : public testing::TestWithParam<const char *> {};

TEST_P(Table, ReadsEveryKey) {
    const std::string lfText = "# a comment\n"
                               "define AB \"a\" \"b\"\n"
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
                               "expect \"P\"\n"
                               "send \"x\" \"y\"\n"
                               "send \"z\"\n"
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
    EXPECT_EQ(cases[0].line, 3);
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
    ASSERT_EQ(cases[2].request.steps.size(), 1U);
    EXPECT_EQ(cases[2].request.steps[0].expect, "P");
    EXPECT_EQ(cases[2].request.steps[0].send, "xyz");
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

// --record prints a draft's case as the table pins it, ready to paste: the
// system's words by their names; and the draft may use the names of the
// table the suite runs.
TEST(Record, PrintsStderrWithTheNamesOfTheSystemsWords) {
    if (build().windows) {
        GTEST_SKIP() << "under wine the words are the runtime's, which no name stands for";
    }
    const std::string table = writeTable("record_table", "define GREETING \"Hello\"\n");
    const std::string draft = writeTable(
        "record_draft", "case d\nprogram dotdash\nstreams stdin-directory\nstdout GREETING\n");
    std::ostringstream out;
    const int status = record(draft, table, out);
    std::remove(table.c_str());
    std::remove(draft.c_str());
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.str().find("\nstderr \"dotdash: read error: \" EISDIR_TEXT \"\\n\"\n"),
              std::string::npos)
        << excerpt(out.str());
}

// Under wine the system's words are whatever the runtime says: each name
// stands for one or more bytes of a line, and the rest is matched exactly.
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
    EXPECT_TRUE(matchesWithWords(two, "a: read error: x\na: write error: output failed\n"));
    EXPECT_FALSE(matchesWithWords(two, "a: read error: x\na: write error: y\nz"));
    EXPECT_TRUE(matchesWithWords("plain\n", "plain\n"));
    EXPECT_FALSE(matchesWithWords("plain\n", "plain\n\n"));
}

} // namespace
} // namespace classicrypt_test
