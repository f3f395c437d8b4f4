// Runs two builds of one program side by side on the same inputs and shows the
// first thing a run lets anyone see that differs between them (--compare):
// what the mutation pass runs to show that a mutant it calls equivalent is
// one. Each input is run on every kind of streams of streamKinds(), with stdin
// ended once everything is typed and with stdin left open; a run is compared
// whole: stdout, stderr, how it ended (exit status, signal, waiting for input
// that never comes, timed out) and, where the runner records it, what stdin
// still held.

#include "runner.h"
#include "table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace classicrypt_test {
namespace {

// One input: what is typed (all at once, or as steps), and where it comes from.
struct Trial {
    std::string what;
    ChildRequest request; // input, steps and later only
};

// ---------------------------------------------------------------- generated entries

// An entry typed at once.
void addTyped(std::vector<Trial> &entries, const std::string &what, const std::string &input) {
    entries.push_back({what, {}});
    entries.back().request.input = input;
}

std::mt19937 seeded() {
    return std::mt19937(20261225); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same every run
}

// randtest: 31 values after "y", on one line or a line each.
std::string typedBits(const std::vector<int> &bits, bool lineEach = false) {
    std::string text = "y\n";
    for (std::size_t i = 0; i < bits.size(); ++i) {
        text += std::to_string(bits[i]);
        text += lineEach || i + 1 == bits.size() ? "\n" : " ";
    }
    return text;
}

// The bits of runs of these lengths, the first run of value first.
std::vector<int> fromRuns(const std::vector<int> &lengths, int first) {
    std::vector<int> bits;
    for (const int length : lengths) {
        bits.insert(bits.end(), static_cast<std::size_t>(length), first);
        first = 1 - first;
    }
    return bits;
}

std::vector<Trial> randtestEntries() {
    std::vector<Trial> entries;
    std::mt19937 generator = seeded();
    const auto add = [&](const std::string &what, const std::string &input) {
        addTyped(entries, what, input);
    };
    // Every count of zeros, zeros first and shuffled.
    for (int zeros = 0; zeros <= 31; ++zeros) {
        std::vector<int> bits(31, 1);
        std::fill_n(bits.begin(), zeros, 0);
        add(std::to_string(zeros) + " zeros first", typedBits(bits));
        std::shuffle(bits.begin(), bits.end(), generator);
        add(std::to_string(zeros) + " zeros shuffled", typedBits(bits, zeros % 2 == 0));
    }
    // Random sequences.
    for (int i = 0; i < 100; ++i) {
        std::vector<int> bits(31);
        for (int &bit : bits) {
            bit = static_cast<int>(below(generator, 2));
        }
        add("random sequence #" + std::to_string(i), typedBits(bits, i % 3 == 0));
    }
    // 16 runs of random lengths, and the expected run lengths in random order,
    // some with two runs' lengths moved by one.
    for (int i = 0; i < 100; ++i) {
        std::vector<int> lengths(16, 1);
        for (int left = 31 - 16; left > 0; --left) {
            ++lengths[below(generator, lengths.size())];
        }
        add("16 runs #" + std::to_string(i), typedBits(fromRuns(lengths, i % 2)));
    }
    for (int i = 0; i < 100; ++i) {
        std::vector<int> lengths = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 5};
        std::shuffle(lengths.begin(), lengths.end(), generator);
        if (i % 2 == 1) {
            const std::size_t from = below(generator, lengths.size());
            const std::size_t to = below(generator, lengths.size());
            if (lengths[from] > 1) {
                --lengths[from];
                ++lengths[to];
            }
        }
        add("expected run lengths #" + std::to_string(i),
            typedBits(fromRuns(lengths, static_cast<int>(below(generator, 2))), i % 4 == 0));
    }
    // Tokens first, in the middle and as the last value, each followed by the
    // values it did not replace.
    const std::vector<int> maximal = fromRuns({4, 1, 2, 1, 1, 2, 2, 5, 3, 2, 1, 3, 1, 1, 1, 1}, 0);
    const std::vector<std::string> tokens = {"9",
                                             "09",
                                             "-9",
                                             "19",
                                             ":",
                                             "1:",
                                             "0:",
                                             "10",
                                             "00001",
                                             "+1",
                                             "-0",
                                             "-1",
                                             "/",
                                             "1x",
                                             "0.5",
                                             "2",
                                             "29",
                                             "20",
                                             "99",
                                             "3",
                                             "+",
                                             "-",
                                             "+-1",
                                             "--0",
                                             "0/",
                                             "/1",
                                             "1-",
                                             "00",
                                             "+0",
                                             "01",
                                             "11",
                                             "0x1",
                                             "1e0",
                                             "\xff",
                                             "12345678901234567890",
                                             "99999999999999999999999999999999999999999",
                                             "0000000000000000000000000001"};
    for (const std::string &token : tokens) {
        for (const std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{30}}) {
            std::string text = "y\n";
            for (std::size_t i = 0; i < maximal.size(); ++i) {
                text += (i == at ? token + " " : "") + std::to_string(maximal[i]) + " ";
            }
            add("token " + escapeBytes(token) + " before value " + std::to_string(at), text + "\n");
        }
    }
    // Mode answers, then the values.
    for (const std::string answer :
         {"y", "yes", "Y", "YES", " y", "\ty", "n", "no", "", "yy", "y ", "y\r", "yes\r", "x"}) {
        add("answer " + escapeBytes(answer), answer + "\n" + typedBits(maximal).substr(2));
    }
    return entries;
}

