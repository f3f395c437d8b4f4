#include "table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

// Format, one entry per line ('#' starts a comment line):
//   define NAME <value>      a named piece of text for later values
//   case NAME                starts a case; the keys below fill it
//   program P | input <value> | stdout <value> | status N
//                            (P is one of the build's programs)
//   stderr <value>           stderr holds exactly these bytes (without this
//                            key, stderr must be empty); the system's words
//                            for an error are named: EISDIR_TEXT and the
//                            others of systemWords() (table.h)
//   streams WORD...          how the streams are set up: at most one kind of
//                            stream (`classicrypt_tests --help` lists them),
//                            and stdin-open to leave stdin open until the
//                            program exits
//   later <value>            stdout-fails-once: typed once the pipe is emptied
//   unread <value>           what stdin still holds for the next reader when
//                            the program has ended (without this key:
//                            nothing); for the kinds that see it, a terminal
//                            that stays and the stdin-file kinds
//   signal NAME              the program ends by this signal (SIGHUP, SIGPIPE or
//                            SIGXFSZ), not with an exit status
// An interactive case types nothing at once: its stdout is the transcript,
// with each answer in braces where the program reads it, {"helloworld\n"};
// it is typed once stdout shows all the text before it. A case has either
// such answers or an input. For the kinds that fault each write, the marks
// also say what the program has used by each write (table.h).
// The terminal kinds make stdin and stdout one pseudo-terminal; it never ends
// stdin by itself: "\x04" (Ctrl+D) typed at the start of a line ends it.
// Every key is given at most once a case, and case and define names are
// unique; every define is used by a case, itself or through the defines a
// case uses. A value is a sequence of "C-escaped strings" and NAMEs, each
// optionally followed by "* N" (N >= 0) to repeat it; a line that begins
// with blanks continues the value of the line before; in a value, '#'
// starts a comment.

