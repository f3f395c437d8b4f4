// The developer's guide (HACKING.md) holds commands and points to where the
// rest is: files, CI's steps, the tools' options. These tests check that what
// it points to is there, so that a file renamed, a step or an option dropped,
// or a section that another file cites renamed fails here, at the guide's
// line (or the citing file's) to mend. The lists themselves (the kinds of
// streams, the system's words, what a run may lack) are the runner's --help,
// which prints them from its own tables; a kind or a word that the guide or
// the table's format (the comment at the top of tests/table.cpp) quotes must
// be one the runner has.

#include "runner.h"
#include "table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace classicrypt_test {
namespace {

namespace fs = std::filesystem;

constexpr char TOP[] = CLASSICRYPT_SOURCE_DIR;
constexpr char GUIDE[] = CLASSICRYPT_SOURCE_DIR "/HACKING.md";
constexpr char FORMAT[] = CLASSICRYPT_SOURCE_DIR "/tests/table.cpp";

fs::path top() {
    return TOP;
}

std::string contents(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string bytes = text.str();
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    return bytes;
}

// The line of text that offset is on, from 1.
int lineAt(const std::string &text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// A name that text quotes, and where.
struct Quoted {
    std::string name;
    std::size_t at;
};

// Each match of pattern in text, from `from` up to `to`; the first group
// when the pattern has one.
std::vector<Quoted> matches(const std::string &text, const std::regex &pattern,
                            std::size_t from = 0, std::size_t to = std::string::npos) {
    std::vector<Quoted> found;
    const auto end =
        to == std::string::npos ? text.end() : text.begin() + static_cast<std::ptrdiff_t>(to);
    for (std::sregex_iterator it(text.begin() + static_cast<std::ptrdiff_t>(from), end, pattern),
         last;
         it != last; ++it) {
        const std::size_t group = it->size() > 1 ? 1 : 0;
        found.push_back({it->str(group), from + static_cast<std::size_t>(it->position(group))});
    }
    return found;
}

std::set<std::string> namesIn(const std::string &text, const std::regex &pattern) {
    std::set<std::string> names;
    for (const Quoted &quoted : matches(text, pattern)) {
        names.insert(quoted.name);
    }
    return names;
}

// The files of the source tree, relative to its top: outside build folders
// (any holding a CMakeCache.txt) and git's and node's folders.
const std::vector<fs::path> &treeFiles() {
    static const std::vector<fs::path> files = [] {
        std::vector<fs::path> found;
        for (auto it = fs::recursive_directory_iterator(
                 top(), fs::directory_options::skip_permission_denied);
             it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            if (it->is_directory()) {
                if (name == "build" || name == ".git" || name == "node_modules" ||
                    fs::exists(it->path() / "CMakeCache.txt")) {
                    it.disable_recursion_pending();
                }
            } else if (it->is_regular_file()) {
                found.push_back(fs::relative(it->path(), top()));
            }
        }
        return found;
    }();
    return files;
}

// A line of the guide as it reads to these tests: a shell comment (from a
// blank and '#') left out, and a line that ends in a backslash joined with
// the next, as the shell runs it.
struct GuideLine {
    int number;
    std::string text;
    std::string section; // the "## " heading it is under
};

std::vector<GuideLine> guideLines() {
    std::istringstream guide(contents(GUIDE));
    std::vector<GuideLine> lines;
    std::string section;
    const std::regex comment("\\s#.*");
    bool continued = false;
    int number = 0;
    for (std::string line; std::getline(guide, line);) {
        ++number;
        if (line.rfind("## ", 0) == 0) {
            section = line.substr(3);
        }
        line = std::regex_replace(line, comment, "");
        const bool continues = !line.empty() && line.back() == '\\';
        if (continues) {
            line.pop_back();
        }
        if (continued) {
            lines.back().text += " " + line;
        } else {
            lines.push_back({number, line, section});
        }
        continued = continues;
    }
    return lines;
}

std::set<std::string> ciSteps() {
    std::set<std::string> steps;
    const std::regex step("[0-9][0-9]-(.+)\\.sh");
    for (const fs::directory_entry &entry : fs::directory_iterator(top() / ".ci" / "steps")) {
        std::smatch found;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, found, step)) {
            steps.insert(found.str(1));
        }
    }
    return steps;
}

// The tools the guide runs, each by the words that start it, with the
// options it takes, as its own source declares them.
struct Tool {
    const char *command;
    const char *section; // the guide's section on it, where an option quoted alone is its
    std::set<std::string> options;
    std::regex invocation; // its command, and the words given it up to a closing `
};