std::string randomLetters(std::mt19937 &generator, std::size_t length) {
    static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string word;
    for (std::size_t i = 0; i < length; ++i) {
        word += letters[below(generator, letters.size())];
    }
    return word;
}

std::vector<Trial> keyshiftEntries() {
    std::vector<Trial> entries;
    std::mt19937 generator = seeded();
    const auto add = [&](const std::string &what, const std::string &input) {
        addTyped(entries, what, input);
    };
    // Every byte as the plain text's last character and as the key's first.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string c(1, static_cast<char>(byte));
        add("byte " + std::to_string(byte) + " last in the plain text",
            "helloworl" + c + "\nlemon\nhelloworld\nlemon\n");
        add("byte " + std::to_string(byte) + " first in the key",
            "helloworld\n" + c + "emon\nlemon\n");
    }
    // Random words of 1 to 14 letters, keys of 1 to 7.
    for (int i = 0; i < 200; ++i) {
        const std::string word = randomLetters(generator, 1 + below(generator, 14));
        const std::string key = randomLetters(generator, 1 + below(generator, 7));
        std::string both = word;
        both += i % 2 == 0 ? "\n" : " ";
        both += key;
        add("random word and key #" + std::to_string(i), both + "\n");
    }
    // Every letter repeated, in both cases.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const char upper = static_cast<char>(letter - 'a' + 'A');
        add(std::string("letter ") + letter,
            std::string(10, letter) + "\n" + std::string(5, upper) + "\n");
    }
    return entries;
}

std::vector<Trial> dotdashEntries() {
    std::vector<Trial> entries;
    std::mt19937 generator = seeded();
    const auto add = [&](const std::string &what, const std::string &input) {
        addTyped(entries, what, input);
    };
    for (int byte = 0; byte < 256; ++byte) {
        add("byte " + std::to_string(byte), std::string(1, static_cast<char>(byte)) + "\n");
    }
    for (int i = 0; i < 200; ++i) {
        std::string bytes;
        for (std::size_t n = below(generator, 71); n > 0; --n) {
            bytes += static_cast<char>(below(generator, 256));
        }
        add("random bytes #" + std::to_string(i), bytes + (i % 2 == 0 ? "\n" : ""));
    }
    for (std::size_t length = 0; length < 60; ++length) {
        const std::string line = randomLetters(generator, length);
        add("a line of " + std::to_string(length), line + "\n");
        add("a line of " + std::to_string(length) + " without a newline", line);
    }
    return entries;
}

std::vector<Trial> countupEntries() {
    std::vector<Trial> entries = {{"nothing", {}}, {"a line", {}}};
    entries.back().request.input = "1\n";
    return entries;
}

// The entries generated for each program; every program must have some.
struct Generator {
    const char *program;
    std::vector<Trial> (*entries)();
};
constexpr Generator generators[] = {
    {"randtest", randtestEntries},
    {"keyshift", keyshiftEntries},
    {"dotdash", dotdashEntries},
    {"countup", countupEntries},
};

// ---------------------------------------------------------------- runs

// All that a run shows, field by field, in the order they are compared.
using Observed = std::vector<std::pair<std::string, std::string>>;

