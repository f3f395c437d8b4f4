// Whether a case's streams are still what it set up once its program runs.
#pragma once

#include "child.h"

#include <optional>
#include <string>

namespace classicrypt_test {

// A kind that leaves one of fds 0 to 2 closed (stdin-closed, stdout-closed)
// tests a program that finds it closed. Whatever runs in the program's
// process before main may open a file and so get that descriptor: a library
// in LD_PRELOAD does (libfaketime, which reprotest and faketime use, opens
// its shared memory at start-up), and so may a launcher. The program then
// reads or writes that file, and the case tests nothing that it says.
//
// Starts the request's program once more, watched (Linux's ptrace), with
// /dev/null for its streams before the kind rewires them, and compares its
// fds 0 to 2 when it has just been started with those at its end. Returns
// why the set-up was undone; empty when it held (or the kind closes
// nothing); nullopt when this cannot be judged here (not Linux, ptrace not
// allowed, a Windows program under wine, no end in time).
std::optional<std::string> streamsUndone(const ChildRequest &request);

} // namespace classicrypt_test
