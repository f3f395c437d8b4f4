// The recorder (classicrypt_tests --record=FILE [--cases=REGEX]): runs the
// chosen cases of a table file and writes what each program did into the
// file, in place, as the case's stdout, status (or signal), stderr and unread
// entries.
//
// What it writes and what it leaves, defines and steps included, is as
// HACKING.md's "Recording a case" says: record() reads the file, runs the
// chosen cases (again, for a case whose step waited for text that a define's
// new value holds), works out the new lines (Rewrite), and writes them once
// they read back as what the programs did.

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
                readValue(rest, names, path, entry.lines.front(), &items);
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
// together); otherwise a new line after a string that ends a line of the
// output, and before a token that would take the line past 100 columns, the
// lines after the first indented.
std::vector<std::string> layOut(const std::string &key, const std::vector<Token> &tokens) {
    const std::string line = key + " " + oneLine(tokens);
    if (line.size() <= 100) {
        return {line};
    }
    std::vector<std::string> lines{key};
    bool breakHere = false;
    for (const Token &token : tokens) {
        const bool first = lines.size() == 1 && lines.front() == key;
        if (!first && (breakHere || lines.back().size() + 1 + token.text.size() > 100)) {
            lines.emplace_back("   ");
        }
        lines.back() += " " + token.text;
        breakHere = token.endsLine;
    }
    return lines;
}

// For each position x of old (0 to its size), where it falls in now: the
// bytes of old and now aligned by their longest common subsequence, bytes put
// in at a position counted before it (they belong to what comes before).
std::vector<std::size_t> alignment(const std::string &old, const std::string &now) {
    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t rows = old.size() - prefix - suffix;
    const std::size_t columns = now.size() - prefix - suffix;
    std::vector<std::size_t> at(old.size() + 1);
    for (std::size_t x = 0; x <= prefix; ++x) {
        at[x] = x;
    }
    for (std::size_t x = old.size() - suffix; x <= old.size(); ++x) {
        at[x] = x - old.size() + now.size();
    }
    if (rows == 0) {
        return at;
    }
    if (rows * columns > std::size_t{4} * 1024 * 1024) {
        // Too long to align: the changed middle goes to what holds its start.
        for (std::size_t x = prefix + 1; x < old.size() - suffix; ++x) {
            at[x] = now.size() - suffix;
        }
        return at;
    }
    // common[i][j]: the longest common subsequence of the middles from i and j on.
    const std::size_t width = columns + 1;
    std::vector<std::uint16_t> common((rows + 1) * width, 0);
    const char *a = old.data() + prefix;
    const char *b = now.data() + prefix;
    for (std::size_t i = rows; i-- > 0;) {
        for (std::size_t j = columns; j-- > 0;) {
            common[i * width + j] =
                a[i] == b[j] ? static_cast<std::uint16_t>(common[(i + 1) * width + j + 1] + 1)
                             : std::max(common[(i + 1) * width + j], common[i * width + j + 1]);
        }
    }
    // Forwards; where dropping a byte of old and putting one in are as good,
    // the drop comes first, so that what replaces the start of an item is in it.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < rows) {
        if (j < columns && a[i] == b[j] &&
            common[i * width + j] == common[(i + 1) * width + j + 1] + 1) {
            at[prefix + i] = prefix + j;
            ++i;
            ++j;
        } else if (j == columns || common[(i + 1) * width + j] == common[i * width + j]) {
            at[prefix + i] = prefix + j;
            ++i;
        } else {
            ++j;
        }
    }
    return at;
}

// An entry of the file (a case's key, or a define), as lines of the file.
struct EntryLines {
    std::vector<int> lines; // numbers in the file
    std::string key;        // "define NAME" for a define
};

// An item of an entry's value, where it stands in the file.
struct PlacedItem {
    int line;          // its line's number
    std::size_t begin; // where its text starts in the line
    std::size_t end;   // just past its text
    std::string bytes;
    std::string name; // empty for a string
};

// The items of an entry's value, in order; nullopt when the value cannot be
// read line by line (a string across lines).
std::optional<std::vector<PlacedItem>> placeItems(const std::vector<std::string> &fileLines,
                                                  const EntryLines &entry, const Names &names,
                                                  const std::string &path) {
    std::vector<PlacedItem> placed;
    for (std::size_t piece = 0; piece < entry.lines.size(); ++piece) {
        const int number = entry.lines[piece];
        const std::string &line = fileLines[static_cast<std::size_t>(number - 1)];
        const std::size_t start =
            piece == 0 ? std::min(line.size(), entry.key.size()) : std::size_t{0};
        std::vector<ValueItem> items;
        try {
            readValue(line.substr(start), names, path, number, &items);
        } catch (const std::runtime_error &) {
            return std::nullopt;
        }
        for (ValueItem &item : items) {
            placed.push_back({number, start + item.begin, start + item.end, std::move(item.bytes),
                              std::move(item.name)});
        }
    }
    return placed;
}