Observed observed(const ChildResult &result) {
    std::string ending = result.overflowed       ? "flooded its output"
                         : result.timedOut       ? "did not end in time"
                         : result.waitedForInput ? "waits for input that never comes"
                         : result.signal != 0 ? "killed by signal " + std::to_string(result.signal)
                                              : "exit status " + std::to_string(result.exitStatus);
    std::vector<std::pair<std::string, std::string>> fields = {
        {"stdout", result.out},
        {"stderr", result.err},
        {"ending", ending},
        {"line ends without a CR", std::to_string(result.bareLineFeeds)},
        {"unread", result.unreadKnown ? result.unread : "(not known)"},
    };
    return fields;
}

// All that the runs of a request show: its run, or, where its kind faults a
// write, the run with the fault at each write in turn and the one without,
// field by field, each named for its run.
Observed observedRuns(const ChildRequest &request) {
    if (!request.streams->faultsEachWrite) {
        return observed(runChild(request));
    }
    Observed all;
    runAtEachWrite(request, [&](const FaultedRun &run) {
        const std::string at = run.write == 0
                                   ? std::string("without a fault: ")
                                   : "with the fault at write " + std::to_string(run.write) + ": ";
        for (const auto &[field, value] : observed(run.result)) {
            all.emplace_back(at + field, value);
        }
        return true;
    });
    return all;
}

// The first field in which two runs differ, and where; runs of a kind that
// faults each write may differ in how many there are.
std::string firstDifference(const Observed &expected, const Observed &actual) {
    for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        if (i >= expected.size() || i >= actual.size()) {
            const bool more = i < actual.size();
            return (more ? actual : expected)[i].first + ": only in the " +
                   (more ? "actual" : "expected") + " runs";
        }
        if (expected[i] != actual[i]) {
            return expected[i].first + ": " +
                   describeMismatch(expected[i].second, actual[i].second);
        }
    }
    return {};
}

// How many pairs of runs an input gets to settle.
constexpr int SETTLING_PAIRS = 8;

// Runs the two programs on one input until what their runs show settles: a
// pair of runs that agree, or a pair that repeats the pair before it, each
// program the same both times; only that is a difference. Runs that differ
// otherwise (a random draw whose second turns between them, a moment the
// scheduler decides) are run again; runs that do neither in SETTLING_PAIRS
// pairs are no difference, nor shown to be none. a and b hold the first
// runs, then the last; true when they differ, and settled so.
template <typename RunA, typename RunB>
bool settle(Observed &a, Observed &b, const RunA &runA, const RunB &runB, std::size_t &runs) {
    bool repeated = false;
    for (int pair = 1; a != b && !repeated && pair < SETTLING_PAIRS; ++pair) {
        Observed againA = runA();
        Observed againB = runB();
        runs += 2;
        repeated = againA == a && againB == b;
        a = std::move(againA);
        b = std::move(againB);
    }
    return repeated;
}

std::string shownInput(const ChildRequest &request) {
    if (request.steps.empty()) {
        return "input " + excerpt(request.input, 300);
    }
    std::string shown = "steps";
    for (const Step &step : request.steps) {
        shown += "\n    expect " + excerpt(step.expect, 100) + " send " + excerpt(step.send, 100);
    }
    return shown;
}

// Whether a case of that kind may type what request types (the kind's own
// rule, as the table parser applies it).
bool takes(const StreamKind &kind, const ChildRequest &request) {
    return kind.refuses == nullptr || kind.refuses(request) == nullptr;
}

// A terminal line holds at most 4095 bytes before its end (a newline, a CR,
// which the terminal turns into one, or Ctrl+D): what is typed past that while the line is unread
// is thrown away, and how much that is depends on how far typing got before the program ended, a
// moment the scheduler picks. So each line is cut to what the terminal holds.
constexpr std::size_t TERMINAL_LINE_HOLDS = 4095;

std::string cutToTerminalLines(const std::string &text) {
    std::string cut;
    std::size_t inLine = 0;
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == '\x04') {
            inLine = 0;
        } else if (inLine++ >= TERMINAL_LINE_HOLDS) {
            continue;
        }
        cut += c;
    }
    return cut;
}

