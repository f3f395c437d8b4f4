// The dialogue table: each case names a program, what is typed, the exact
// bytes expected on stdout and stderr, and the exit status.
#pragma once

#include "child.h"

#include <string>
#include <vector>

namespace classicrypt_test {

// What a case expects of the program's run.
struct Expected {
    std::string out;
    int status = 0;
    std::string err;          // what stderr holds (nothing, unless the case says)
    bool errIsPrefix = false; // err is only how stderr begins, and it must say more
};

struct DialogueCase {
    std::string name;
    std::string file; // the table file the case is in
    int line = 0;     // where the case starts in it
    std::string program;
    ChildRequest request; // what is typed and how the streams are set up; the
                          // runner adds the command and the build's settings
    Expected expected;
};

// Reads the table, whose cases may name only the given programs; throws
// std::runtime_error naming the file and line of a malformed entry and what
// is wrong with it.
std::vector<DialogueCase> loadTable(const std::string &path,
                                    const std::vector<std::string> &programs);

} // namespace classicrypt_test