std::vector<Tool> tools() {
    const std::regex argument("add_argument\\(\"(--[a-z][a-z-]*)\"");
    // The runner's: each option its strings name (the usage, the parser).
    std::set<std::string> runner;
    const std::string runnerSource = contents(top() / "tests" / "runner_main.cpp");
    for (const Quoted &literal : matches(runnerSource, std::regex("\"((?:[^\"\\\\]|\\\\.)*)\""))) {
        const std::set<std::string> options =
            namesIn(literal.name, std::regex("(--[a-z][a-z_-]*)"));
        runner.insert(options.begin(), options.end());
    }
    std::set<std::string> mutate = namesIn(contents(top() / "tests" / "mutate.py"), argument);
    std::set<std::string> bench = namesIn(contents(top() / "bench" / "run.py"), argument);
    mutate.insert("--help");
    bench.insert("--help");
    const std::set<std::string> ci =
        namesIn(contents(top() / ".ci" / "run"), std::regex("bash \\.ci/run (--[a-z-]+)"));
    const auto startedBy = [](const char *pattern) {
        return std::regex(std::string("(?:^|[\\s/`])") + pattern + "([^`]*)");
    };
    return {
        {"classicrypt_tests", "Tests", runner, startedBy("classicrypt_tests")},
        {"tests/mutate.py", "Mutation pass", mutate, startedBy("tests/mutate\\.py")},
        {"bench/run.py", "Benchmark", bench, startedBy("bench/run\\.py")},
        {".ci/run", "CI", ci, startedBy("\\.ci/run")},
    };
}