// The requests of trial on streams of that kind, as a table case of that kind
// could have them, or none when no case of that kind could.
std::vector<ChildRequest> shapedFor(const StreamKind &kind, const Trial &trial) {
    ChildRequest request = trial.request;
    request.streams = &kind;
    if (!kind.typesLater) {
        request.laterInput.clear();
    }
    if (!takes(kind, request) && !request.steps.empty()) {
        // A kind that takes no steps: their answers typed at once.
        for (const Step &step : request.steps) {
            request.input += step.send;
        }
        request.steps.clear();
    }
    if (kind.terminal) {
        // Typed at a terminal, Ctrl+C, Ctrl+Backslash and Ctrl+Z signal the
        // program and Ctrl+S and Ctrl+Q stop and start its output, each at a
        // moment the scheduler picks; DEL, Ctrl+U, Ctrl+W, Ctrl+V and Ctrl+R
        // edit the line the terminal holds, so what is left unread when a
        // program ends depends on how far typing had got: those bytes are
        // left out there.
        const auto typable = [](std::string text) {
            text.erase(std::remove_if(text.begin(), text.end(),
                                      [](char c) {
                                          return c == '\x03' || c == '\x1c' || c == '\x1a' ||
                                                 c == '\x13' || c == '\x11' || c == '\x7f' ||
                                                 c == '\x15' || c == '\x17' || c == '\x16' ||
                                                 c == '\x12';
                                      }),
                       text.end());
            return text;
        };
        request.input = cutToTerminalLines(typable(request.input));
        for (Step &step : request.steps) {
            step.send = typable(step.send);
        }
    }
    if (!takes(kind, request) && request.steps.empty()) {
        // A kind that takes steps only: the input is the answer to a first
        // step, which expects nothing.
        request.steps = {{"", request.input}};
        request.input.clear();
    }
    if (!takes(kind, request)) {
        return {};
    }
    if (kind.hangsUpOnceTyped) {
        // The terminal hands what is typed to its line discipline through a
        // buffer that a kernel worker empties at its own pace: with more
        // typed than a terminal line holds, the program can be seen waiting
        // while bytes are still on their way, and the hang-up then comes at
        // a moment the scheduler picks. Such a trial is no claim's evidence.
        std::size_t typed = request.input.size();
        for (const Step &step : request.steps) {
            typed += step.send.size();
        }
        if (typed > TERMINAL_LINE_HOLDS) {
            return {};
        }
    }
    std::vector<ChildRequest> shaped = {request};
    // A terminal's stdin stays open in any case.
    request.keepStdinOpen = true;
    if (!kind.terminal && takes(kind, request)) {
        shaped.push_back(request);
    }
    return shaped;
}

// Whether program, run once on request's input through plain pipes, draws
// its sequence at random (randtest with none typed). A kind that faults each
// write runs such an input once a write, over more than a second, and the
// seed's second turns between those runs, so they never settle: it is left
// to the kinds that run an input once.
bool drawsAtRandom(const std::string &program, ChildRequest request) {
    DialogueCase probe;
    probe.program = program;
    request.streams = &streamKinds().front();
    return !randomDrawIn(probe, runChild(request), table().names).empty();
}

// Every input that the comparison runs program on, and how many came from
// where.
struct Inputs {
    std::vector<Trial> trials;
    std::size_t fromTable = 0;
    std::size_t hostile = 0;
    std::size_t generated = 0;
};

// Nothing typed first, which every kind takes; then the program's cases of
// the table at path, its hostile inputs and its generated entries. Throws
// std::logic_error, saying where to add them, for a program that has no
// hostile inputs or no generated entries.
Inputs inputsFor(const std::string &program, const std::string &path) {
    const auto *const generator =
        std::find_if(std::begin(generators), std::end(generators),
                     [&](const Generator &g) { return program == g.program; });
    if (generator == std::end(generators)) {
        throw std::logic_error("no entries are generated for " + program +
                               ": add its entry to generators in tests/compare.cpp");
    }
    Inputs inputs;
    inputs.trials = {{"nothing typed", {}}};
    Names names = systemWordNames(build().windows, build().wasi);
    for (const DialogueCase &dialogue : loadTable(path, programs(), &names)) {
        if (dialogue.program == program) {
            ChildRequest request;
            request.input = dialogue.request.input;
            request.steps = dialogue.request.steps;
            request.laterInput = dialogue.request.laterInput;
            inputs.trials.push_back(
                {"table case " + dialogue.name + " (line " + std::to_string(dialogue.line) + ")",
                 request});
            ++inputs.fromTable;
        }
    }
    for (const auto &[what, input] : hostileInputsFor(program)) {
        inputs.trials.push_back({"hostile input: " + what, {}});
        inputs.trials.back().request.input = input;
        ++inputs.hostile;
    }
    const std::vector<Trial> generated = generator->entries();
    inputs.trials.insert(inputs.trials.end(), generated.begin(), generated.end());
    inputs.generated = generated.size();
    return inputs;
}

