// The dialogue table: each case names a program, what is typed, the exact
// bytes expected on stdout and the exit status.
#pragma once

#include "child.h"

#include <string>
#include <vector>

namespace classicrypt_test {

struct DialogueCase {
    std::string name;
    int line = 0; // where the case starts in the table file
    std::string program;
    std::string input;
    std::string laterInput; // stdout-fails-once: typed once the full pipe is emptied
    std::vector<Step> steps;
    bool keepStdinOpen = false;
    Redirect redirect = Redirect::Pipes;
    std::string expectedOut;
    int expectedStatus = 0;
    bool stderrExpected = false; // stderr must then begin with stderrPrefix and go on
                                 // past it: a message of the program's own
    std::string stderrPrefix;
};

// Reads the table; throws std::runtime_error naming the file and line of a
// malformed entry and what is wrong with it.
std::vector<DialogueCase> loadTable(const std::string &path);

} // namespace classicrypt_test
