// The recorder (classicrypt_tests --record=FILE [--cases=REGEX]): runs the
// chosen cases of a table file and writes what each program did into the
// file, in place: each case's stdout (the answers marked where the program
// read them), status or signal, stderr and unread.
//
// How an interactive case's answers are placed: each is typed when the
// program waits for input, and its mark goes where stdout stood then; for a
// kind that faults each write of a file, where the first write that finds it
// used starts (record_faults.cpp). What is written is the run's, whole, by
// one rule, in the table's terms:
// - a value whose bytes (and marks) still hold stays as it is, to the byte;
// - one that changed keeps its items where they account for the change:
//   first a define whose one new text, put in its every place, gives what the
//   value now holds, once every value the define reaches is recorded and
//   none that held stops holding (the define's own line is then written
//   anew, and its uses stay); else one item of the value's own, written anew
//   as a string in its place; else each of its strings (failing that, each
//   define among its items too) takes the new text that changes it least, a
//   run of strings of one format ("cipher[6] = ", "cipher[7] = ") cut as the
//   new text repeats a format;
// - otherwise the value is written whole, with the names its program's cases
//   use wherever their whole text appears, and its answers as they were.
// The file is written once it reads back as what the programs did, and every
// other case as it was.

#include "runner.h"
#include "table.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace classicrypt_test {
namespace {

// The keys whose values are text, and so may use names.
bool isValueKey(const std::string &key) {
    return key == "input" || key == "stdout" || key == "stderr" || key == "expect" ||
           key == "send" || key == "later" || key == "unread";
}

std::string keyOf(const std::string &entryText) {
    return entryText.substr(0, entryText.find_first_of(" \n"));
}

// The names that a case of each program may be written with: those its
// program's cases use already (and the names those defines use in turn),
// those no case uses yet (a define added for cases still to be recorded), and
// the system's words. A define that only another program's cases use is not
// one: "\n\n" may be dotdash's CODES, but it is not keyshift's.
class NameChoice {
  public:
    // Reads which names the defines and cases of a table file use.
    void read(const std::vector<TableEntry> &entries, const Names &names, const std::string &path) {
        std::string program;
        std::vector<std::string> caseUses;
        const auto endCase = [&]() {
            if (!program.empty()) {
                programUses_[program].insert(caseUses.begin(), caseUses.end());
            }
            program.clear();
            caseUses.clear();
        };
        for (const TableEntry &entry : entries) {
            const std::string key = keyOf(entry.text);
            const std::string rest =
                entry.text.size() > key.size() ? entry.text.substr(key.size() + 1) : "";
            if (key == "case") {
                endCase();
            } else if (key == "program") {
                program = rest;
            } else if (key == "define") {
                const std::size_t nameEnd = rest.find_first_of(" \n");
                const std::string name = rest.substr(0, nameEnd);
                std::vector<ValueItem> items;
                readValue(nameEnd == std::string::npos ? "" : rest.substr(nameEnd), names, path,
                          entry.lines.front(), &items);
                defines_.insert(name);
                for (const ValueItem &item : items) {
                    if (!item.name.empty()) {
                        defineUses_[name].insert(item.name);
                    }
                }
            } else if (isValueKey(key)) {
                std::vector<ValueItem> items;
                readValue(rest, names, path, entry.lines.front(), &items, key == "stdout");
                for (const ValueItem &item : items) {
                    if (!item.name.empty()) {
                        caseUses.push_back(item.name);
                    }
                }
            }
        }
        endCase();
    }

    // The names a case of program at line before may be written with, and
    // their bytes.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>>
    forProgram(const std::string &program, const Names &names, const Names &systemNames,
               const std::map<std::string, int> &defineLines, int before) const {
        std::set<std::string> usedByAny;
        for (const auto &[other, uses] : programUses_) {
            const std::set<std::string> reached = closure(uses);
            usedByAny.insert(reached.begin(), reached.end());
        }
        const auto own = programUses_.find(program);
        std::set<std::string> chosen =
            own != programUses_.end() ? closure(own->second) : std::set<std::string>{};
        for (const std::string &name : defines_) {
            if (usedByAny.count(name) == 0) {
                chosen.insert(name);
            }
        }
        std::vector<std::pair<std::string, std::string>> result;
        for (const std::string &name : chosen) {
            // A name of the file is read only after its define.
            const auto line = defineLines.find(name);
            if (line != defineLines.end() && line->second >= before) {
                continue;
            }
            const auto found = names.find(name);
            if (found != names.end() && !found->second.empty() &&
                found->second.find(ANY_WORDS) == std::string::npos) {
                result.emplace_back(name, found->second);
            }
        }
        for (const auto &[name, bytes] : systemNames) {
            if (!bytes.empty() && chosen.count(name) == 0) {
                result.emplace_back(name, bytes);
            }
        }
        return result;
    }

  private:
    [[nodiscard]] std::set<std::string> closure(const std::set<std::string> &start) const {
        std::set<std::string> reached;
        std::vector<std::string> queue(start.begin(), start.end());
        while (!queue.empty()) {
            const std::string name = queue.back();
            queue.pop_back();
            if (!reached.insert(name).second) {
                continue;
            }
            const auto uses = defineUses_.find(name);
            if (uses != defineUses_.end()) {
                queue.insert(queue.end(), uses->second.begin(), uses->second.end());
            }
        }
        return reached;
    }

    std::set<std::string> defines_;
    std::map<std::string, std::set<std::string>> defineUses_;
    std::map<std::string, std::set<std::string>> programUses_;
};

using Candidates = std::vector<std::pair<std::string, std::string>>;

// A piece of a value as the table writes it; endsLine: a string that ends
// with a newline, after which a new value's layout starts a line.
struct Token {
    std::string text;
    bool endsLine = false;
    std::string bytes; // a plain string's bytes (no name, no "* N"), else empty
};

// A string of bytes as the table writes it: quoted, with "* N" for a unit of
// up to 16 bytes repeated at least 4 times over at least 8 bytes ("e" * 48),
// and split after each newline.
std::vector<Token> literalTokens(const std::string &bytes) {
    std::vector<Token> tokens;
    std::string pending;
    const auto flush = [&]() {
        if (!pending.empty()) {
            tokens.push_back({quotedBytes(pending), pending.back() == '\n', pending});
            pending.clear();
        }
    };
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t bestUnit = 0;
        std::size_t bestTimes = 0;
        for (std::size_t unit = 1; unit <= 16 && at + unit <= bytes.size(); ++unit) {
            std::size_t times = 1;
            while (at + (times + 1) * unit <= bytes.size() &&
                   bytes.compare(at + times * unit, unit, bytes, at, unit) == 0) {
                ++times;
            }
            if (times >= 4 && times * unit >= 8 && times * unit > bestTimes * bestUnit) {
                bestUnit = unit;
                bestTimes = times;
            }
        }
        if (bestUnit == 0) {
            pending += bytes[at];
            if (bytes[at++] == '\n') {
                flush();
            }
            continue;
        }
        flush();
        const std::string unit = bytes.substr(at, bestUnit);
        tokens.push_back(
            {quotedBytes(unit) + " * " + std::to_string(bestTimes), unit.back() == '\n', ""});
        at += bestUnit * bestTimes;
    }
    flush();
    return tokens;
}

