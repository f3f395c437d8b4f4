// What every test of the runner shares: which build of the programs it runs
// and how to start one of them.
#pragma once

#include "child.h"

#include <string>
#include <vector>

namespace classicrypt_test {

struct Build {
    std::string programsDir;           // where the programs are
    std::vector<std::string> launcher; // e.g. wine64 or valgrind, with its options
    bool windows = false;              // programs end in .exe; table cases check CRLF line ends
    double timeoutSeconds = 10.0;
};

const Build &build();

// `request` (what is typed, the streams), made to start `program` of the
// build under test.
ChildRequest requestFor(const std::string &program, ChildRequest request = {});

// The programs of the build, as the build lists them.
const std::vector<std::string> &programs();

// Runs `program` with `input` typed at once, its streams set up as the kind
// of that name says.
ChildResult runProgram(const std::string &program, const std::string &input,
                       const std::string &streams = "pipes");

} // namespace classicrypt_test