// Runs that differ count as a difference only once the same pair shows twice
// in a row; a pair that agrees settles them as the same; runs that never
// repeat are neither.
TEST(Compare, CountsOnlyADifferenceThatShowsTwice) {
    const auto shows = [](const std::string &out) { return Observed{{"stdout", out}}; };
    struct Runs {
        std::vector<std::string> a, b; // what each program's runs after the first show
        bool differs;                  // settle's verdict
        std::string lastA, lastB;      // the runs it ends with
        std::size_t runs;              // runs it made
    };
    const Runs cases[] = {
        {{"x"}, {"y"}, true, "x", "y", 2},            // the same difference twice
        {{"x"}, {"x"}, false, "x", "x", 2},           // a moment: then they agree
        {{"z", "x"}, {"w", "x"}, false, "x", "x", 4}, // another difference, then agreement
        {{"x", "z", "z"}, {"w", "w", "w"}, true, "z", "w", 6},
        {{"x", "x", "x", "x", "x", "x", "x"},
         {"1", "2", "3", "4", "5", "6", "7"},
         false,
         "x",
         "7",
         14}, // never twice alike: no difference, and not the same
    };
    for (const Runs &expected : cases) {
        Observed a = shows("x");
        Observed b = shows("y");
        std::size_t nextA = 0;
        std::size_t nextB = 0;
        std::size_t runs = 0;
        const bool differs = settle(
            a, b, [&] { return shows(expected.a.at(nextA++)); },
            [&] { return shows(expected.b.at(nextB++)); }, runs);
        EXPECT_EQ(differs, expected.differs) << expected.lastB;
        EXPECT_EQ(a, shows(expected.lastA)) << expected.lastB;
        EXPECT_EQ(b, shows(expected.lastB)) << expected.lastB;
        EXPECT_EQ(runs, expected.runs) << expected.lastB;
    }
}