// What each item of an old value stands for in now: the two aligned byte by
// byte (alignment), the bytes put in between two items going to the first.
std::vector<std::string> imagesOf(const std::vector<PlacedItem> &items, const std::string &now) {
    std::string old;
    for (const PlacedItem &item : items) {
        old += item.bytes;
    }
    const std::vector<std::size_t> at = alignment(old, now);
    std::vector<std::string> images(items.size());
    std::size_t offset = old.size();
    for (std::size_t k = items.size(); k-- > 0;) {
        const std::size_t begin = offset - items[k].bytes.size();
        const std::size_t from = k == 0 ? 0 : at[begin];
        const std::size_t to = k + 1 == items.size() ? now.size() : at[offset];
        offset = begin;
        images[k] = now.substr(from, to - from);
    }
    return images;
}

// An item's new bytes as the table writes them in its place: a name only for
// exactly its own bytes (a define whose whole value they are, or the system's
// words), otherwise strings with the system's words by name.
std::string itemText(const std::string &bytes, const Candidates &candidates,
                     const Candidates &systemWords) {
    if (bytes.empty()) {
        return "";
    }
    for (const auto &[name, value] : candidates) {
        if (value == bytes) {
            return name;
        }
    }
    return oneLine(encode(bytes, systemWords));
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

// How a recorded key is written: its value from the run, what the case
// expects of it now, and the value it has when the case leaves it out.
struct RecordedKey {
    const char *key;
    std::function<std::string(const ChildResult &)> value;
    std::function<std::string(const Expected &)> expected;
    bool word;         // one word (a status, a signal's name), not text
    const char *empty; // the key's value when the case does not give it
};

const std::vector<RecordedKey> &recordedKeys() {
    static const std::vector<RecordedKey> keys = {
        {"stdout", [](const ChildResult &r) { return r.out; },
         [](const Expected &e) { return e.out; }, false, ""},
        {"status",
         [](const ChildResult &r) { return std::to_string(r.signal != 0 ? 0 : r.exitStatus); },
         [](const Expected &e) { return std::to_string(e.status); }, true, "0"},
        {"signal", [](const ChildResult &r) { return signalName(r.signal); },
         [](const Expected &e) { return signalName(e.signal); }, true, ""},
        {"stderr", [](const ChildResult &r) { return r.err; },
         [](const Expected &e) { return e.err; }, false, ""},
        {"unread", [](const ChildResult &r) { return r.unreadKnown ? r.unread : std::string(); },
         [](const Expected &e) { return e.unread; }, false, ""},
    };
    return keys;
}

bool holds(const std::string &key, const std::string &expected, const std::string &actual) {
    return key == "stderr" ? matchesWithWords(expected, actual) : expected == actual;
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

// What a request waits for and types at each step.
std::vector<std::pair<std::string, std::string>> stepsOf(const ChildRequest &request) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Step &step : request.steps) {
        pairs.emplace_back(step.expect, step.send);
    }
    return pairs;
}

// Whether a case reads the same: what it types and what it expects.
bool sameCase(const DialogueCase &a, const DialogueCase &b) {
    return a.name == b.name && a.program == b.program && a.request.input == b.request.input &&
           a.request.laterInput == b.request.laterInput &&
           stepsOf(a.request) == stepsOf(b.request) &&
           a.request.keepStdinOpen == b.request.keepStdinOpen &&
           a.request.streams == b.request.streams && a.expected.out == b.expected.out &&
           a.expected.status == b.expected.status && a.expected.err == b.expected.err &&
           a.expected.signal == b.expected.signal && a.expected.unread == b.expected.unread;
}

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

// What came of running one chosen case.
struct CaseRun {
    const DialogueCase *dialogue = nullptr;
    ChildRequest request; // as it ran
    ChildResult result;
    std::string notRecorded; // why what it did is not recorded; empty when it is
    // Ran again, its steps waiting for the text the defines now hold (these
    // names, the file's own defines with their new values).
    const Names *stepNames = nullptr;
};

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