// bytes as items: names wherever they fit, strings between them. Of the ways
// to write it, the one whose names cover the most bytes, then the one with
// the fewest items.
std::vector<Token> encode(const std::string &bytes, const Candidates &candidates) {
    if (bytes.empty()) {
        return {{"\"\"", false, ""}};
    }
    const std::size_t n = bytes.size();
    struct Cost {
        std::size_t uncovered = 0;
        std::size_t items = 0;
        bool operator<(const Cost &other) const {
            return uncovered != other.uncovered ? uncovered < other.uncovered : items < other.items;
        }
    };
    // cost[s][i]: the bytes from i on, after a name (s = 0) or within a
    // string (s = 1); choice[s][i]: the name taken at i, or SIZE_MAX for a byte
    // of a string.
    std::vector<Cost> cost[2] = {std::vector<Cost>(n + 1), std::vector<Cost>(n + 1)};
    std::vector<std::size_t> choice[2] = {std::vector<std::size_t>(n + 1, SIZE_MAX),
                                          std::vector<std::size_t>(n + 1, SIZE_MAX)};
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t state = 0; state < 2; ++state) {
            Cost best{cost[1][i + 1].uncovered + 1, cost[1][i + 1].items + (state == 0 ? 1 : 0)};
            std::size_t taken = SIZE_MAX;
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                const std::string &value = candidates[c].second;
                if (bytes.compare(i, value.size(), value) != 0) {
                    continue;
                }
                const Cost named{cost[0][i + value.size()].uncovered,
                                 cost[0][i + value.size()].items + 1};
                if (named < best || (!(best < named) && taken != SIZE_MAX &&
                                     value.size() > candidates[taken].second.size())) {
                    best = named;
                    taken = c;
                }
            }
            cost[state][i] = best;
            choice[state][i] = taken;
        }
    }
    std::vector<Token> tokens;
    std::string lastName;
    std::size_t times = 0;
    const auto flushName = [&]() {
        if (times > 0) {
            tokens.push_back(
                {lastName + (times > 1 ? " * " + std::to_string(times) : std::string()), false,
                 ""});
        }
        times = 0;
        lastName.clear();
    };
    std::string literal;
    const auto flushLiteral = [&]() {
        for (Token &token : literalTokens(literal)) {
            tokens.push_back(std::move(token));
        }
        literal.clear();
    };
    std::size_t state = 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t taken = choice[state][i];
        if (taken == SIZE_MAX) {
            flushName();
            literal += bytes[i++];
            state = 1;
            continue;
        }
        flushLiteral();
        const auto &[candidate, value] = candidates[taken];
        if (candidate != lastName) {
            flushName();
            lastName = candidate;
        }
        ++times;
        i += value.size();
        state = 0;
    }
    flushName();
    flushLiteral();
    return tokens;
}

// The tokens on one line, each run of plain strings (split at their
// newlines) put back together as one.
std::string oneLine(const std::vector<Token> &tokens) {
    std::string line;
    for (std::size_t k = 0; k < tokens.size();) {
        std::string plain;
        while (k < tokens.size() && !tokens[k].bytes.empty()) {
            plain += tokens[k++].bytes;
        }
        line += (line.empty() ? "" : " ") + (plain.empty() ? tokens[k++].text : quotedBytes(plain));
    }
    return line;
}

// A new entry: the key and its value on one line where it fits in 100
// columns (a string that the value's tokens split at its newlines put back
// together) and holds no answer; otherwise a new line after a string that
// ends a line of the output, and before a token that would take the line
// past 100 columns, the lines after the first indented. A transcript (a
// value with answers) is laid out as the dialogue went: a new line after each
// answer, each run of strings between them put back together.
std::vector<std::string> layOut(const std::string &key, const std::vector<Token> &tokens) {
    const std::string line = key + " " + oneLine(tokens);
    const auto isAnswer = [](const Token &token) { return token.text[0] == '{'; };
    const bool transcript = std::any_of(tokens.begin(), tokens.end(), isAnswer);
    if (line.size() <= 100 && !transcript) {
        return {line};
    }
    std::vector<Token> laid;
    for (const Token &token : tokens) {
        if (transcript && !laid.empty() && !token.bytes.empty() && !laid.back().bytes.empty()) {
            laid.back().bytes += token.bytes;
            laid.back().text = quotedBytes(laid.back().bytes);
        } else {
            laid.push_back(token);
        }
        laid.back().endsLine = transcript ? isAnswer(laid.back()) : token.endsLine;
    }
    std::vector<std::string> lines{key};
    bool breakHere = false;
    for (const Token &token : laid) {
        const bool first = lines.size() == 1 && lines.front() == key;
        if (!first && (breakHere || lines.back().size() + 1 + token.text.size() > 100)) {
            lines.emplace_back("   ");
        }
        lines.back() += " " + token.text;
        breakHere = token.endsLine;
    }
    return lines;
}

// The name the table gives a signal, or empty (for 0, or one it does not name).
std::string signalName(int number) {
    for (const SignalName &known : signalNames()) {
        if (known.number == number) {
            return known.name;
        }
    }
    return "";
}

std::string readAll(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// An entry of the file (a case's key, or a define), as lines of the file.
struct EntryLines {
    std::vector<int> lines; // numbers in the file
    std::string key;        // "define NAME" for a define
};

// The table file as the recorder found it: its lines, each case's entries
// and each define's, and the names its values may use.
struct TableFile {
    std::string path;
    std::vector<std::string> lines; // without their line ends
    bool crlf = false;
    std::vector<TableEntry> entries;
    std::vector<DialogueCase> cases;
    std::map<std::string, std::vector<EntryLines>> entriesOf; // by case
    std::map<std::string, EntryLines> defines;
    std::map<std::string, int> defineLines;
    Names before; // the names it may use without defining them
    Names names;  // and its own defines
    NameChoice choice;
    Names systemNames;           // the system's words, as a case is written with them
    Candidates systemCandidates; // the same, those that have words here
};

// The file's lines without their line ends, and whether those are CR LF.
std::vector<std::string> linesOf(const std::string &text, bool &crlf) {
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);) {
        lines.push_back(line);
    }
    crlf = !lines.empty() && !lines.front().empty() && lines.front().back() == '\r';
    for (std::string &line : lines) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    return lines;
}

