// What the developer's guide (HACKING.md) and the table's format (the
// comment at the top of tests/table.cpp) say of the kinds of streams, of the
// system's words and of what a run may lack is what the runner has: the
// guide's lists of them are the runner's, in its order, and a name in either
// text that looks like one is one. A kind or a word added, renamed or
// dropped fails here until the texts follow, at the line to mend.

#include "runner.h"
#include "table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace classicrypt_test {
namespace {

constexpr char GUIDE[] = CLASSICRYPT_SOURCE_DIR "/HACKING.md";
constexpr char FORMAT[] = CLASSICRYPT_SOURCE_DIR "/tests/table.cpp";

std::string contents(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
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

// The names quoted (`name`) in the guide's list that starts with `opening`
// and ends at the first full stop after it; fails the test when the guide
// has no such list.
std::vector<Quoted> listIn(const std::string &guide, const std::string &opening) {
    // The opening as the guide may wrap it: a line break for any blank.
    std::string pattern;
    for (const char c : opening) {
        if (c == ' ') {
            pattern += "\\s+";
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            pattern += '\\';
        }
        pattern += c;
    }
    std::smatch found;
    const bool listed = std::regex_search(guide, found, std::regex(pattern));
    const std::size_t from =
        listed ? static_cast<std::size_t>(found.position(0)) : std::string::npos;
    if (from == std::string::npos) {
        ADD_FAILURE_AT(GUIDE, 1) << "the guide has no list that starts \"" << opening
                                 << "\"; this test reads it there";
        return {};
    }
    const std::size_t to = guide.find('.', from + static_cast<std::size_t>(found.length(0)));
    return matches(guide, std::regex("`([A-Za-z0-9_-]+)`"), from, to);
}

// The list in the guide names exactly `want`, in that order.
void expectList(const std::string &guide, const std::string &opening,
                const std::vector<std::string> &want) {
    const std::vector<Quoted> listed = listIn(guide, opening);
    const int line = lineAt(guide, listed.empty() ? 0 : listed.front().at);
    std::vector<std::string> names;
    names.reserve(listed.size());
    for (const Quoted &quoted : listed) {
        names.push_back(quoted.name);
    }
    std::string shown;
    for (const std::string &name : want) {
        shown += (shown.empty() ? "`" : ", `") + name + "`";
    }
    EXPECT_EQ(names, want) << GUIDE << ":" << line << ": the list \"" << opening
                           << "\" is not the runner's; it should read: " << shown;
}

std::vector<std::string> kindNames() {
    std::vector<std::string> names;
    for (const StreamKind &kind : streamKinds()) {
        names.emplace_back(kind.name);
    }
    return names;
}

bool isKind(const std::string &name) {
    return name == "stdin-open" || findStreamKind(name) != nullptr;
}

TEST(Docs, TheGuideListsTheKindsOfTheTable) {
    expectList(contents(GUIDE), "The kinds, in the order of their table:", kindNames());
}

TEST(Docs, TheGuideListsTheSystemsWords) {
    std::vector<std::string> names;
    for (const SystemWords &words : systemWords()) {
        names.emplace_back(words.name);
    }
    expectList(contents(GUIDE),
               "the C library's words for an error instead of spelling them out:", names);
}

TEST(Docs, TheGuideListsWhatARunMayLack) {
    std::vector<std::string> names;
    for (const Need &need : needs()) {
        names.emplace_back(need.name);
    }
    expectList(contents(GUIDE), "the names, as `needs()` lists them:", names);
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