// Every program of the build has all that the suite takes for it: cases in
// the table, hostile inputs and generated entries. A program without cases
// is not tested at all.
TEST(Programs, EachHasItsCasesAndInputs) {
    for (const std::string &program : programs()) {
        try {
            EXPECT_NE(inputsFor(program, table().path).fromTable, 0U)
                << "no case of " << table().path << " runs " << program
                << ": add its cases to the table";
        } catch (const std::logic_error &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// The comparison tells a program from another one put in its place, and says
// where: the first difference, on the first kind of streams. randtest takes
// no part: with nothing typed it draws at random, which settles only where a
// run takes well under a second (not under valgrind), so that a comparison
// with it would say it does not settle.
TEST(Compare, TellsAnotherProgramFromTheProgram) {
    char folder[] = "/tmp/classicrypt-compare-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string table = std::string(folder) + "/empty-table.txt";
    std::ofstream(table).put('\n');
    std::vector<std::string> all = programs();
    all.erase(std::remove(all.begin(), all.end(), "randtest"), all.end());
    ASSERT_GE(all.size(), 2U);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string &other = all[(i + 1) % all.size()];
        const std::string link = programFile(all[i], folder);
        const std::string target = programFile(other);
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        std::ostringstream shown;
        EXPECT_EQ(compare(build().programsDir, {folder}, all[i], table, 0, 1, shown), 1);
        EXPECT_NE(shown.str().find(std::string(folder) + ": differs from " + build().programsDir +
                                   " on streams " + streamKinds().front().name + ", nothing typed"),
                  std::string::npos)
            << shown.str();
        ::unlink(link.c_str());
    }
    ::unlink(table.c_str());
    ::rmdir(folder);
}

} // namespace

int compare(const std::string &dirA, const std::vector<std::string> &dirsB,
            const std::string &program, const std::string &table, std::size_t part,
            std::size_t parts, std::ostream &out) {
    const Inputs inputs = inputsFor(program, table);
    const std::vector<Trial> &trials = inputs.trials;

    // Every input on every kind, as a case of that kind could have it: each
    // run is made when its turn comes, so that the inputs are held once.
    std::vector<const StreamKind *> kinds;
    std::string kindNames;
    std::vector<std::string> notTried;
    for (const StreamKind &kind : streamKinds()) {
        const std::string skipped = whySkipped(kind).reason;
        if (skipped.empty()) {
            kinds.push_back(&kind);
            kindNames += std::string(" ") + kind.name;
        } else {
            notTried.push_back(skipped);
        }
    }

    // Each program of dirsB against the one of dirA, on this part's share of
    // the runs, until it differs; the first input on which its runs did not
    // settle is kept too.
    std::vector<std::string> differences(dirsB.size());
    std::vector<std::string> unsettled(dirsB.size());
    std::size_t runs = 0;
    std::size_t compared = 0;
    std::size_t made = 0;
    for (const StreamKind *kind : kinds) {
        // A kind that faults each write runs an input once a write: it takes
        // the table's cases, which take each course of a dialogue, and not
        // the hostile inputs and generated entries, which vary the bytes a
        // dialogue reads far more than the course its writes take.
        const std::size_t taken = kind->faultsEachWrite ? 1 + inputs.fromTable : trials.size();
        for (std::size_t t = 0; t < taken; ++t) {
            const Trial &trial = trials[t];
            const std::vector<ChildRequest> shaped = shapedFor(*kind, trial);
            for (const ChildRequest &request : shaped) {
                if (made++ % parts != part) {
                    continue;
                }
                const ChildRequest a = requestFor(program, request, dirA);
                if (kind->faultsEachWrite && drawsAtRandom(program, a)) {
                    continue;
                }
                ++compared;
                const std::string &what = trial.what;
                std::optional<Observed> first;
                for (std::size_t k = 0; k < dirsB.size(); ++k) {
                    if (!differences[k].empty() || !unsettled[k].empty()) {
                        continue;
                    }
                    const ChildRequest b = requestFor(program, request, dirsB[k]);
                    const auto runA = [&] { return observedRuns(a); };
                    const auto runB = [&] { return observedRuns(b); };
                    if (!first) {
                        first = runA();
                        ++runs;
                    }
                    Observed second = runB();
                    ++runs;
                    const bool repeated = settle(*first, second, runA, runB, runs);
                    // A program whose runs do not settle is not compared
                    // further: its claim is not shown either way.
                    std::string &shown = repeated ? differences[k] : unsettled[k];
                    if (*first != second && shown.empty()) {
                        shown = "on streams ";
                        shown += kind->name;
                        shown += request.keepStdinOpen ? " with stdin left open, " : ", ";
                        shown += what + "\n  " + shownInput(request);
                        shown += "\n  " + firstDifference(*first, second);
                        shown += repeated ? ""
                                          : "\n  (the last of " + std::to_string(SETTLING_PAIRS) +
                                                " pairs of runs, no two alike)";
                        shown += "\n  (expected: " + dirA;
                        shown += "/" + program + ", actual: ";
                        shown += dirsB[k];
                        shown += "/" + program + ")";
                    }
                }
            }
        }
    }
    int status = notTried.empty() ? 0 : 1;
    for (std::size_t k = 0; k < dirsB.size(); ++k) {
        if (differences[k].empty() && !unsettled[k].empty()) {
            out << dirsB[k] << ": does not settle beside " << dirA << " " << unsettled[k] << "\n";
            status = 1;
        } else if (differences[k].empty()) {
            out << dirsB[k] << ": the same as " << dirA << " on " << compared << " of " << made
                << " runs of " << program << " (" << trials.size()
                << " inputs: " << inputs.fromTable << " table cases, " << inputs.hostile
                << " hostile inputs, " << inputs.generated << " generated entries; on streams"
                << kindNames
                << ", with stdin ended and left open where the kind allows; the kinds that "
                   "fault each write on nothing typed and the table cases)\n";
        } else {
            out << dirsB[k] << ": differs from " << dirA << " " << differences[k] << "\n";
            status = 1;
        }
    }
    for (const std::string &why : notTried) {
        out << program << ": not tried: " << why << "\n";
    }
    out << program << ": " << runs << " runs\n";
    return status;
}

} // namespace classicrypt_test