// Reads the file at path. A draft of its own may use the names of the table
// the suite runs; a define that no case uses yet is let through, for the
// cases to record.
TableFile readTableFile(const std::string &path, const std::string &table, bool windows) {
    TableFile file;
    file.path = path;
    file.systemNames = windows ? Names{} : systemWordNames(false);
    for (const auto &[name, bytes] : file.systemNames) {
        if (!bytes.empty()) {
            file.systemCandidates.emplace_back(name, bytes);
        }
    }
    file.names = systemWordNames(windows);
    if (!std::filesystem::equivalent(path, table)) {
        loadTable(table, programs(), &file.names, true);
        std::ifstream tableFile(table, std::ios::binary);
        file.choice.read(readTableEntries(tableFile, table), file.names, table);
    }
    file.before = file.names;
    file.cases = loadTable(path, programs(), &file.names, true);
    const std::string original = readAll(path);
    std::istringstream text(original);
    file.entries = readTableEntries(text, path);
    file.choice.read(file.entries, file.names, path);
    file.lines = linesOf(original, file.crlf);
    std::string current;
    for (const TableEntry &entry : file.entries) {
        const std::string key = keyOf(entry.text);
        if (key == "case") {
            current = entry.text.substr(5);
        } else if (key == "define") {
            current.clear();
            const std::string rest = entry.text.substr(key.size() + 1);
            const std::string name = rest.substr(0, rest.find_first_of(" \n"));
            file.defines[name] = {entry.lines, "define " + name};
            file.defineLines[name] = entry.lines.front();
        }
        if (!current.empty()) {
            file.entriesOf[current].push_back({entry.lines, key});
        }
    }
    return file;
}

// The reason a run is not recorded, or empty.
std::string whyNotRecorded(const ChildResult &result) {
    if (!result.setupFailed.empty()) {
        return "its streams could not be set up: " + result.setupFailed;
    }
    if (std::string stopped = whyStopped(result); !stopped.empty()) {
        return stopped;
    }
    if (result.overflowed) {
        return "the program flooded its output";
    }
    if (result.signal != 0 && signalName(result.signal).empty()) {
        return "the program was killed by signal " + std::to_string(result.signal);
    }
    return "";
}

// One item of a value, where it stands in the file.
struct Item {
    int line = 0;          // its line's number
    std::size_t begin = 0; // where its text starts in the line
    std::size_t end = 0;   // just past its text
    std::string name;      // a name's; empty for a string or an answer
    std::string unit;      // a string's bytes, once; an answer's typed bytes
    std::size_t times = 1;
    bool answer = false;
    std::string text; // as the file writes it
};

// The items of an entry's value, in order, each in its place; nullopt when
// the value cannot be read line by line (a string across lines).
std::optional<std::vector<Item>> placeItems(const std::vector<std::string> &fileLines,
                                            const EntryLines &entry, const Names &names,
                                            const std::string &path) {
    std::vector<Item> placed;
    for (std::size_t piece = 0; piece < entry.lines.size(); ++piece) {
        const int number = entry.lines[piece];
        const std::string &line = fileLines[static_cast<std::size_t>(number - 1)];
        const std::size_t start =
            piece == 0 ? std::min(line.size(), entry.key.size()) : std::size_t{0};
        std::vector<ValueItem> items;
        try {
            readValue(line.substr(start), names, path, number, &items, entry.key == "stdout");
        } catch (const std::runtime_error &) {
            return std::nullopt;
        }
        for (const ValueItem &item : items) {
            Item read;
            read.line = number;
            read.begin = start + item.begin;
            read.end = start + item.end;
            read.name = item.name;
            read.times = item.times;
            read.answer = item.answer;
            read.unit = item.answer || item.times == 0
                            ? item.bytes
                            : item.bytes.substr(0, item.bytes.size() / item.times);
            read.text = line.substr(read.begin, read.end - read.begin);
            placed.push_back(read);
        }
    }
    return placed;
}

// What a value stands for, the texts of the names given: its bytes, and
// where in them each answer is marked.
struct Shown {
    std::string bytes;
    std::vector<std::size_t> marks;
    bool operator==(const Shown &other) const {
        return bytes == other.bytes && marks == other.marks;
    }
};

// A value's bytes with one define left open: the fixed pieces between its
// places (one more than the places), and each mark as the piece it is in
// and where in it.
struct Pattern {
    std::vector<std::string> pieces{""};
    std::vector<std::pair<std::size_t, std::size_t>> marks;
};

// The defines of the file as the recorder sees them, each with its items
// and its text now.
class Defines {
  public:
    std::map<std::string, std::vector<Item>> items; // the file's own, read line by line
    std::vector<std::string> order;                 // the file's own, as it defines them
    Names fixed;                                    // the names it may use and not change
    std::map<std::string, std::string> changed;     // define: its new text, given whole

    // Each define's text now: its new text where it was given one, else
    // what its items stand for.
    [[nodiscard]] Names texts() const {
        Names now = fixed;
        for (const std::string &name : order) {
            const auto given = changed.find(name);
            now[name] = given != changed.end() ? given->second : shown(items.at(name), now).bytes;
        }
        return now;
    }

    // Whether define `from` stands for a text made of its items that holds
    // name.
    [[nodiscard]] bool reaches(const std::string &from, const std::string &name) const {
        if (from == name) {
            return true;
        }
        const auto its = items.find(from);
        if (its == items.end() || changed.count(from) != 0) {
            return false;
        }
        return std::any_of(its->second.begin(), its->second.end(), [&](const Item &item) {
            return !item.name.empty() && reaches(item.name, name);
        });
    }

    // The defines that items reach, each once, the nearest first.
    [[nodiscard]] std::vector<std::string> reached(const std::vector<Item> &of) const {
        std::vector<std::string> found;
        for (const std::string &name : order) {
            if (std::any_of(of.begin(), of.end(), [&](const Item &item) {
                    return !item.name.empty() && reaches(item.name, name);
                })) {
                found.push_back(name);
            }
        }
        return found;
    }

    static Shown shown(const std::vector<Item> &of, const Names &texts) {
        Shown value;
        for (const Item &item : of) {
            if (item.answer) {
                value.marks.push_back(value.bytes.size());
                continue;
            }
            const std::string &unit = item.name.empty() ? item.unit : texts.at(item.name);
            for (std::size_t k = 0; k < item.times; ++k) {
                value.bytes += unit;
            }
        }
        return value;
    }