CaseRun runCase(const DialogueCase &dialogue, const ChildRequest &request, const Names &names) {
    CaseRun run{&dialogue, request, {}, {}, nullptr};
    if (const std::string skipped = whySkipped(*dialogue.request.streams).reason;
        !skipped.empty()) {
        run.notRecorded = "not recorded: skipped: " + skipped;
        return run;
    }
    // A case of a kind that faults each write is recorded from all its runs,
    // which must agree with the one entry written for them.
    std::string inconsistent;
    try {
        run.result = request.streams->faultsEachWrite
                         ? faultedRunsRecorded(dialogue, request, inconsistent)
                         : runChild(request);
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

// A run stopped while a step waited for text that never came.
bool stoppedAtAStep(const CaseRun &run) {
    return !run.result.waitingFor.empty() &&
           (run.result.waitedForInput || (run.result.timedOut && !run.result.exitedBeforeTimeout));
}

// The case's expect entries, each in its place; nullopt when one cannot be
// read line by line.
std::optional<std::vector<std::vector<PlacedItem>>>
placedExpects(const TableFile &file, const CaseRun &run, const Names &names) {
    std::vector<std::vector<PlacedItem>> expects;
    for (const EntryLines &entry : file.entriesOf.at(run.dialogue->name)) {
        if (entry.key == "expect") {
            auto items = placeItems(file.lines, entry, names, file.path);
            if (!items || items->empty()) {
                return std::nullopt;
            }
            expects.push_back(std::move(*items));
        }
    }
    return expects;
}

// Each line of the file that a change replaces (from, to exclusive) with lines.
struct Change {
    int from;
    int to;
    std::vector<std::string> lines;
};

// An item written anew in its place: its line, where it stands, its text.
struct Edit {
    int line;
    std::size_t begin;
    std::size_t end;
    std::string text;
};

// What one use of one of the file's defines now stands for; a use in a value
// that is not written anew keeps its bytes (fixed).
struct Use {
    std::optional<std::string> value; // what it needs the define to be; nullopt: no one value
    std::string bytes;                // what it stands for, repeats and all
    bool fixed;
    PlacedItem item;       // where it is, unless fixed
    Candidates candidates; // the names its entry may be written with
};

// An entry written whole, once the defines are known: a new one, or one
// whose items cannot be read line by line.
struct FreshValue {
    std::string key;
    std::string bytes;
    bool word;
};
struct Fresh {
    int from;
    int to;
    std::string program;
    int caseLine;
    std::vector<FreshValue> values;
    std::vector<std::string> after; // lines kept after them (comments)
};

// The value a use of a define with old value needs, as "NAME * N" stands for
// bytes; nullopt when no value repeated N times is those bytes.
std::optional<std::string> neededValue(const std::string &old, const PlacedItem &item,
                                       const std::string &bytes) {
    if (old.empty() || item.bytes.size() % old.size() != 0) {
        return std::nullopt;
    }
    const std::size_t times = item.bytes.size() / old.size();
    if (times == 0 || bytes.size() % times != 0) {
        return times == 0 && bytes.empty() ? std::optional<std::string>(old) : std::nullopt;
    }
    const std::string unit = bytes.substr(0, bytes.size() / times);
    std::string repeated;
    for (std::size_t k = 0; k < times; ++k) {
        repeated += unit;
    }
    return repeated == bytes ? std::optional<std::string>(unit) : std::nullopt;
}

// The file's new lines, worked out from what the chosen cases did: the
// entries of each case that changed, the defines that follow the programs,
// and what each run and define is reported as.
class Rewrite {
  public:
    // The entries whose first lines are in leftOut take no part: what they
    // hold keeps no define as it is.
    Rewrite(const TableFile &file, std::set<int> leftOut)
        : names(file.names), lines(file.lines), file_(file), notKept_(std::move(leftOut)) {}

    Names names; // the defines' values, new where they are written anew
    std::vector<std::string> lines;
    std::vector<std::string> reports;                // a line for each run
    std::vector<std::string> definesWritten;         // what is said of each define written anew
    std::map<std::string, const CaseRun *> recorded; // the cases written anew
    bool changed = false;

    void takeRuns(const std::vector<CaseRun> &runs) {
        for (const CaseRun &run : runs) {
            reports.push_back(takeRun(run));
        }
        keepTheRest();
        settleDefines();
        writeFresh();
        applyEdits();
        applyChanges();
    }

  private:
    std::string takeRun(const CaseRun &run);
    bool takeKey(const RecordedKey &key, const CaseRun &run, const Candidates &candidates,
                 Fresh &added);
    void takeSteps(const CaseRun &run, const Candidates &candidates);
    void writeItems(const EntryLines &entry, const std::vector<PlacedItem> &items,
                    const std::vector<std::string> &images, const Candidates &candidates);
    void keepNames(const std::string &value, int line);
    void keepTheRest();
    void settleDefines();
    void writeFresh();
    void applyEdits();
    void applyChanges();

    const TableFile &file_;
    std::set<int> notKept_; // the first lines of the entries whose uses are not kept as they are
    std::vector<Change> changes;
    std::vector<Edit> edits;
    std::map<std::string, std::vector<Use>> uses;
    std::vector<EntryLines> inPlace; // the entries whose items are written anew
    std::vector<Fresh> fresh;
};

// What the run did, written into its case where that differs from what
// the case says; returns what is said of the run.
std::string Rewrite::takeRun(const CaseRun &run) {
    if (!run.notRecorded.empty()) {
        return run.notRecorded;
    }
    const DialogueCase &dialogue = *run.dialogue;
    const Candidates candidates = file_.choice.forProgram(
        dialogue.program, names, file_.systemNames, file_.defineLines, dialogue.line);
    const int end = file_.entriesOf.at(dialogue.name).back().lines.back() + 1;
    Fresh added{end, end, dialogue.program, dialogue.line, {}, {}};
    std::string keys;
    for (const RecordedKey &key : recordedKeys()) {
        if (takeKey(key, run, candidates, added)) {
            keys += (keys.empty() ? "" : ", ") + std::string(key.key);
        }
    }
    if (!added.values.empty()) {
        fresh.push_back(added);
    }
    if (run.stepNames != nullptr) {
        takeSteps(run, candidates);
    }
    if (keys.empty() && run.stepNames == nullptr) {
        return "unchanged";
    }
    recorded[dialogue.name] = &run;
    const std::string again = "run again with its steps waiting for the defines' new text";
    return run.stepNames == nullptr ? keys + " recorded"
           : keys.empty()           ? again
                                    : keys + " recorded, " + again;
}

// Writes what the run shows for key where the case says otherwise: true
// when it does.
bool Rewrite::takeKey(const RecordedKey &key, const CaseRun &run, const Candidates &candidates,
                      Fresh &added) {
    const std::string now = key.value(run.result);
    const std::vector<EntryLines> &own = file_.entriesOf.at(run.dialogue->name);
    const auto entry =
        std::find_if(own.begin(), own.end(), [&](const EntryLines &e) { return e.key == key.key; });
    const bool leftOut = now == key.empty;
    if (entry == own.end() ? leftOut : holds(key.key, key.expected(run.dialogue->expected), now)) {
        return false;
    }
    if (entry == own.end()) {
        added.values.push_back({key.key, now, key.word});
        return true;
    }
    const int from = entry->lines.front();
    const int to = entry->lines.back() + 1;
    notKept_.insert(from);
    if (leftOut) {
        changes.push_back({from, to, {}});
        return true;
    }
    if (!key.word) {
        const auto items = placeItems(file_.lines, *entry, names, file_.path);
        if (items && !items->empty()) {
            writeItems(*entry, *items, imagesOf(*items, now), candidates);
            return true;
        }
    }
    fresh.push_back(
        {from, to, run.dialogue->program, run.dialogue->line, {{key.key, now, key.word}}, {}});
    // Lines between the entry's own (comments) stay where they were.
    const std::vector<int> &at = entry->lines;
    for (std::size_t k = 1; k < at.size(); ++k) {
        for (int between = at[k - 1] + 1; between < at[k]; ++between) {
            fresh.back().after.push_back(file_.lines[static_cast<std::size_t>(between - 1)]);
        }
    }
    return true;
}

// A case run again with the defines' new text in its steps: each name of
// its expect entries stands for that text now.
void Rewrite::takeSteps(const CaseRun &run, const Candidates &candidates) {
    const auto old = placedExpects(file_, run, file_.names);
    const auto now = placedExpects(file_, run, *run.stepNames);
    std::size_t step = 0;
    for (const EntryLines &entry : file_.entriesOf.at(run.dialogue->name)) {
        if (entry.key != "expect") {
            continue;
        }
        std::vector<std::string> images;
        for (const PlacedItem &item : (*now)[step]) {
            images.push_back(item.bytes);
        }
        notKept_.insert(entry.lines.front());
        writeItems(entry, (*old)[step++], images, candidates);
    }
}

// An entry whose items now stand for images: each use of a define is noted,
// for the define to follow or to be written out, and each other item that
// changed is written anew.
void Rewrite::writeItems(const EntryLines &entry, const std::vector<PlacedItem> &items,
                         const std::vector<std::string> &images, const Candidates &candidates) {
    inPlace.push_back(entry);
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (!items[k].name.empty() && file_.defines.count(items[k].name) != 0) {
            uses[items[k].name].push_back({neededValue(names[items[k].name], items[k], images[k]),
                                           images[k], false, items[k], candidates});
        } else if (images[k] != items[k].bytes) {
            edits.push_back({items[k].line, items[k].begin, items[k].end,
                             itemText(images[k], candidates, file_.systemCandidates)});
        }
    }
}

// The uses of defines in value, which stays as it is.
void Rewrite::keepNames(const std::string &value, int line) {
    std::vector<ValueItem> items;
    readValue(value, names, file_.path, line, &items);
    for (const ValueItem &item : items) {
        if (!item.name.empty() && file_.defines.count(item.name) != 0) {
            uses[item.name].push_back({names[item.name], item.bytes, true, {}, {}});
        }
    }
}

// Every value of a case that is not written anew keeps the defines it uses.
void Rewrite::keepTheRest() {
    for (const TableEntry &entry : file_.entries) {
        const std::string key = keyOf(entry.text);
        if (isValueKey(key) && notKept_.count(entry.lines.front()) == 0) {
            keepNames(entry.text.substr(key.size()), entry.lines.front());
        }
    }
}

// A define whose every use now stands for the same new bytes is written
// anew, in place, and its uses stay; one that still holds somewhere keeps
// its value, and each use that changed is written out. Every use of a define
// comes after it, so from the last define up each one's uses are all known
// when it is reached.
void Rewrite::settleDefines() {
    std::vector<std::pair<int, std::string>> order;
    for (const auto &[name, line] : file_.defineLines) {
        order.emplace_back(line, name);
    }
    std::sort(order.rbegin(), order.rend());
    for (const auto &[line, name] : order) {
        const std::vector<Use> &its = uses[name];
        const bool agree = !its.empty() && std::all_of(its.begin(), its.end(), [&](const Use &use) {
            return use.value && use.value == its.front().value;
        });
        const EntryLines &entry = file_.defines.at(name);
        if (agree && *its.front().value != names[name]) {
            const auto items = placeItems(lines, entry, names, file_.path);
            if (items && !items->empty()) {
                definesWritten.push_back(name);
                names[name] = *its.front().value;
                writeItems(entry, *items, imagesOf(*items, names[name]), file_.systemCandidates);
                continue;
            }
        }
        for (const Use &use : its) {
            if (!use.fixed && use.bytes != use.item.bytes) {
                edits.push_back({use.item.line, use.item.begin, use.item.end,
                                 itemText(use.bytes, use.candidates, file_.systemCandidates)});
            }
        }
        std::string value;
        for (const int number : entry.lines) {
            value += lines[static_cast<std::size_t>(number - 1)] + "\n";
        }
        keepNames(value.substr(entry.key.size()), line);
    }
}

// What is written whole is written with the defines' new values.
void Rewrite::writeFresh() {
    for (const Fresh &entry : fresh) {
        const Candidates candidates = file_.choice.forProgram(
            entry.program, names, file_.systemNames, file_.defineLines, entry.caseLine);
        std::vector<std::string> written;
        for (const FreshValue &value : entry.values) {
            const std::vector<std::string> laid =
                value.word ? std::vector<std::string>{value.key + " " + value.bytes}
                           : layOut(value.key, encode(value.bytes, candidates));
            written.insert(written.end(), laid.begin(), laid.end());
        }
        written.insert(written.end(), entry.after.begin(), entry.after.end());
        changes.push_back({entry.from, entry.to, written});
    }
}

// The items written anew, right to left on each line so that the places of
// those before stay; an item that is gone takes a blank beside it. A line of
// a value that has nothing left on it goes; a value with nothing left is "".
// A define whose value changed only through a define it uses stays as it is,
// and is not said to be written.
void Rewrite::applyEdits() {
    const std::vector<std::string> linesBefore = lines;
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
        return a.line != b.line ? a.line > b.line : a.begin > b.begin;
    });
    for (const Edit &edit : edits) {
        std::string &line = lines[static_cast<std::size_t>(edit.line - 1)];
        std::size_t begin = edit.begin;
        std::size_t end = edit.end;
        if (edit.text.empty() && end < line.size() && line[end] == ' ') {
            ++end;
        } else if (edit.text.empty() && begin > 0 && line[begin - 1] == ' ') {
            --begin;
        }
        line.replace(begin, end - begin, edit.text);
    }
    for (const EntryLines &entry : inPlace) {
        bool empty = true;
        for (std::size_t k = 1; k < entry.lines.size(); ++k) {
            const int number = entry.lines[k];
            if (lines[static_cast<std::size_t>(number - 1)].find_first_not_of(' ') ==
                std::string::npos) {
                changes.push_back({number, number + 1, {}});
            } else {
                empty = false;
            }
        }
        std::string &first = lines[static_cast<std::size_t>(entry.lines.front() - 1)];
        if (empty && first.find_last_not_of(' ') + 1 == entry.key.size()) {
            first = entry.key + " \"\"";
        }
    }
    std::vector<std::string> said;
    for (auto name = definesWritten.rbegin(); name != definesWritten.rend(); ++name) {
        const std::vector<int> &its = file_.defines.at(*name).lines;
        if (std::any_of(its.begin(), its.end(), [&](int number) {
                const auto at = static_cast<std::size_t>(number - 1);
                return lines[at] != linesBefore[at];
            })) {
            said.push_back(file_.path + ":" + std::to_string(its.front()) + ": define " + *name +
                           " recorded");
        }
    }
    definesWritten = said;
    changed = !edits.empty();
}

