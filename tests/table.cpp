#include "table.h"

#include <cctype>
#include <fstream>
#include <map>
#include <stdexcept>

// Format, one entry per line ('#' starts a comment line):
//   define NAME <value>      a named piece of text for later values
//   case NAME                starts a case; the keys below fill it
//   program P | input <value> | stdout <value> | status N
//   stderr <value>           stderr must begin with these bytes (else: empty)
//   expect <value>, send <value>   wait for a prompt, then type (repeatable)
//   streams stdin-open | stdin-closed | stdout-closed | stdout-full
// A value is a sequence of "C-escaped strings" and NAMEs, each optionally
// followed by "* N" to repeat it; a line that begins with blanks continues the
// value of the line before; in a value, '#' starts a comment.

namespace classicrypt_test {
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

    [[nodiscard]] std::string value(const std::string &text) const {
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
            if (text[at] == '"') {
                item = quoted(text, at);
            } else if (text[at] == '*') {
                fail("'*' must follow a string or a name");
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
            }
            while (at < text.size() && text[at] == ' ') {
                ++at;
            }
            int times = 1;
            if (at < text.size() && text[at] == '*') {
                ++at;
                std::size_t used = 0;
                try {
                    times = std::stoi(text.substr(at), &used);
                } catch (const std::exception &) {
                    fail("'*' needs a count");
                }
                at += used;
            }
            for (int i = 0; i < times; ++i) {
                bytes += item;
            }
        }
    }
};

} // namespace

std::vector<DialogueCase> loadTable(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    Parser parser{path, 0, {}};
    std::vector<DialogueCase> cases;

    // Logical lines: a key line plus the indented lines that continue it.
    std::vector<std::pair<int, std::string>> entries;
    std::string line;
    while (std::getline(file, line)) {
        ++parser.lineNumber;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(line[0])) != 0) {
            if (entries.empty()) {
                parser.fail("continuation line without an entry");
            }
            entries.back().second += '\n' + line;
        } else {
            entries.emplace_back(parser.lineNumber, line);
        }
    }

    for (const auto &[number, text] : entries) {
        parser.lineNumber = number;
        const std::size_t split = text.find_first_of(" \n");
        const std::string key = text.substr(0, split);
        const std::string rest = split == std::string::npos ? "" : text.substr(split + 1);
        if (key == "define") {
            const std::size_t nameEnd = rest.find_first_of(" \n");
            parser.names[rest.substr(0, nameEnd)] =
                parser.value(nameEnd == std::string::npos ? "" : rest.substr(nameEnd));
            continue;
        }
        if (key == "case") {
            cases.push_back({});
            cases.back().name = rest;
            cases.back().line = number;
            continue;
        }
        if (cases.empty()) {
            parser.fail("'" + key + "' before the first case");
        }
        DialogueCase &current = cases.back();
        if (key == "program") {
            current.program = rest;
        } else if (key == "input") {
            current.input = parser.value(rest);
        } else if (key == "stdout") {
            current.expectedOut = parser.value(rest);
        } else if (key == "status") {
            current.expectedStatus = std::stoi(rest);
        } else if (key == "stderr") {
            current.stderrExpected = true;
            current.stderrPrefix = parser.value(rest);
        } else if (key == "expect") {
            current.steps.push_back({parser.value(rest), {}});
        } else if (key == "send") {
            if (current.steps.empty()) {
                parser.fail("'send' without an 'expect' before it");
            }
            current.steps.back().send += parser.value(rest);
        } else if (key == "streams" && rest == "stdin-open") {
            current.keepStdinOpen = true;
        } else if (key == "streams" && rest == "stdin-closed") {
            current.redirect = Redirect::StdinClosed;
        } else if (key == "streams" && rest == "stdout-closed") {
            current.redirect = Redirect::StdoutClosed;
        } else if (key == "streams" && rest == "stdout-full") {
            current.redirect = Redirect::StdoutFull;
        } else {
            parser.fail("unknown entry '" + key + "'");
        }
    }
    for (const DialogueCase &c : cases) {
        if (c.program.empty()) {
            parser.lineNumber = c.line;
            parser.fail("case '" + c.name + "' names no program");
        }
    }
    return cases;
}

} // namespace classicrypt_test