    // items with each place of define `open` left open (or, when open is
    // empty, the string item `at`), the others as texts has them.
    void pattern(const std::vector<Item> &of, const std::string &open, std::size_t at,
                 const Names &texts, Pattern &into) const {
        for (std::size_t k = 0; k < of.size(); ++k) {
            const Item &item = of[k];
            if (item.answer) {
                into.marks.emplace_back(into.pieces.size() - 1, into.pieces.back().size());
                continue;
            }
            for (std::size_t copy = 0; copy < item.times; ++copy) {
                if (open.empty() ? k == at : item.name == open) {
                    into.pieces.emplace_back();
                } else if (!open.empty() && !item.name.empty() && reaches(item.name, open)) {
                    pattern(items.at(item.name), open, 0, texts, into);
                } else {
                    into.pieces.back() += item.name.empty() ? item.unit : texts.at(item.name);
                }
            }
        }
    }
};

// The one text that, put in each open place of pattern, gives now; nullopt
// when none does (or the pattern has no open place).
std::optional<std::string> solve(const Pattern &pattern, const Shown &now) {
    const std::size_t places = pattern.pieces.size() - 1;
    std::size_t fixed = 0;
    for (const std::string &piece : pattern.pieces) {
        fixed += piece.size();
    }
    if (places == 0 || now.bytes.size() < fixed || (now.bytes.size() - fixed) % places != 0) {
        return std::nullopt;
    }
    const std::size_t size = (now.bytes.size() - fixed) / places;
    const std::string text = now.bytes.substr(pattern.pieces.front().size(), size);
    Shown made;
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < pattern.pieces.size(); ++k) {
        starts.push_back(made.bytes.size());
        made.bytes += pattern.pieces[k] + (k < places ? text : "");
    }
    for (const auto &[piece, offset] : pattern.marks) {
        made.marks.push_back(starts[piece] + offset);
    }
    return made == now ? std::optional<std::string>(text) : std::nullopt;
}

// An item written anew in its place: its line, where it stands, its text.
struct Edit {
    int line;
    std::size_t begin;
    std::size_t end;
    std::string text;
};

// Lines of the file (from, to exclusive) that a change replaces with lines.
struct Change {
    int from;
    int to;
    std::vector<std::string> lines;
};

// A value of a recorded case, as the file has it and as the run shows it.
struct RecordedValue {
    std::string caseName;
    std::string program;
    int caseLine = 0;
    std::string key;
    std::optional<EntryLines> entry;        // none: the case does not give the key
    std::optional<std::vector<Item>> items; // none: not read line by line (or no entry)
    Shown now;
    std::vector<std::string> answers; // stdout: each answer as the file writes it
};

// The reason a run is not recorded is noted with it.
struct CaseRun {
    const DialogueCase *dialogue = nullptr;
    ChildResult result; // answeredAt: where each answer's mark goes
    std::string notRecorded;
};

// A run's value of a key: its bytes (stdout with its marks), or for a word
// key its word; empty where the case leaves it out.
Shown valueOf(const std::string &key, const ChildResult &result) {
    if (key == "stdout") {
        return {result.out, result.answeredAt};
    }
    if (key == "stderr") {
        return {result.err, {}};
    }
    if (key == "unread") {
        return {result.unreadKnown ? result.unread : std::string(), {}};
    }
    if (key == "signal") {
        return {signalName(result.signal), {}};
    }
    const int status = result.signal != 0 ? 0 : result.exitStatus;
    return {status == 0 ? std::string() : std::to_string(status), {}};
}

Shown expectedOf(const std::string &key, const DialogueCase &dialogue) {
    const Expected &e = dialogue.expected;
    if (key == "stdout") {
        return {e.out, promptEnds(dialogue.request.steps)};
    }
    if (key == "stderr") {
        return {e.err, {}};
    }
    if (key == "unread") {
        return {e.unread, {}};
    }
    if (key == "signal") {
        return {signalName(e.signal), {}};
    }
    return {e.status == 0 ? std::string() : std::to_string(e.status), {}};
}

const char *const RECORDED_KEYS[] = {"stdout", "status", "signal", "stderr", "unread"};

bool isWordKey(const std::string &key) {
    return key == "status" || key == "signal";
}

// Whether what the case says of key holds for the run.
bool holds(const std::string &key, const DialogueCase &dialogue, const ChildResult &result) {
    const Shown expected = expectedOf(key, dialogue);
    const Shown actual = valueOf(key, result);
    return key == "stderr" ? matchesWithWords(expected.bytes, actual.bytes) : expected == actual;
}

// Whether a case reads the same: what it types and what it expects.
bool sameCase(const DialogueCase &a, const DialogueCase &b) {
    const auto steps = [](const ChildRequest &request) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const Step &step : request.steps) {
            pairs.emplace_back(step.expect, step.send);
        }
        return pairs;
    };
    return a.name == b.name && a.program == b.program && a.request.input == b.request.input &&
           a.request.laterInput == b.request.laterInput && steps(a.request) == steps(b.request) &&
           a.request.keepStdinOpen == b.request.keepStdinOpen &&
           a.request.streams == b.request.streams && a.expected.out == b.expected.out &&
           a.expected.status == b.expected.status && a.expected.err == b.expected.err &&
           a.expected.signal == b.expected.signal && a.expected.unread == b.expected.unread;
}

CaseRun runCase(const DialogueCase &dialogue, ChildRequest request, const Names &names) {
    CaseRun run{&dialogue, {}, {}};
    if (const std::string skipped = whySkipped(*dialogue.request.streams).reason;
        !skipped.empty()) {
        run.notRecorded = "not recorded: skipped: " + skipped;
        return run;
    }
    // Each answer is typed where the program waits for it; where the runner
    // cannot see that (an emulator, wine), where the case's marks say.
    static const bool seesWaits = withoutSyscallView().reason.empty();
    const bool atWaits = seesWaits && !request.windowsText;
    std::string inconsistent;
    try {
        if (request.streams->faultsEachWrite) {
            run.result = faultedRunsRecorded(dialogue, request, atWaits, inconsistent);
        } else {
            request.answerAtWaits = atWaits && !request.steps.empty();
            run.result = runChild(request);
            if (!request.answerAtWaits) {
                run.result.answeredAt = promptEnds(request.steps);
            } else if (run.result.answeredAt.size() < request.steps.size() &&
                       whyNotRecorded(run.result).empty()) {
                inconsistent = "the program ended before it read answer " +
                               std::to_string(run.result.answeredAt.size() + 1) + " of " +
                               std::to_string(request.steps.size());
            }
        }
    } catch (const std::exception &error) {
        run.notRecorded = std::string("not recorded: ") + error.what();
        return run;
    }
    if (!inconsistent.empty()) {
        run.notRecorded = "not recorded, left as it was: " + inconsistent;
    } else if (const std::string why = whyNotRecorded(run.result); !why.empty()) {
        run.notRecorded = "not recorded, left as it was: " + why;
    } else if (const std::string drawn = randomDrawIn(dialogue, run.result, names);
               !drawn.empty()) {
        run.notRecorded = "not recorded, left as it was: " + drawn;
    }
    return run;
}