// The lines that changes replace, from the last up.
void Rewrite::applyChanges() {
    changed = changed || !changes.empty();
    std::sort(changes.begin(), changes.end(),
              [](const Change &a, const Change &b) { return a.from > b.from; });
    for (const Change &change : changes) {
        const auto first = lines.begin() + (change.from - 1);
        lines.erase(first, lines.begin() + (change.to - 1));
        lines.insert(lines.begin() + (change.from - 1), change.lines.begin(), change.lines.end());
    }
}

// The first lines of the entries of the runs stopped at a step.
std::set<int> entriesStoppedAtAStep(const TableFile &file, const std::vector<CaseRun> &runs) {
    std::set<int> entries;
    for (const CaseRun &run : runs) {
        if (stoppedAtAStep(run)) {
            for (const EntryLines &entry : file.entriesOf.at(run.dialogue->name)) {
                entries.insert(entry.lines.front());
            }
        }
    }
    return entries;
}

// A case stopped while a step waited for text that never came runs again
// with its steps waiting for the text the defines hold once they follow the
// other runs (the program may have changed a text that a step and an
// expectation share: then its define follows, in the step too). The defines'
// new values are worked out as if the stopped cases' entries were not there;
// a case whose steps they leave as they were does not run again, nor one
// whose second run does not record either.
void runAgainWithNewDefines(const TableFile &file, std::vector<CaseRun> &runs, Names &stepNames) {
    std::set<int> stopped = entriesStoppedAtAStep(file, runs);
    if (stopped.empty()) {
        return;
    }
    Rewrite first(file, std::move(stopped));
    first.takeRuns(runs);
    stepNames = first.names;
    for (CaseRun &run : runs) {
        const auto now = placedExpects(file, run, stepNames);
        if (!stoppedAtAStep(run) || !now) {
            continue;
        }
        ChildRequest request = run.request;
        for (std::size_t step = 0; step < request.steps.size(); ++step) {
            request.steps[step].expect.clear();
            for (const PlacedItem &item : (*now)[step]) {
                request.steps[step].expect += item.bytes;
            }
        }
        if (stepsOf(request) == stepsOf(run.request)) {
            continue;
        }
        CaseRun again = runCase(*run.dialogue, request, file.names);
        if (again.notRecorded.empty()) {
            again.stepNames = &stepNames;
            run = std::move(again);
        }
    }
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
        for (const RecordedKey &key : recordedKeys()) {
            if (!holds(key.key, key.expected(dialogue.expected), key.value(run->second->result))) {
                wrong += " " + dialogue.name + " (" + key.key + ")";
            }
        }
        if (stepsOf(dialogue.request) != stepsOf(run->second->request)) {
            wrong += " " + dialogue.name + " (its steps)";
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
    std::vector<CaseRun> runs = runCases(file, chosen, standIns);
    Names stepNames;
    runAgainWithNewDefines(file, runs, stepNames);
    Rewrite rewrite(file, {});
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
