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
    int line = 0; // where the case starts in the table file
    std::string program;
    ChildRequest request; // what is typed and how the streams are set up; the
                          // runner adds the command and the build's settings
    Expected expected;
};

// Reads the table; throws std::runtime_error naming the file and line of a
// malformed entry and what is wrong with it.
std::vector<DialogueCase> loadTable(const std::string &path);

} // namespace classicrypt_test