// Runs each case of the file whose name matches chosen; standIns, when
// given, is a folder of programs run in place of the build's.
std::vector<CaseRun> runCases(const TableFile &file, const std::string &chosen,
                              const std::string &standIns) {
    const std::regex pattern(chosen);
    std::vector<CaseRun> runs;
    for (const DialogueCase &dialogue : file.cases) {
        if (!std::regex_search(dialogue.name, pattern)) {
            continue;
        }
        ChildRequest request = requestForCase(dialogue);
        if (!standIns.empty()) {
            request.argv = {standIns + "/" + dialogue.program};
            request.windowsText = false;
        }
        runs.push_back(runCase(dialogue, request, file.names));
    }
    if (runs.empty()) {
        throw std::runtime_error("--cases=" + chosen + ": no case of " + file.path + " matches");
    }
    return runs;
}

// The file's new lines, worked out from what the chosen cases did.
class Rewrite {
  public:
    explicit Rewrite(const TableFile &file) : lines(file.lines), file_(file) {
        for (const TableEntry &entry : file.entries) {
            if (keyOf(entry.text) == "define") {
                const std::string rest = entry.text.substr(7);
                const std::string name = rest.substr(0, rest.find_first_of(" \n"));
                defines_.order.push_back(name);
                auto items = placeItems(file.lines, file.defines.at(name), file.names, file.path);
                // A define not read line by line is taken as the text it is.
                defines_.items[name] =
                    items ? *items
                          : std::vector<Item>{Item{0, 0, 0, "", file.names.at(name), 1, false, ""}};
                if (!items) {
                    unplaced_.insert(name);
                }
            }
        }
        defines_.fixed = file.before;
    }

    std::vector<std::string> lines;
    std::vector<std::string> reports;                // a line for each run
    std::vector<std::string> definesWritten;         // what is said of each define written anew
    std::map<std::string, const CaseRun *> recorded; // the cases written anew
    bool changed = false;

    void takeRuns(const std::vector<CaseRun> &runs) {
        for (const CaseRun &run : runs) {
            reports.push_back(takeRun(run));
        }
        findDefines();
        texts_ = defines_.texts();
        for (const RecordedValue &value : values_) {
            writeValue(value);
        }
        writeDefines();
        apply();
    }

  private:
    std::string takeRun(const CaseRun &run);
    [[nodiscard]] bool changeable(const std::string &name) const;
    [[nodiscard]] static bool holdsNow(const RecordedValue &value, const Names &texts);
    void findDefines();
    void writeValue(const RecordedValue &value);
    void writeDefines();
    bool writeOneString(const std::vector<Item> &items, const Shown &now);
    bool writeStrings(const std::vector<Item> &items, const Shown &now);
    [[nodiscard]] std::optional<std::vector<std::string>>
    leastChange(const std::vector<Item> &items, const Shown &now, const Names &texts,
                bool names) const;
    [[nodiscard]] bool breaksNone(const Defines &trial, const Names &texts) const;
    [[nodiscard]] std::vector<std::string> whole(const RecordedValue &value) const;
    [[nodiscard]] std::string stringText(const std::string &bytes) const;
    void apply();

    const TableFile &file_;
    Defines defines_;
    std::set<std::string> unplaced_;
    Names texts_;
    std::vector<RecordedValue> values_; // the values of the recorded cases that changed
    std::set<std::string> recordedCases_;
    std::vector<Edit> edits_;
    std::vector<Change> changes_;
};

// Notes each value of the run that the case does not hold; returns what is
// said of the run.
std::string Rewrite::takeRun(const CaseRun &run) {
    if (!run.notRecorded.empty()) {
        return run.notRecorded;
    }
    const DialogueCase &dialogue = *run.dialogue;
    recordedCases_.insert(dialogue.name);
    std::string keys;
    for (const char *key : RECORDED_KEYS) {
        if (holds(key, dialogue, run.result)) {
            continue;
        }
        RecordedValue value{dialogue.name, dialogue.program, dialogue.line, key, {}, {}, {}, {}};
        value.now = valueOf(key, run.result);
        for (const EntryLines &entry : file_.entriesOf.at(dialogue.name)) {
            if (entry.key == key) {
                value.entry = entry;
                value.items = placeItems(file_.lines, entry, file_.names, file_.path);
            }
        }
        if (value.items) {
            for (const Item &item : *value.items) {
                if (item.answer) {
                    value.answers.push_back(item.text);
                }
            }
        } else {
            for (const Step &step : dialogue.request.steps) {
                // Appended, not "{" + ...: g++ 12's -Wrestrict warns, in
                // C++20, of a copy into a string taken from a temporary.
                std::string answer = "{";
                answer += quotedBytes(step.send);
                answer += '}';
                value.answers.push_back(answer);
            }
        }
        values_.push_back(value);
        keys += (keys.empty() ? "" : ", ") + std::string(key);
    }
    if (keys.empty()) {
        return "unchanged";
    }
    recorded[dialogue.name] = &run;
    return keys + " recorded";
}