namespace classicrypt_test {

const std::vector<SystemWords> &systemWords() {
    static const std::vector<SystemWords> words = {
        {"EAGAIN_TEXT", EAGAIN}, {"EBADF_TEXT", EBADF},          {"ECONNRESET_TEXT", ECONNRESET},
        {"EFBIG_TEXT", EFBIG},   {"EIO_TEXT", EIO, "I/O error"}, {"EISDIR_TEXT", EISDIR},
        {"ENOSPC_TEXT", ENOSPC}, {"EPIPE_TEXT", EPIPE},
    };
    return words;
}

const std::vector<SignalName> &signalNames() {
    static const std::vector<SignalName> names = {
        {"SIGHUP", SIGHUP}, {"SIGPIPE", SIGPIPE}, {"SIGXFSZ", SIGXFSZ}};
    return names;
}

Names systemWordNames(bool windows, bool wasi) {
    Names names;
    for (const SystemWords &words : systemWords()) {
        names[words.name] = windows                         ? ANY_WORDS
                            : wasi && words.wasi != nullptr ? words.wasi
                                                            : std::strerror(words.error);
    }
    return names;
}

namespace {

// The words a program gives when a failed call left errno 0: never the
// runtime's words for an error, so a name does not stand for them.
bool isLostReason(const std::string &words) {
    return words == "output failed" || words == "input failed";
}

// Matches actual from at against expected from from.
bool matchesFrom(const std::string &expected, std::size_t from, const std::string &actual,
                 std::size_t at) {
    const std::string marker = ANY_WORDS;
    const std::size_t words = expected.find(marker, from);
    if (words == std::string::npos) {
        return actual.compare(at, std::string::npos, expected, from, std::string::npos) == 0;
    }
    const std::size_t literal = words - from;
    if (actual.compare(at, literal, expected, from, literal) != 0) {
        return false;
    }
    at += literal;
    for (std::size_t end = at + 1; end <= actual.size() && actual[end - 1] != '\n'; ++end) {
        if (isLostReason(actual.substr(at, end - at))) {
            continue;
        }
        if (matchesFrom(expected, words + marker.size(), actual, end)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool matchesWithWords(const std::string &expected, const std::string &actual) {
    return matchesFrom(expected, 0, actual, 0);
}

namespace {

struct Parser {
    std::string path;
    int lineNumber = 0;
    std::map<std::string, std::string> names;

    [[noreturn]] void fail(const std::string &what) const {
        throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " + what);
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        const int lower = std::tolower(static_cast<unsigned char>(c));
        return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    }

    // Reads a decimal number of digits only at the start of text into
    // number; used is how many characters it took. False when there is none
    // or it does not fit.
    static bool wholeNumber(const std::string &text, long &number, std::size_t &used) {
        used = 0;
        while (used < text.size() && text[used] >= '0' && text[used] <= '9') {
            ++used;
        }
        if (used == 0 || used > 9) {
            return false;
        }
        number = std::stol(text.substr(0, used));
        return true;
    }

    [[nodiscard]] std::string quoted(const std::string &text, std::size_t &at) const {
        std::string bytes;
        ++at; // opening quote
        while (at < text.size() && text[at] != '"') {
            char c = text[at++];
            if (c == '\\') {
                if (at >= text.size()) {
                    fail("unfinished escape");
                }
                const char e = text[at++];
                switch (e) {
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case '0':
                    c = '\0';
                    break;
                case '\\':
                case '"':
                    c = e;
                    break;
                case 'x': {
                    const int high = at + 1 < text.size() ? hexDigit(text[at]) : -1;
                    const int low = high >= 0 ? hexDigit(text[at + 1]) : -1;
                    if (low < 0) {
                        fail("\\x needs two hex digits");
                    }
                    c = static_cast<char>(high * 16 + low);
                    at += 2;
                    break;
                }
                default:
                    fail(std::string("unknown escape \\") + e);
                }
            }
            bytes += c;
        }
        if (at >= text.size()) {
            fail("unterminated string");
        }
        ++at; // closing quote
        return bytes;
    }

    // Where the answer in braces that starts at text[at] ends: just past its
    // closing brace (strings and comments may hold one).
    [[nodiscard]] std::size_t answerEnd(const std::string &text, std::size_t at) const {
        for (++at; at < text.size() && text[at] != '}'; ++at) {
            if (text[at] == '"') {
                static_cast<void>(quoted(text, at));
                --at;
            } else if (text[at] == '{') {
                fail("an answer in braces holds no other");
            } else if (text[at] == '#') {
                at = std::min(text.find('\n', at), text.size() - 1);
            }
        }
        if (at >= text.size()) {
            fail("unfinished answer: '{' without its '}'");
        }
        return at + 1;
    }

    // items, when given, gets each item of the value: where its text is, its
    // bytes and the name it uses. answers: the value may hold answers in
    // braces (a case's stdout).
    [[nodiscard]] std::string value(const std::string &text,
                                    std::vector<ValueItem> *items = nullptr,
                                    bool answers = false) const {
        std::string bytes;
        std::size_t at = 0;
        while (true) {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
                ++at;
            }
            if (at < text.size() && text[at] == '#') {
                at = text.find('\n', at); // a comment, to the end of its line
                continue;
            }
            if (at >= text.size()) {
                return bytes;
            }
            std::string item;
            std::string name;
            const std::size_t itemStart = at;
            if (text[at] == '{') {
                if (!answers) {
                    fail("an answer in braces belongs in a case's stdout");
                }
                const std::size_t end = answerEnd(text, at);
                const std::string typed = value(text.substr(at + 1, end - at - 2));
                if (typed.empty()) {
                    fail("an answer in braces needs a byte or more to type");
                }
                at = end;
                std::size_t after = at;
                while (after < text.size() && text[after] == ' ') {
                    ++after;
                }
                if (after < text.size() && text[after] == '*') {
                    fail("an answer in braces is typed once: no '*' after it");
                }
                if (items != nullptr) {
                    ValueItem answer{itemStart, at, typed, ""};
                    answer.answer = true;
                    answer.at = bytes.size();
                    items->push_back(answer);
                }
                continue;
            }
            if (text[at] == '"') {
                item = quoted(text, at);
            } else if (text[at] == '*') {
                fail("'*' must follow a string or a name");
            } else if (text[at] == '}') {
                fail("'}' without its '{'");
            } else {
                const std::size_t start = at;
                while (
                    at < text.size() &&
                    (std::isalnum(static_cast<unsigned char>(text[at])) != 0 || text[at] == '_')) {
                    ++at;
                }
                const auto found = names.find(text.substr(start, at - start));
                if (at == start || found == names.end()) {
                    fail("unknown name in value: " + text.substr(start));
                }
                item = found->second;
                name = found->first;
            }
            std::size_t itemEnd = at;
            while (at < text.size() && text[at] == ' ') {
                ++at;
            }
            long times = 1;
            if (at < text.size() && text[at] == '*') {
                ++at;
                while (at < text.size() && text[at] == ' ') {
                    ++at;
                }
                std::size_t used = 0;
                if (!wholeNumber(text.substr(at), times, used) || times < 0) {
                    fail("'*' needs a count of 0 or more");
                }
                at += used;
                itemEnd = at;
            }
            const std::size_t before = bytes.size();
            for (long i = 0; i < times; ++i) {
                bytes += item;
            }
            if (items != nullptr) {
                ValueItem read{itemStart, itemEnd, bytes.substr(before), name};
                read.times = static_cast<std::size_t>(times);
                read.at = before;
                items->push_back(read);
            }
        }
    }
};

// The names of the kinds that have that fact, as "a, b or c".
std::string kindsWith(bool StreamKind::*fact) {
    std::vector<std::string> names;
    for (const StreamKind &kind : streamKinds()) {
        if (kind.*fact) {
            names.emplace_back(kind.name);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

} // namespace

std::vector<TableEntry> readTableEntries(std::istream &file, const std::string &path) {
    std::vector<TableEntry> entries;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        // A checkout that turned the line ends into CRLF reads the same.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(line[0])) != 0) {
            if (entries.empty()) {
                throw std::runtime_error(path + ":" + std::to_string(number) +
                                         ": continuation line without an entry");
            }
            entries.back().text += '\n' + line;
            entries.back().lines.push_back(number);
        } else {
            entries.push_back({line, {number}});
        }
    }
    return entries;
}

std::string readValue(const std::string &text, const Names &names, const std::string &path,
                      int line, std::vector<ValueItem> *items, bool answers) {
    return Parser{path, line, names}.value(text, items, answers);
}

std::vector<DialogueCase> loadTable(const std::string &path,
                                    const std::vector<std::string> &programs, Names *names,
                                    bool allowUnused) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    Parser parser{path, 0, names != nullptr ? *names : Names{}};
    std::vector<DialogueCase> cases;
    const std::vector<TableEntry> entries = readTableEntries(file, path);

    std::map<std::string, int> caseLines;                       // case name: its line
    std::map<std::string, int> definedLines;                    // define name: its line
    std::map<std::string, int> given;                           // key of the current case: its line
    std::map<std::string, std::vector<std::string>> defineUses; // define: the names it uses
    std::vector<std::string> caseUses;                          // the names the cases use
    // The bytes of a case's value; the names it uses are noted.
    // stdout's answers in braces are made steps: each expects the text since
    // the answer before.
    const auto caseValue = [&](const std::string &text, std::vector<Step> *steps = nullptr) {
        std::vector<ValueItem> items;
        std::string bytes = parser.value(text, &items, steps != nullptr);
        std::size_t from = 0;
        for (const ValueItem &item : items) {
            if (!item.name.empty()) {
                caseUses.push_back(item.name);
            }
            if (item.answer) {
                steps->push_back({bytes.substr(from, item.at - from), item.bytes});
                from = item.at;
            }
        }
        return bytes;
    };
    const auto checkCase = [&](const DialogueCase &c) {
        parser.lineNumber = c.line;
        if (c.program.empty()) {
            parser.fail("case '" + c.name + "' names no program");
        }
        const StreamKind &kind = *c.request.streams;
        if (given.count("unread") != 0 && !kind.seesUnread) {
            parser.fail("case '" + c.name + "': 'unread' needs streams " +
                        kindsWith(&StreamKind::seesUnread));
        }
        if (given.count("later") != 0 && !kind.typesLater) {
            parser.fail("case '" + c.name + "': 'later' needs streams " +
                        kindsWith(&StreamKind::typesLater));
        }
        if (!c.request.input.empty() && !c.request.steps.empty()) {
            parser.fail("case '" + c.name +
                        "' has both an input and answers in its stdout; it takes one of them");
        }
        if (given.count("signal") != 0 && given.count("status") != 0) {
            parser.fail("case '" + c.name + "': a program that ends by a signal has no status");
        }
        const char *fault = kind.refuses != nullptr ? kind.refuses(c.request) : nullptr;
        if (fault != nullptr) {
            parser.fail("case '" + c.name + "': " + kind.name + fault);
        }
    };

    for (const TableEntry &entry : entries) {
        const int number = entry.lines.front();
        const std::string &text = entry.text;
        parser.lineNumber = number;
        const std::size_t split = text.find_first_of(" \n");
        const std::string key = text.substr(0, split);
        const std::string rest = split == std::string::npos ? "" : text.substr(split + 1);
        if (key == "define") {
            const std::size_t nameEnd = rest.find_first_of(" \n");
            const std::string name = rest.substr(0, nameEnd);
            if (name.empty()) {
                parser.fail("'define' needs a name");
            }
            if (!definedLines.emplace(name, number).second) {
                parser.fail("'" + name + "' is already defined at line " +
                            std::to_string(definedLines[name]));
            }
            if (parser.names.count(name) != 0) {
                parser.fail("'" + name + "' is a name of the system's words, or of the table");
            }
            std::vector<ValueItem> items;
            parser.names[name] =
                parser.value(nameEnd == std::string::npos ? "" : rest.substr(nameEnd), &items);
            for (const ValueItem &item : items) {
                if (!item.name.empty()) {
                    defineUses[name].push_back(item.name);
                }
            }
            continue;
        }
        if (key == "case") {
            if (!cases.empty()) {
                checkCase(cases.back());
                parser.lineNumber = number;
            }
            if (rest.empty() || rest.find_first_of(" \t\n") != std::string::npos) {
                parser.fail("a case needs a name of one word");
            }
            if (!caseLines.emplace(rest, number).second) {
                parser.fail("case '" + rest + "' is already defined at line " +
                            std::to_string(caseLines[rest]));
            }
            cases.push_back({});
            cases.back().name = rest;
            cases.back().file = path;
            cases.back().line = number;
            given.clear();
            continue;
        }
        if (cases.empty()) {
            parser.fail("'" + key + "' before the first case");
        }
        DialogueCase &current = cases.back();
        ChildRequest &request = current.request;
        Expected &expected = current.expected;
        if (!given.emplace(key, number).second) {
            parser.fail("'" + key + "' is given twice in case '" + current.name +
                        "' (first at line " + std::to_string(given[key]) + ")");
        }
        if (key == "stderr") {
            expected.err = caseValue(rest);
        } else if (key == "program") {
            if (std::find(programs.begin(), programs.end(), rest) == programs.end()) {
                std::string message = "unknown program '" + rest + "'; the build's programs are";
                for (std::size_t i = 0; i < programs.size(); ++i) {
                    message += (i == 0 ? " " : ", ") + programs[i];
                }
                parser.fail(message);
            }
            current.program = rest;
        } else if (key == "input") {
            request.input = caseValue(rest);
        } else if (key == "unread") {
            expected.unread = caseValue(rest);
        } else if (key == "signal") {
            const auto &known = signalNames();
            const auto found = std::find_if(known.begin(), known.end(),
                                            [&](const SignalName &n) { return rest == n.name; });
            if (found == known.end()) {
                std::string message = "signal needs the name of one of";
                for (const SignalName &n : known) {
                    message += std::string(" ") + n.name;
                }
                message += ", not '";
                message += rest;
                parser.fail(message + "'");
            }
            expected.signal = found->number;
        } else if (key == "later") {
            request.laterInput = caseValue(rest);
        } else if (key == "stdout") {
            expected.out = caseValue(rest, &request.steps);
        } else if (key == "status") {
            long status = 0;
            std::size_t used = 0;
            if (!Parser::wholeNumber(rest, status, used) || used != rest.size() || status > 255) {
                parser.fail("status needs a whole number from 0 to 255, not '" + rest + "'");
            }
            expected.status = static_cast<int>(status);
        } else if (key == "streams") {
            std::istringstream words(rest);
            const StreamKind *kind = nullptr;
            for (std::string word; words >> word;) {
                if (word == "stdin-open") {
                    request.keepStdinOpen = true;
                } else if (kind != nullptr) {
                    parser.fail("streams takes one kind, not '" + std::string(kind->name) +
                                "' and '" + word + "'");
                } else if ((kind = findStreamKind(word)) == nullptr) {
                    std::string message = "unknown streams value '" + word + "'; one of stdin-open";
                    for (const StreamKind &known : streamKinds()) {
                        message += std::string(", ") + known.name;
                    }
                    parser.fail(message);
                }
            }
            if (kind == nullptr && !request.keepStdinOpen) {
                parser.fail("'streams' needs a kind or stdin-open");
            }
            if (kind != nullptr) {
                request.streams = kind;
            }
        } else if (key == "expect" || key == "send") {
            parser.fail("unknown entry '" + key +
                        "': what is typed is marked in stdout, {\"answer\"} where it is read");
        } else {
            parser.fail("unknown entry '" + key + "'");
        }
    }
    if (!cases.empty()) {
        checkCase(cases.back());
    }
    // A define that no case uses names text that nothing checks.
    std::set<std::string> used;
    while (!caseUses.empty()) {
        const std::string name = caseUses.back();
        caseUses.pop_back();
        if (used.insert(name).second) {
            const auto uses = defineUses.find(name);
            if (uses != defineUses.end()) {
                caseUses.insert(caseUses.end(), uses->second.begin(), uses->second.end());
            }
        }
    }
    int unused = 0;
    std::string unusedName;
    for (const auto &[name, line] : definedLines) {
        if (!allowUnused && used.count(name) == 0 && (unused == 0 || line < unused)) {
            unused = line;
            unusedName = name;
        }
    }
    if (unused != 0) {
        parser.lineNumber = unused;
        parser.fail("'" + unusedName + "' is defined, but no case uses it");
    }
    if (names != nullptr) {
        *names = parser.names;
    }
    return cases;
}

std::vector<std::size_t> promptEnds(const std::vector<Step> &steps) {
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    for (const Step &step : steps) {
        at += step.expect.size();
        ends.push_back(at);
    }
    return ends;
}

bool expectedAtStdinCall(const DialogueCase &dialogue, bool crlf,
                         const std::vector<StdinCall> &calls, std::size_t k, Expected &expected,
                         std::size_t *answer) {
    const StdinCall &call = calls.at(k - 1);
    const auto isReadAhead = [&calls](const StdinCall &each) {
        return !each.seek && each.count < calls.front().count;
    };
    long long at = call.at;
    long long need = call.seek ? call.to : call.at;
    if (isReadAhead(call)) {
        const auto next =
            std::find_if(calls.begin() + static_cast<std::ptrdiff_t>(k), calls.end(),
                         [&](const StdinCall &each) { return !each.seek && !isReadAhead(each); });
        if (next == calls.end()) {
            return false;
        }
        at = next->at;
        need = at;
    } else if (call.seek && (k == calls.size() || calls[k].seek)) {
        need = std::max(call.to - 1, 0LL);
    }
    const std::vector<Step> &steps = dialogue.request.steps;
    std::string file;
    std::size_t step = steps.size() - 1;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        file += crlf ? toWindowsText(steps[i].send) : steps[i].send;
        if (step == steps.size() - 1 && i < step && need < static_cast<long long>(file.size())) {
            step = i;
        }
    }
    if (answer != nullptr) {
        *answer = step;
    }
    expected = dialogue.expected;
    const std::vector<std::size_t> ends = promptEnds(steps);
    expected.out = expected.out.substr(0, std::min(ends[step], expected.out.size())) + "\n";
    const std::string rest = file.substr(std::min(static_cast<std::size_t>(at), file.size()));
    const std::string typed = fromWindowsText(rest);
    expected.unread = crlf && toWindowsText(typed) == rest ? typed : rest;
    return true;
}

Expected expectedAtWrite(const DialogueCase &dialogue, std::size_t before) {
    Expected expected = dialogue.expected;
    expected.out.resize(std::min(before, expected.out.size()));
    const std::vector<Step> &steps = dialogue.request.steps;
    const std::vector<std::size_t> ends = promptEnds(steps);
    std::size_t shown = 0;
    while (shown < ends.size() && ends[shown] <= before) {
        ++shown;
    }
    if (shown < steps.size()) {
        expected.unread.clear();
        for (std::size_t i = shown; i < steps.size(); ++i) {
            expected.unread += steps[i].send;
        }
    }
    return expected;
}

} // namespace classicrypt_test