std::string shown(const std::set<std::string> &names) {
    std::string text;
    for (const std::string &name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

// Each option the guide gives one of the tools, on the command that starts
// it or quoted alone in the tool's section, is one the tool takes; the
// words given to .ci/run are its steps, and so is each step the guide names
// as CI's.
TEST(Docs, TheGuidesCommandsAreTheTools) {
    const std::vector<Tool> known = tools();
    const std::set<std::string> steps = ciSteps();
    const std::regex optionAlone("`(--[a-z][a-z0-9_-]*)");
    const std::regex stepOfCi("CI's `([a-z0-9-]+)`");
    const auto optionOf = [](const std::string &word) { return word.substr(0, word.find('=')); };
    for (const GuideLine &line : guideLines()) {
        const auto expectOption = [&](const Tool &tool, const std::string &word) {
            if (tool.options.count(optionOf(word)) == 0) {
                ADD_FAILURE_AT(GUIDE, line.number)
                    << tool.command << " takes no option " << optionOf(word) << "; it takes "
                    << shown(tool.options);
            }
        };
        const auto expectStep = [&](const std::string &step) {
            if (steps.count(step) == 0) {
                ADD_FAILURE_AT(GUIDE, line.number)
                    << "CI has no step " << step << "; its steps: " << shown(steps);
            }
        };
        for (const Tool &tool : known) {
            for (const Quoted &words : matches(line.text, tool.invocation)) {
                std::istringstream given(words.name);
                for (std::string word; given >> word;) {
                    if (word.rfind("--", 0) == 0) {
                        expectOption(tool, word);
                    } else if (std::string(tool.command) == ".ci/run") {
                        expectStep(word);
                    }
                }
            }
        }
        for (const Quoted &alone : matches(line.text, optionAlone)) {
            const auto tool = std::find_if(known.begin(), known.end(), [&](const Tool &each) {
                return line.section == each.section;
            });
            if (tool == known.end()) {
                ADD_FAILURE_AT(GUIDE, line.number)
                    << "the option " << alone.name << " is quoted alone in \"" << line.section
                    << "\", which is no tool's section: quote it with its command";
            } else {
                expectOption(*tool, alone.name);
            }
        }
        for (const Quoted &step : matches(line.text, stepOfCi)) {
            expectStep(step.name);
        }
    }
}

// A path the guide names in the source tree (its first folder is one of the
// tree's, and it stands for no file of a build or a pattern) is there; so is
// a source file it names alone (`record.cpp`), somewhere in the tree.
TEST(Docs, TheFilesTheGuideNamesAreThere) {
    std::set<std::string> fileNames;
    for (const fs::path &file : treeFiles()) {
        fileNames.insert(file.filename().string());
    }
    const std::regex pathWord("[A-Za-z0-9_.<>*-]+(?:/[A-Za-z0-9_.<>*-]*)+");
    const std::regex sourceAlone("`([A-Za-z0-9_-]+\\.(?:cpp|h|py|cmake|sh))`");
    for (const GuideLine &line : guideLines()) {
        for (const Quoted &word : matches(line.text, pathWord)) {
            std::string path = word.name;
            while (!path.empty() && path.back() == '.') {
                path.pop_back();
            }
            const std::string first = path.substr(0, path.find('/'));
            if (first.empty() || first == "." || first == ".." || first == "build" ||
                path.find_first_of("<>*") != std::string::npos || !fs::exists(top() / first)) {
                continue;
            }
            if (!fs::exists(top() / path)) {
                ADD_FAILURE_AT(GUIDE, line.number)
                    << "names " << path << ", which the source tree does not have";
            }
        }
        for (const Quoted &name : matches(line.text, sourceAlone)) {
            if (fileNames.count(name.name) == 0) {
                ADD_FAILURE_AT(GUIDE, line.number)
                    << "names " << name.name << ", which no folder of the source tree has";
            }
        }
    }
}

// Each section of the guide that a file of the tree cites (HACKING.md or
// the developer's guide, a comma or 's, then the section's name in double
// quotes, which may wrap onto a comment's next line) is a heading of the
// guide.
TEST(Docs, TheSectionsOtherFilesCiteAreTheGuides) {
    const std::set<std::string> headings =
        namesIn(contents(GUIDE), std::regex("(?:^|\n)#{2,3} ([^\n]+)"));
    const std::regex citation("(?:HACKING\\.md|developer's[\\s#/]+guide)(?:,|'s)[\\s#/]+"
                              "\\\\?\"([^\"\\\\]+)\\\\?\"");
    const std::regex wrap("\\s*\n[\\s#/]*");
    int cited = 0;
    for (const fs::path &file : treeFiles()) {
        const std::string text = file == "HACKING.md" || fs::file_size(top() / file) > 1000000
                                     ? std::string()
                                     : contents(top() / file);
        if (text.find("HACKING.md") == std::string::npos &&
            text.find("developer's") == std::string::npos) {
            continue;
        }
        for (const Quoted &section : matches(text, citation)) {
            ++cited;
            const std::string name = std::regex_replace(section.name, wrap, " ");
            if (headings.count(name) == 0) {
                ADD_FAILURE_AT((top() / file).string().c_str(), lineAt(text, section.at))
                    << "cites the guide's section \"" << name
                    << "\", which HACKING.md has no heading for";
            }
        }
    }
    EXPECT_GT(cited, 0) << "no file of " << TOP
                        << " cites a section of the guide: the search finds none";
}

// The runner's lists are its --help's, and the guide sends the reader there
// for each, in one paragraph: the kinds of streams, the system's words and
// what a run may lack.
TEST(Docs, TheGuideSendsToHelpForTheRunnersLists) {
    std::istringstream guide(contents(GUIDE));
    std::vector<std::string> paragraphs(1);
    for (std::string line; std::getline(guide, line);) {
        if (line.empty()) {
            paragraphs.emplace_back();
        } else {
            paragraphs.back() += " " + line;
        }
    }
    const std::regex blanks("\\s+");
    const auto pointer =
        std::find_if(paragraphs.begin(), paragraphs.end(), [](const std::string &p) {
            return p.find("`build/release/tests/classicrypt_tests --help`") != std::string::npos;
        });
    if (pointer == paragraphs.end()) {
        FAIL() << GUIDE << ": no paragraph quotes `build/release/tests/classicrypt_tests --help`, "
               << "where the runner's lists are";
    }
    const std::string said = std::regex_replace(*pointer, blanks, " ");
    for (const char *list : {"kinds of streams", "system's words", "what a run may lack"}) {
        if (said.find(list) == std::string::npos) {
            ADD_FAILURE() << GUIDE << ": the paragraph that points to the runner's --help does not "
                          << "say that it lists " << list << ":" << said;
        }
    }
}

bool isKind(const std::string &name) {
    return name == "stdin-open" || findStreamKind(name) != nullptr;
}

// A kind's name, quoted in the guide or written in the format, is one the
// table has (or stdin-open, the word beside them); so is a name of the
// system's words.
TEST(Docs, NameOnlyKindsAndWordsTheRunnerHas) {
    const std::string guide = contents(GUIDE);
    const std::string format = contents(FORMAT);
    const std::size_t formatEnd = format.find("namespace classicrypt_test");
    ASSERT_NE(formatEnd, std::string::npos) << FORMAT << ": the format ends where the code starts";
    const std::regex kindInGuide("`((?:stdin|stdout|terminal)-[a-z-]+|terminal)`");
    const std::regex kindInFormat("\\b((?:stdin|stdout|terminal)-[a-z-]*[a-z])");
    const std::regex wordsIn("\\b(E[A-Z0-9]+_TEXT)\\b");
    const auto expectKnown = [](const std::string &path, const std::string &text,
                                const std::vector<Quoted> &found,
                                bool (*known)(const std::string &), const char *what) {
        for (const Quoted &quoted : found) {
            EXPECT_TRUE(known(quoted.name))
                << path << ":" << lineAt(text, quoted.at) << ": names " << what << " "
                << quoted.name << ", which the runner does not have";
        }
    };
    const auto isWords = [](const std::string &name) {
        return std::any_of(systemWords().begin(), systemWords().end(),
                           [&](const SystemWords &words) { return name == words.name; });
    };
    expectKnown(GUIDE, guide, matches(guide, kindInGuide), isKind, "the kind");
    expectKnown(FORMAT, format, matches(format, kindInFormat, 0, formatEnd), isKind, "the kind");
    expectKnown(GUIDE, guide, matches(guide, wordsIn), isWords, "the system's words");
    expectKnown(FORMAT, format, matches(format, wordsIn, 0, formatEnd), isWords,
                "the system's words");
}

} // namespace
} // namespace classicrypt_test