// A define may take a new text where every value that reaches it is one the
// recorder writes: a value of a recorded case, not what is typed (an input,
// `later`, an answer in braces).
bool Rewrite::changeable(const std::string &name) const {
    if (unplaced_.count(name) != 0) {
        return false;
    }
    std::string current;
    for (const TableEntry &entry : file_.entries) {
        const std::string key = keyOf(entry.text);
        if (key == "case") {
            current = entry.text.substr(5);
        }
        if (!isValueKey(key)) {
            continue;
        }
        const std::string text = entry.text.substr(key.size());
        std::vector<ValueItem> items;
        readValue(text, file_.names, file_.path, entry.lines.front(), &items, key == "stdout");
        for (const ValueItem &item : items) {
            std::vector<ValueItem> uses{item};
            if (item.answer) {
                uses.clear();
                readValue(text.substr(item.begin + 1, item.end - item.begin - 2), file_.names,
                          file_.path, entry.lines.front(), &uses);
            }
            const bool typed = item.answer || key == "input" || key == "later";
            for (const ValueItem &use : uses) {
                if (!use.name.empty() && defines_.reaches(use.name, name) &&
                    (typed || recordedCases_.count(current) == 0)) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool Rewrite::holdsNow(const RecordedValue &value, const Names &texts) {
    return value.items && Defines::shown(*value.items, texts) == value.now;
}

// The fewest bytes to put in, drop or replace to make from into to's bytes
// from at on, for each length of them up to most: the last row of the
// edit distances.
std::vector<std::size_t> editDistances(const std::string &from, const std::string &to,
                                       std::size_t at, std::size_t most) {
    std::vector<std::size_t> row(most + 1);
    for (std::size_t j = 0; j <= most; ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= from.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= most; ++j) {
            const std::size_t above = row[j];
            row[j] = std::min(
                {above + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[at + j - 1] ? 0U : 1U)});
            diagonal = above;
        }
    }
    return row;
}

// The length of the beginning, and of the end, that all of texts share.
std::pair<std::size_t, std::size_t> sharedEnds(const std::vector<std::string> &texts) {
    std::size_t begin = texts.front().size();
    std::size_t end = texts.front().size();
    for (const std::string &text : texts) {
        std::size_t b = 0;
        while (b < begin && b < text.size() && text[b] == texts.front()[b]) {
            ++b;
        }
        std::size_t e = 0;
        while (e < end && e < text.size() &&
               text[text.size() - 1 - e] == texts.front()[texts.front().size() - 1 - e]) {
            ++e;
        }
        begin = b;
        end = e;
    }
    return {begin, end};
}

// Strings of one format filled in (they share a beginning or an end, as
// "cipher[6] = " and "cipher[7] = " do): run, their new text, cut into as
// many pieces that share the longest beginning and end it can (each piece
// begins with the one and ends with the other, at one way to cut only);
// nullopt when the strings share nothing or no such cut is found.
std::optional<std::vector<std::string>> cutAsOneFormat(const std::vector<std::string> &old,
                                                       const std::string &run) {
    const auto [oldBegin, oldEnd] = sharedEnds(old);
    if (oldBegin + oldEnd == 0) {
        return std::nullopt;
    }
    const std::size_t most = std::min<std::size_t>(run.size(), 64);
    for (std::size_t shared = most; shared > 0; --shared) {
        for (std::size_t b = 0; b <= shared; ++b) {
            const std::size_t e = shared - b;
            if (b + e > run.size()) {
                continue;
            }
            const std::string begin = run.substr(0, b);
            const std::string end = run.substr(run.size() - e);
            std::vector<std::string> pieces;
            std::size_t from = 0;
            for (std::size_t at = from + b + e; at < run.size() && pieces.size() + 1 < old.size();
                 ++at) {
                if (run.compare(at - e, e, end) == 0 && run.compare(at, b, begin) == 0) {
                    pieces.push_back(run.substr(from, at - from));
                    from = at;
                    at += b + e - 1;
                }
            }
            // Each cut must be the only one: no other place to cut in the rest.
            pieces.push_back(run.substr(from));
            bool unique = pieces.size() == old.size();
            for (std::size_t at = from + b + e; unique && at < run.size(); ++at) {
                unique = !(run.compare(at - e, e, end) == 0 && run.compare(at, b, begin) == 0);
            }
            if (unique) {
                return pieces;
            }
        }
    }
    return std::nullopt;
}

// The new text of each of items (an answer's: empty) where each string, and
// with names each define among them that may change, takes the text that
// changes it least (the fewest bytes put in, dropped or replaced, in all;
// then the nearest to their lengths),
// every other item keeping its text now and each answer its mark, so that
// they give now; nullopt when no such texts do, or when finding them would
// take too long (a value of long texts that all changed).
std::optional<std::vector<std::string>> Rewrite::leastChange(const std::vector<Item> &items,
                                                             const Shown &now, const Names &texts,
                                                             bool names) const {
    struct Cell {
        std::size_t cost;
        std::size_t from;
    };
    std::vector<std::map<std::size_t, Cell>> layers(items.size() + 1);
    layers[0][0] = {0, 0};
    std::size_t answer = 0;
    std::size_t work = 0;
    const std::string &bytes = now.bytes;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item &item = items[k];
        std::string old;
        for (std::size_t copy = 0; copy < item.times && !item.answer; ++copy) {
            old += item.name.empty() ? item.unit : texts.at(item.name);
        }
        const bool open = !item.answer && item.times == 1 &&
                          (item.name.empty() || (names && defines_.items.count(item.name) != 0 &&
                                                 changeable(item.name)));
        for (const auto &[start, cell] : layers[k]) {
            const std::size_t at = start;
            const auto reach = [&](std::size_t to, std::size_t cost) {
                const auto there = layers[k + 1].find(to);
                if (there == layers[k + 1].end() || cost < there->second.cost) {
                    layers[k + 1][to] = {cost, at};
                }
            };
            if (item.answer) {
                if (answer < now.marks.size() && now.marks[answer] == at) {
                    reach(at, cell.cost);
                }
            } else if (!open) {
                if (bytes.compare(at, old.size(), old) == 0) {
                    reach(at + old.size(), cell.cost);
                }
            } else {
                const std::size_t most = std::min(bytes.size() - at, 2 * old.size() + 32);
                work += old.size() * most;
                if (work > std::size_t{200} * 1000 * 1000) {
                    return std::nullopt;
                }
                // Of texts that change it as little, the one nearest its length.
                const std::vector<std::size_t> costs = editDistances(old, bytes, at, most);
                for (std::size_t length = 0; length <= most; ++length) {
                    const std::size_t longer =
                        length > old.size() ? length - old.size() : old.size() - length;
                    reach(at + length, cell.cost + costs[length] * 1024 + longer);
                }
            }
        }
        answer += item.answer ? 1U : 0U;
    }
    if (layers.back().count(bytes.size()) == 0 || answer != now.marks.size()) {
        return std::nullopt;
    }
    std::vector<std::string> taken(items.size());
    for (std::size_t k = items.size(), at = bytes.size(); k-- > 0;) {
        const std::size_t from = layers[k + 1].at(at).from;
        taken[k] = bytes.substr(from, at - from);
        at = from;
    }
    // A run of strings that are one format filled in ("cipher[6] = ",
    // "cipher[7] = ") is cut as the run's new text repeats a format.
    for (std::size_t k = 0; k < items.size();) {
        std::size_t end = k;
        while (end < items.size() && items[end].name.empty() && !items[end].answer &&
               items[end].times == 1) {
            ++end;
        }
        if (end - k >= 2) {
            std::vector<std::string> old;
            std::string run;
            for (std::size_t j = k; j < end; ++j) {
                old.push_back(items[j].unit);
                run += taken[j];
            }
            if (const auto cut = cutAsOneFormat(old, run)) {
                std::copy(cut->begin(), cut->end(), taken.begin() + static_cast<long>(k));
            }
        }
        k = std::max(end, k + 1);
    }
    return taken;
}

// Whether defines would leave every value that holds now holding.
bool Rewrite::breaksNone(const Defines &trial, const Names &texts) const {
    const Names after = trial.texts();
    return std::all_of(values_.begin(), values_.end(), [&](const RecordedValue &other) {
        return !holdsNow(other, texts) || holdsNow(other, after);
    });
}

// The defines that take new texts: over and over, a value that does not hold
// yet (or a define given a text its items do not give) takes the nearest
// define whose one new text makes it hold; failing that, and where its own
// strings cannot do it alone, the defines among its items take the texts
// that change them least; each only where that breaks no value that holds.
// Until none does.
void Rewrite::findDefines() {
    for (std::size_t round = 0; round < 1000; ++round) {
        const Names texts = defines_.texts();
        std::vector<std::pair<const std::vector<Item> *, Shown>> open;
        for (const RecordedValue &value : values_) {
            if (value.items && !holdsNow(value, texts)) {
                open.emplace_back(&*value.items, value.now);
            }
        }
        for (const auto &[name, text] : defines_.changed) {
            const std::vector<Item> &items = defines_.items.at(name);
            if (Defines::shown(items, texts).bytes != text) {
                open.emplace_back(&items, Shown{text, {}});
            }
        }
        bool found = false;
        for (const auto &[items, now] : open) {
            std::vector<std::pair<std::string, std::string>> tried;
            for (const std::string &name : defines_.reached(*items)) {
                Pattern pattern;
                defines_.pattern(*items, name, 0, texts, pattern);
                if (const auto text = solve(pattern, now); text && changeable(name)) {
                    tried.emplace_back(name, *text);
                }
            }
            // The define of the shortest text first: the nearest to the change.
            std::stable_sort(tried.begin(), tried.end(), [&](const auto &a, const auto &b) {
                return texts.at(a.first).size() < texts.at(b.first).size();
            });
            for (const auto &[name, text] : tried) {
                Defines trial = defines_;
                trial.changed[name] = text;
                if (breaksNone(trial, texts)) {
                    defines_ = trial;
                    found = true;
                    break;
                }
            }
            if (found) {
                break;
            }
            if (leastChange(*items, now, texts, false)) {
                continue;
            }
            if (const auto least = leastChange(*items, now, texts, true)) {
                Defines trial = defines_;
                for (std::size_t k = 0; k < items->size(); ++k) {
                    const Item &item = (*items)[k];
                    if (!item.name.empty() && !item.answer && (*least)[k] != texts.at(item.name)) {
                        trial.changed[item.name] = (*least)[k];
                    }
                }
                if (trial.changed != defines_.changed && breaksNone(trial, texts)) {
                    defines_ = trial;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            return;
        }
    }
}

// items where each string that changed, written anew, gives now, with the
// fewest bytes changed in all: those strings' edits; false when no such
// strings do.
bool Rewrite::writeStrings(const std::vector<Item> &items, const Shown &now) {
    const auto least = leastChange(items, now, texts_, false);
    if (!least) {
        return false;
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (!items[k].answer && items[k].name.empty() && items[k].times == 1 &&
            (*least)[k] != items[k].unit) {
            edits_.push_back(
                {items[k].line, items[k].begin, items[k].end, stringText((*least)[k])});
        }
    }
    return true;
}

// A string written anew in its place: quoted as it is, the system's words
// by their names.
std::string Rewrite::stringText(const std::string &bytes) const {
    const std::vector<Token> tokens = encode(bytes, file_.systemCandidates);
    const bool named = std::any_of(tokens.begin(), tokens.end(),
                                   [](const Token &token) { return token.text[0] != '"'; });
    return named ? oneLine(tokens) : quotedBytes(bytes);
}

// items where one of their own, written anew as a string, gives now: that
// item's edit; false when none does. A string is tried first, then a name
// (a define that keeps its text for what else uses it).
bool Rewrite::writeOneString(const std::vector<Item> &items, const Shown &now) {
    for (const bool names : {false, true}) {
        for (std::size_t k = 0; k < items.size(); ++k) {
            const Item &item = items[k];
            if (item.answer || item.times == 0 || item.name.empty() != !names ||
                (names && item.times > 1)) {
                continue;
            }
            Pattern pattern;
            defines_.pattern(items, "", k, texts_, pattern);
            const auto text = solve(pattern, now);
            if (!text) {
                continue;
            }
            const std::string written = stringText(*text);
            if (item.times > 1 && written != quotedBytes(*text)) {
                continue;
            }
            edits_.push_back(
                {item.line, item.begin, item.end,
                 written + (item.times > 1 ? " * " + std::to_string(item.times) : std::string())});
            return true;
        }
    }
    return false;
}

// A value written whole: its bytes with the names of its program's cases,
// its answers where the run marked them.
std::vector<std::string> Rewrite::whole(const RecordedValue &value) const {
    if (isWordKey(value.key)) {
        return {value.key + " " + value.now.bytes};
    }
    const Candidates candidates = file_.choice.forProgram(value.program, texts_, file_.systemNames,
                                                          file_.defineLines, value.caseLine);
    std::vector<Token> tokens;
    std::size_t from = 0;
    for (std::size_t k = 0; k <= value.now.marks.size(); ++k) {
        const std::size_t to =
            k < value.now.marks.size() ? value.now.marks[k] : value.now.bytes.size();
        if (to > from) {
            for (Token &token : encode(value.now.bytes.substr(from, to - from), candidates)) {
                tokens.push_back(std::move(token));
            }
        }
        if (k < value.now.marks.size()) {
            tokens.push_back({value.answers.at(k), true, ""});
        }
        from = to;
    }
    if (tokens.empty()) {
        tokens.push_back({"\"\"", false, ""});
    }
    return layOut(value.key, tokens);
}

// A value that holds with the defines' new texts stays; one that holds with
// one of its strings written anew gets that string; any other is written
// whole, in place of its entry (its comment lines kept after it), or after
// its case's last line when the case did not give it; one the case now
// leaves out goes.
void Rewrite::writeValue(const RecordedValue &value) {
    if (holdsNow(value, texts_)) {
        return;
    }
    const bool leftOut =
        value.now.bytes.empty() && value.now.marks.empty() && value.key != "stdout";
    if (value.items && !leftOut &&
        (writeOneString(*value.items, value.now) || writeStrings(*value.items, value.now))) {
        return;
    }
    if (!value.entry) {
        const int end = file_.entriesOf.at(value.caseName).back().lines.back() + 1;
        changes_.push_back({end, end, whole(value)});
        return;
    }
    const std::vector<int> &at = value.entry->lines;
    std::vector<std::string> written = leftOut ? std::vector<std::string>{} : whole(value);
    for (std::size_t k = 1; k < at.size(); ++k) {
        for (int between = at[k - 1] + 1; between < at[k]; ++between) {
            written.push_back(file_.lines[static_cast<std::size_t>(between - 1)]);
        }
    }
    changes_.push_back({at.front(), at.back() + 1, written});
}

// Each define given a new text is written anew in its place: where its items
// hold with the others' texts, not at all; else one string of its own; else
// whole, with the names it used.
void Rewrite::writeDefines() {
    for (const auto &[name, text] : defines_.changed) {
        const std::vector<Item> &items = defines_.items.at(name);
        const Shown now{text, {}};
        if (Defines::shown(items, texts_) == now) {
            continue;
        }
        definesWritten.push_back(file_.path + ":" + std::to_string(file_.defineLines.at(name)) +
                                 ": define " + name + " recorded");
        if (writeOneString(items, now) || writeStrings(items, now)) {
            continue;
        }
        Candidates candidates = file_.systemCandidates;
        for (const Item &item : items) {
            if (!item.name.empty() && !texts_.at(item.name).empty()) {
                candidates.emplace_back(item.name, texts_.at(item.name));
            }
        }
        RecordedValue value;
        value.key = "define " + name;
        value.now = now;
        std::vector<Token> tokens = encode(text, candidates);
        const EntryLines &entry = file_.defines.at(name);
        std::vector<std::string> written = layOut(value.key, tokens);
        for (std::size_t k = 1; k < entry.lines.size(); ++k) {
            for (int between = entry.lines[k - 1] + 1; between < entry.lines[k]; ++between) {
                written.push_back(file_.lines[static_cast<std::size_t>(between - 1)]);
            }
        }
        changes_.push_back({entry.lines.front(), entry.lines.back() + 1, written});
    }
}

// The edits, right to left on each line so that the places of those before
// stay; then the changes of whole lines, from the last up.
void Rewrite::apply() {
    std::sort(edits_.begin(), edits_.end(), [](const Edit &a, const Edit &b) {
        return a.line != b.line ? a.line > b.line : a.begin > b.begin;
    });
    for (const Edit &edit : edits_) {
        lines[static_cast<std::size_t>(edit.line - 1)].replace(edit.begin, edit.end - edit.begin,
                                                               edit.text);
    }
    // Lines put in at one place go in the order they were made.
    std::reverse(changes_.begin(), changes_.end());
    std::stable_sort(changes_.begin(), changes_.end(),
                     [](const Change &a, const Change &b) { return a.from > b.from; });
    for (const Change &change : changes_) {
        const auto first = lines.begin() + (change.from - 1);
        lines.erase(first, lines.begin() + (change.to - 1));
        lines.insert(lines.begin() + (change.from - 1), change.lines.begin(), change.lines.end());
    }
    changed = !edits_.empty() || !changes_.empty();
}

// Writes lines into the file, once they read as a table whose recorded
// cases hold what their programs did, and whose every other case is as it
// was; if not, the file is left as it was.
void writeChecked(const TableFile &file, const std::vector<std::string> &lines,
                  const std::map<std::string, const CaseRun *> &recorded) {
    std::string written;
    for (const std::string &line : lines) {
        written += line + (file.crlf ? "\r\n" : "\n");
    }
    const std::string scratch = file.path + ".recording";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out << written;
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + scratch);
        }
    }
    std::vector<DialogueCase> again;
    try {
        Names readBack = file.before;
        again = loadTable(scratch, programs(), &readBack);
    } catch (const std::runtime_error &error) {
        std::filesystem::remove(scratch);
        throw std::runtime_error(std::string(error.what()) + "; " + file.path +
                                 " is left as it was");
    }
    std::string wrong;
    for (std::size_t k = 0; k < again.size(); ++k) {
        const DialogueCase &dialogue = again[k];
        const auto run = recorded.find(dialogue.name);
        if (run == recorded.end()) {
            if (k >= file.cases.size() || !sameCase(file.cases[k], dialogue)) {
                wrong += " " + dialogue.name + " (changed, not recorded)";
            }
            continue;
        }
        for (const char *key : RECORDED_KEYS) {
            if (!holds(key, dialogue, run->second->result)) {
                wrong += " " + dialogue.name + " (" + key + ")";
            }
        }
        std::vector<std::string> typed;
        std::vector<std::string> typedBefore;
        for (const Step &step : dialogue.request.steps) {
            typed.push_back(step.send);
        }
        for (const Step &step : run->second->dialogue->request.steps) {
            typedBefore.push_back(step.send);
        }
        if (typed != typedBefore) {
            wrong += " " + dialogue.name + " (its answers)";
        }
    }
    if (!wrong.empty()) {
        std::filesystem::remove(scratch);
        throw std::logic_error("the recorder wrote entries that do not read back as what the "
                               "programs did:" +
                               wrong + "; " + file.path + " is left as it was");
    }
    std::filesystem::rename(scratch, file.path);
}

} // namespace

int record(const std::string &path, const std::string &table, const std::string &chosen,
           std::ostream &out, const std::string &standIns) {
    const TableFile file = readTableFile(path, table, standIns.empty() && build().windows);
    const std::vector<CaseRun> runs = runCases(file, chosen, standIns);
    Rewrite rewrite(file);
    rewrite.takeRuns(runs);
    std::size_t left = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        out << path << ":" << runs[k].dialogue->line << ": case " << runs[k].dialogue->name << ": "
            << rewrite.reports[k] << "\n";
        left += runs[k].notRecorded.empty() ? 0U : 1U;
    }
    for (const std::string &define : rewrite.definesWritten) {
        out << define << "\n";
    }
    if (rewrite.changed) {
        writeChecked(file, rewrite.lines, rewrite.recorded);
    }
    const std::size_t anew = rewrite.recorded.size();
    out << runs.size() << " cases: " << anew << " recorded anew, " << runs.size() - anew - left
        << " unchanged, " << left << " not recorded\n";
    return left == 0 ? 0 : 1;
}

} // namespace classicrypt_test
