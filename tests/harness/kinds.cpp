// The kinds of streams a case can give its program: each kind's hooks, in
// the order of a run, and the kinds' table. The streams themselves are made
// in streams.cpp.
#include "run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace classicrypt_test {

// A terminal is no stream that ends once everything is typed: the program
// must end by itself, or the person at it types Ctrl+D. It is closed when the
// run ends.
void leaveOpen(int & /*fd*/) {}

namespace {

Lack withoutHangUp() {
    Lack terminal = withoutTerminal();
    return terminal.reason.empty() ? withoutSyscallView() : terminal;
}

Lack withoutTerminalWriteFaults() {
    Lack terminal = withoutTerminal();
    return terminal.reason.empty() ? withoutWriteFaults() : terminal;
}

} // namespace

// The child's side of a terminal: it becomes the child's controlling terminal,
// as a login's is, so that the child is in its foreground and Ctrl+C would
// interrupt it. A terminal that hangs up sends its foreground SIGHUP, which
// would end the program before it met the hung-up terminal at all; the child
// ignores it, as under nohup, so that the case sees what the program does
// when its reads end and its writes fail (EIO).
void takeTerminal() {
    ::ioctl(0, TIOCSCTTY, 0);
    ::signal(SIGHUP, SIG_IGN);
}

namespace {

// The child's side of the kinds: runs once fds 0 to 2 are the pipes.
void closeStdin() {
    ::close(0);
}

void stdinFromRoot() {
    const int root = ::open("/", O_RDONLY | O_DIRECTORY);
    if (root < 0 || ::dup2(root, 0) < 0) {
        setupFailed("opening / as stdin");
    }
    ::close(root);
}

void closeStdout() {
    ::close(1);
}

// As some parents leave it for their children (a shell started with it
// ignored, a program that ignores it and starts another).
void ignoreSigpipe() {
    ::signal(SIGPIPE, SIG_IGN);
}

void stdoutToFull() {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0 || ::dup2(full, 1) < 0) {
        setupFailed("opening /dev/full as stdout");
    }
    ::close(full);
}

// The kinds' hooks, in the order of a run: setUp, inChild (above), eachTurn,
// endStdin (above), afterEnd.

void stdinPipe(Run &run) {
    int ends[2];
    makePipe(ends);
    run.childIn = ends[0];
    run.typedInto = ends[1];
}

void stdoutPipe(Run &run) {
    int ends[2];
    makePipe(ends);
    run.childOut = ends[1];
    run.screen = ends[0];
}

} // namespace

void setUpPipes(Run &run) {
    stdinPipe(run);
    stdoutPipe(run);
}

namespace {

// The runner keeps the child's end too: to see that nothing typed still
// waits there unread (Typist::allDelivered).
void setUpResetConnection(Run &run) {
    int ends[2];
    connectedSockets(ends);
    run.childIn = ends[0];
    run.kept = ends[0];
    run.typedInto = ends[1];
    stdoutPipe(run);
}

// Whether the file for stdin has CRLF line ends: as typed under windowsText,
// unless the request asks for the other line ends.
bool crlfFile(const ChildRequest &request) {
    return request.windowsText != request.otherLineEnds;
}

// The input is in the file before the program starts, and the steps' answers
// after it, as the kinds that fault a write take them; nothing is typed.
void stdinFile(Run &run) {
    int ends[2];
    makeStdinFile(ends);
    std::string input = run.request.input;
    for (const Step &step : run.request.steps) {
        input += step.send;
    }
    writeAll(ends[1], crlfFile(run.request) ? toWindowsText(input) : input);
    ::close(ends[1]);
    run.childIn = ends[0];
    run.kept = ends[0];
}

void setUpStdinFile(Run &run) {
    stdinFile(run);
    stdoutPipe(run);
}

// The file, the terminal for stdout, and the socket the child hands the
// listener of its writes over. The runner reads the terminal's master, and
// keeps a descriptor of its slave side (in outLeft), so that what the
// program wrote stays there to read once the program has gone.
void setUpFileToTerminal(Run &run) {
    stdinFile(run);
    int ends[2];
    makeTerminal(ends);
    run.childOut = ends[0];
    run.outLeft = closeOnExec(::dup(ends[0]));
    run.screen = ends[1];
    setUpHandOver(run);
}

// In the child: SIGHUP at its default, whatever the runner's parent left
// (nohup ignores it), then each write to stdout waits for the runner.
void sighupAtItsDefault() {
    ::signal(SIGHUP, SIG_DFL);
    filterWritesInChild();
}

// The file and a pipe, and the socket the child hands the listener of its
// reads over.
void setUpReadFails(Run &run) {
    setUpStdinFile(run);
    setUpHandOver(run);
}

void setUpReaderGone(Run &run) {
    setUpPipes(run);
    closeFd(run.screen);
}

// The pipe is full when the program starts, so that its first write fails.
// The flag belongs to the pipe's write end, which the child shares.
void setUpFailsOnce(Run &run) {
    setUpPipes(run);
    ::fcntl(run.childOut, F_SETFL, O_NONBLOCK);
    run.filledWith = fillPipe(run.childOut);
    run.stdoutFull = true;
}

// The child has read all it was given, after its first (failed) write, and
// waits in a read for more (or has ended): empty the pipe, and type `later`.
// Not before it waits, where the runner can see that (proc-syscall): the
// writes it makes for what it has read would then fail or not as the
// scheduler decides.
void emptyOnceAllIsRead(Run &run) {
    static const bool seesWaits = withoutHangUp().reason.empty();
    if (run.stdoutFull && ((run.typist.allTyped() && run.typist.allRead() &&
                            (!seesWaits || waitsForHangUp(run.pid, true))) ||
                           run.exited)) {
        discard(run.screen, run.filledWith);
        run.stdoutFull = false;
        run.typist.typeLater(run.request.laterInput);
    }
}

} // namespace

// stdout is the terminal too; the runner reads it from the master, through a
// descriptor of its own, and keeps the slave side: to read what is left
// unread at the end, or to stop the terminal's output before a hang-up.
void setUpTerminal(Run &run) {
    int ends[2];
    makeTerminal(ends);
    run.childIn = ends[0];
    run.childOut = ends[0];
    run.kept = ends[0];
    run.typedInto = ends[1];
    run.screen = closeOnExec(::dup(ends[1]));
}

namespace {

// The output stopped, as by Ctrl+S: the program's first write to it waits.
void setUpStoppedTerminal(Run &run) {
    setUpTerminal(run);
    if (::tcflow(run.kept, TCOOFF) != 0) {
        fatal("stopping the terminal's output");
    }
}

// Once everything is typed and the program waits where the kind says, what
// it wrote so far is read, and the runner closes the master, which hangs up
// the terminal. Its output is stopped first (as by Ctrl+S): a read that the
// hang-up ends (EIO) returns while the kernel is still hanging up the
// terminal, and a write in that moment would still go through; stopped, it
// waits, and the hang-up fails it (EIO) as it fails every later one.
void hangUpOnceItWaits(Run &run, bool inRead) {
    if (run.hungUp || run.exited || !run.typist.allTyped() || !run.typist.allDelivered(run.kept) ||
        !waitsForHangUp(run.pid, inRead)) {
        return;
    }
    run.readScreen();
    if (::tcflow(run.kept, TCOOFF) != 0) {
        fatal("stopping the terminal's output");
    }
    run.typist.close();
    closeFd(run.screen);
    closeFd(run.kept);
    run.hungUp = true;
}

void hangUpInRead(Run &run) {
    hangUpOnceItWaits(run, true);
}

void hangUpInWrite(Run &run) {
    hangUpOnceItWaits(run, false);
}

// Read before the master closes, which would hang the terminal up; the
// program has ended, so nothing more of it is read. What is left is given as
// the terminal holds it once typed: a CR turned into a newline, and Ctrl+D,
// which ends a line, held as a zero byte. The text not typed yet, and the
// text typed so late that the terminal takes it in only after the switch to
// non-canonical mode, are given so too: what is left unread must not depend
// on how far typing had got when the program ended.
void readRestOfTerminal(Run &run) {
    std::string unread = restOfTerminal(run.kept) + run.typist.untyped();
    for (char &c : unread) {
        c = c == '\r' ? '\n' : c == '\x04' ? '\0' : c;
    }
    run.result.unread = unread;
    run.result.unreadKnown = true;
}

// Of a file with CRLF line ends, the rest is given with LF ones, as typed;
// a rest that is not the CRLF form of a text (the program took a line's CR
// and left its LF, say) is given as it is, so that it shows.
void readRestOfFile(Run &run) {
    run.result.unread = restOfFile(run.kept);
    if (crlfFile(run.request)) {
        const std::string typed = fromWindowsText(run.result.unread);
        if (toWindowsText(typed) == run.result.unread) {
            run.result.unread = typed;
        }
    }
    run.result.unreadKnown = true;
}

// ---- The kinds that end a run, or fail it, at one write of its dialogue,
// each in turn: a program killed there does not reach the C library's own
// give-back at exit, so one that gives back what stdin's buffer read past
// the dialogue must have done so before that write. The runner learns the
// writes from a first run of the same input, whose stdout is a packet pipe:
// each write takes a packet of its own (a page at most), read one at a time.

// Takes one packet out of stdout's pipe, if one is there: the first
// `filledWith` are the runner's own, the others the program's output.
bool takePacket(Run &run) {
    char buffer[65536];
    const ssize_t got = run.screen < 0 ? -1 : ::read(run.screen, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    if (run.taken++ >= run.filledWith) {
        run.result.out.append(buffer, static_cast<std::size_t>(got));
        run.packets.push_back(static_cast<std::size_t>(got));
    }
    return true;
}

void takeEveryPacket(Run &run) {
    while (takePacket(run)) {
    }
}

// The first run: stdin the file, stdout a packet pipe that the runner
// empties at each turn, noting each packet's size.
void setUpFirstRun(Run &run) {
    stdinFile(run);
    int ends[2];
    makePacketPipe(ends);
    run.childOut = ends[1];
    run.screen = ends[0];
    setNonBlocking(run.screen, true);
    run.stdoutFull = true; // read by the kind, not by the runner's turns
}

constexpr StreamKind FIRST_RUN = [] {
    StreamKind kind{"stdin-file, stdout a packet pipe"};
    kind.setUp = setUpFirstRun;
    kind.eachTurn = takeEveryPacket;
    kind.afterEnd = takeEveryPacket;
    return kind;
}();

// The sizes of the writes to stdout of a run of the same input; none when
// that run did not end by itself.
std::vector<std::size_t> writesOfAFirstRun(const ChildRequest &request) {
    ChildRequest first = request;
    first.streams = &FIRST_RUN;
    Run run(first);
    run.runToEnd();
    const ChildResult &result = run.result;
    return result.timedOut || result.waitedForInput || result.overflowed ||
                   !result.setupFailed.empty()
               ? std::vector<std::size_t>{}
               : run.packets;
}

// The writes of the run: the request's, or a first run's when it gives none
// (kept in the result, for the runs of the other writes); and the bytes that
// those before the faulted one write. False when the request faults none of
// them.
bool faultedWrite(Run &run, std::size_t &before) {
    const std::size_t at = run.request.faultAt;
    run.result.writes =
        at != 0 && run.request.writes.empty() ? writesOfAFirstRun(run.request) : run.request.writes;
    const std::vector<std::size_t> &writes = run.result.writes;
    before = 0;
    for (std::size_t i = 0; i + 1 < at && i < writes.size(); ++i) {
        before += writes[i];
    }
    return at != 0 && at <= writes.size();
}

// stdin-file-reader-leaves: stdout is a packet pipe, full of the runner's
// one-byte packets when the program starts. The runner takes out as many
// packets as the writes before the faulted one need, no more: that write
// then finds the pipe full and waits, and the reader leaves. Without a
// fault, the runner takes out every packet.
void setUpReaderLeaves(Run &run) {
    std::size_t before = 0;
    const bool faulted = faultedWrite(run, before);
    stdinFile(run);
    int ends[2];
    makePacketPipe(ends);
    run.childOut = ends[1];
    run.screen = ends[0];
    setNonBlocking(run.screen, true);
    setNonBlocking(run.childOut, true);
    for (char byte = 'x'; ::write(run.childOut, &byte, 1) == 1;) {
        ++run.filledWith;
    }
    if (errno != EAGAIN) {
        fatal("filling the pipe");
    }
    setNonBlocking(run.childOut, false); // the program's writes wait
    run.stdoutFull = true;               // read by the kind, not by the runner's turns
    run.faultedAt = faulted ? run.request.faultAt : 0;
    run.beforeFault = before;
}

// Each turn takes out what the writes before the faulted one need. Once all
// of them are in the pipe and the program waits in a write to stdout, that
// is the faulted one: what the pipe holds is copied (tee leaves it in the
// pipe, so no packet gets through), and the reader leaves.
void leaveAtTheFaultedWrite(Run &run) {
    if (run.faultedAt == 0) {
        takeEveryPacket(run);
    }
    if (run.hungUp || run.exited || run.faultedAt == 0) {
        return;
    }
    while (run.taken + 1 < run.faultedAt && takePacket(run)) {
    }
    const std::size_t ownLeft = run.filledWith - std::min(run.taken, run.filledWith);
    const auto held = static_cast<std::size_t>(unreadInPipe(run.screen));
    if (run.taken + 1 < run.faultedAt || held < ownLeft ||
        run.result.out.size() + held - ownLeft != run.beforeFault ||
        !waitsForHangUp(run.pid, false)) {
        return;
    }
    int copy[2];
    makePipe(copy);
    closeOnExec(copy[0]);
    closeOnExec(copy[1]);
#ifdef __linux__
    const ssize_t copied = held == 0 ? 0 : ::tee(run.screen, copy[1], held, SPLICE_F_NONBLOCK);
#else
    const ssize_t copied = -1; // no kind of this system's sees where a program waits
#endif
    ::close(copy[1]);
    run.outLeft = copy[0];
    if (copied != static_cast<ssize_t>(held)) {
        fatal("copying what the pipe holds");
    }
    closeFd(run.screen);
    run.hungUp = true;
}

// What the pipe held when its reader left (the runner's own packets left
// out), or, when it did not leave, what the program wrote; then the rest of
// stdin's file.
void readWhatWasLeft(Run &run) {
    if (run.outLeft >= 0) {
        std::string held;
        drainReady(run.outLeft, held);
        const std::size_t ownLeft = run.filledWith - std::min(run.taken, run.filledWith);
        run.result.out += held.substr(std::min(ownLeft, held.size()));
    }
    takeEveryPacket(run);
    readRestOfFile(run);
}

// stdin-file-size-limit: stdout is a regular file, and the program may
// write no file past FILE_SIZE_LIMIT. Its output is put so that the faulted
// write's first byte would land past the limit: that write raises SIGXFSZ
// (or fails, EFBIG), writing nothing. Without a fault, the limit is far.
constexpr off_t FILE_SIZE_LIMIT = off_t{1} << 30;

void setUpSizeLimit(Run &run) {
    std::size_t before = 0;
    const bool faulted = faultedWrite(run, before);
    stdinFile(run);
    int ends[2];
    makeStdinFile(ends); // a file as any other, unlinked: here for stdout
    run.childOut = ends[1];
    run.outLeft = ends[0];
    run.outFrom = faulted ? FILE_SIZE_LIMIT - static_cast<off_t>(before) : 0;
    if (::lseek(run.childOut, run.outFrom, SEEK_SET) != run.outFrom) {
        fatal("placing stdout in its file");
    }
}

// In the child; no core file for SIGXFSZ.
void limitFileSize() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        (limit.rlim_max != RLIM_INFINITY &&
         limit.rlim_max < static_cast<rlim_t>(FILE_SIZE_LIMIT))) {
        setupFailed("the file-size limit (ulimit -f) is below the one this kind sets");
    }
    limit.rlim_cur = static_cast<rlim_t>(FILE_SIZE_LIMIT);
    rlimit noCore{};
    ::getrlimit(RLIMIT_CORE, &noCore);
    noCore.rlim_cur = 0;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0) {
        setupFailed("setting the file-size limit");
    }
}

// In the child: the limit as above, with SIGXFSZ ignored, as some parents
// leave it, so that the write past the limit fails (EFBIG) instead.
void limitFileSizeSigxfszIgnored() {
    limitFileSize();
    ::signal(SIGXFSZ, SIG_IGN);
}

void readStdoutFile(Run &run) {
    char buffer[65536];
    ssize_t got = 0;
    for (off_t at = run.outFrom; (got = ::pread(run.outLeft, buffer, sizeof buffer, at)) > 0;
         at += got) {
        run.result.out.append(buffer, static_cast<std::size_t>(got));
    }
    readRestOfFile(run);
}

// What the table must not ask of a kind, as the parser says it after the
// kind's name.
const char *needsInputOnly(const ChildRequest &request) {
    return request.input.empty() || !request.steps.empty()
               ? " needs an input, and no answers in its stdout"
               : nullptr;
}

const char *needsNoStepsNorOpen(const ChildRequest &request) {
    return !request.steps.empty() || request.keepStdinOpen
               ? " takes an input, no answers in its stdout and no stdin-open"
               : nullptr;
}

// What is left unread at each faulted write follows from the answers marked
// in stdout: they are the file.
const char *needsStepsOnly(const ChildRequest &request) {
    return request.steps.empty() || !request.input.empty() || request.keepStdinOpen
               ? " takes answers marked in its stdout (they are the file), no input and no "
                 "stdin-open"
               : nullptr;
}

// A terminal that stays, or hangs up once the last answer is read: a program
// that answers prompts has its answers marked in stdout, each typed once the
// text before it shows; one that reads nothing is typed nothing.
const char *needsStepsOrNothing(const ChildRequest &request) {
    return !request.input.empty()
               ? " takes answers marked in its stdout, or nothing typed; no input"
               : nullptr;
}

const char *takesNothing(const ChildRequest &request) {
    return !request.input.empty() || !request.steps.empty() ? " takes no input and no steps"
                                                            : nullptr;
}

} // namespace

namespace {

// What Node, which runs a WebAssembly program under WASI, does to the streams
// and signals it is started with, before the program runs.
constexpr const char *NODE_OPENS_CLOSED_FDS =
    "Node opens /dev/null as each of fds 0 to 2 that is closed when it starts";
constexpr const char *NODE_IGNORES_SIGPIPE =
    "Node ignores SIGPIPE: a write to a pipe without a reader fails (EPIPE), as "
    "stdout-reader-gone-sigpipe-ignored pins";
constexpr const char *NODE_RESETS_SIGHUP =
    "Node sets SIGHUP back to its default when it starts, so the hang-up ends it before the "
    "program meets the hung-up terminal";

// The terminal kinds: stdin and stdout one pseudo-terminal, the child's
// controlling one, which never ends stdin by itself. wine puts a console of
// its own making between a Windows program and a Unix terminal: what reaches
// the terminal is that console's screen, redrawn with escape sequences
// (cursor moves for blanks, line erasures), not the program's bytes.
constexpr StreamKind atATerminal(StreamKind kind) {
    kind.notOnWindows = "wine cannot give a Windows program a Unix pseudo-terminal as its "
                        "console: it draws a console of its own on it";
    kind.setUp = kind.setUp != nullptr ? kind.setUp : setUpTerminal;
    kind.inChild = takeTerminal;
    kind.endStdin = leaveOpen;
    kind.terminal = true;
    return kind;
}

// The kinds whose stdin is a file and whose stdout is another, with a
// file-size limit.
// A kind whose file of the steps' answers is stdin and which faults each
// write in turn: what it shares with the others of its sort.
constexpr StreamKind faultingEachWriteOfAFile(StreamKind kind) {
    kind.refuses = needsStepsOnly;
    kind.seesUnread = true;
    kind.bothLineEnds = true;
    kind.faultsEachWrite = true;
    return kind;
}

constexpr StreamKind sizeLimited(StreamKind kind) {
    kind.notOnWindows = "a Windows program has no SIGXFSZ";
    kind.setUp = setUpSizeLimit;
    kind.afterEnd = readStdoutFile;
    return faultingEachWriteOfAFile(kind);
}

// Each kind, its facts and hooks by name; what a kind leaves out is as plain
// pipes have it. A new kind is one more entry here, and its cases.
constexpr StreamKind KINDS[] = {
    {"pipes", "pipes for stdin, stdout and stderr (the default)"},
    [] {
        StreamKind kind{"stdin-closed", "fd 0 is not open"};
        kind.notUnderWasi = NODE_OPENS_CLOSED_FDS;
        kind.inChild = closeStdin;
        kind.leavesClosed = 0;
        return kind;
    }(),
    [] {
        StreamKind kind{"stdin-directory", "fd 0 is the directory /, so every read fails (EISDIR)"};
        kind.notUnderWasi = "Node's WASI gives a directory as fd 0 no right to read: a read "
                            "fails (EBADF) before the system is asked";
        kind.unavailable = whereDirectoriesRead;
        kind.inChild = stdinFromRoot;
        return kind;
    }(),
    [] {
        StreamKind kind{"stdin-reset", "a TCP connection that is reset once everything is typed: "
                                       "the input arrives, then the next read fails (ECONNRESET)"};
        kind.setUp = setUpResetConnection;
        kind.endStdin = resetConnection;
        return kind;
    }(),
    [] {
        StreamKind kind{"stdin-file", "a regular file holding the input: seekable, its end the end "
                                      "of input; what the program leaves unread is the file's rest "
                                      "from the offset it leaves"};
        kind.refuses = needsNoStepsNorOpen;
        kind.setUp = setUpStdinFile;
        kind.afterEnd = readRestOfFile;
        kind.seesUnread = true;
        kind.bothLineEnds = true;
        return kind;
    }(),
    [] {
        StreamKind kind{
            "stdin-file-reader-leaves",
            "stdin-file holding the answers marked in stdout, and stdout a pipe whose reader "
            "leaves once the program waits in one write (each write of a first run of "
            "the same input in turn, a run each), the pipe full: SIGPIPE at its "
            "default ends the program there"};
        kind.notOnWindows = "a Windows program has no SIGPIPE, and under wine the runner cannot "
                            "see where it waits";
        kind.notUnderWasi = NODE_IGNORES_SIGPIPE;
        kind.unavailable = withoutSyscallView;
        kind.setUp = setUpReaderLeaves;
        kind.eachTurn = leaveAtTheFaultedWrite;
        kind.afterEnd = readWhatWasLeft;
        return faultingEachWriteOfAFile(kind);
    }(),
    [] {
        StreamKind kind{
            "stdin-file-size-limit",
            "stdin-file holding the answers marked in stdout, and stdout a regular file with a "
            "file-size limit (ulimit -f) that the first byte of one write crosses "
            "(each write of a first run of the same input in turn, a run each): "
            "SIGXFSZ at its default ends the program there"};
        kind.notUnderWasi = "Node ignores SIGXFSZ: the write past the limit fails (EFBIG), as "
                            "stdin-file-size-limit-sigxfsz-ignored pins";
        kind.inChild = limitFileSize;
        return sizeLimited(kind);
    }(),
    [] {
        StreamKind kind{"stdin-file-size-limit-sigxfsz-ignored",
                        "stdin-file-size-limit with SIGXFSZ ignored: the write that crosses the "
                        "limit fails (EFBIG), and so does every later one"};
        kind.inChild = limitFileSizeSigxfszIgnored;
        return sizeLimited(kind);
    }(),
    [] {
        StreamKind kind{
            "stdin-file-terminal-sighup",
            "stdin-file holding the answers marked in stdout, and stdout a terminal (stderr a "
            "pipe), where each line is a write of its own: SIGHUP, as a hang-up sends "
            "it, while the program waits in one write (each write in turn, a run "
            "each) ends it there"};
        kind.notOnWindows = "wine cannot give a Windows program a Unix pseudo-terminal as its "
                            "console, and a Windows program has no SIGHUP";
        kind.unavailable = withoutTerminalWriteFaults;
        kind.setUp = setUpFileToTerminal;
        kind.inChild = sighupAtItsDefault;
        kind.eachTurn = signalAtTheFaultedWrite;
        kind.afterEnd = readRestOfFile;
        return faultingEachWriteOfAFile(kind);
    }(),
    [] {
        StreamKind kind{
            "stdin-file-read-fails",
            "stdin-file holding the answers marked in stdout, stdout a pipe, where one read or "
            "seek of stdin fails (EIO) and the others go through: each read and seek "
            "in turn, a run each"};
        kind.notOnWindows = "wine reads and seeks a file through calls of its own";
        kind.unavailable = withoutWriteFaults;
        kind.setUp = setUpReadFails;
        kind.inChild = failReadsInChild;
        kind.eachTurn = answerEachRead;
        kind.afterEnd = readRestOfFile;
        kind.faultsReads = true;
        return faultingEachWriteOfAFile(kind);
    }(),
    [] {
        StreamKind kind{"stdout-closed", "fd 1 is not open"};
        kind.notUnderWasi = NODE_OPENS_CLOSED_FDS;
        kind.inChild = closeStdout;
        kind.leavesClosed = 1;
        return kind;
    }(),
    [] {
        StreamKind kind{"stdout-full", "fd 1 is /dev/full: every write fails (ENOSPC)"};
        kind.unavailable = withoutDevFull;
        kind.inChild = stdoutToFull;
        return kind;
    }(),
    [] {
        StreamKind kind{"stdout-fails-once",
                        "a non-blocking pipe, full when the program starts, so its first write "
                        "fails (EAGAIN); once the program has read all of the input and waits for "
                        "more, the pipe is emptied and `later` typed"};
        kind.notOnWindows = "wine does not hand a non-blocking pipe to a program as it is: a write "
                            "to the full pipe waits instead of failing";
        kind.refuses = needsInputOnly;
        kind.setUp = setUpFailsOnce;
        kind.eachTurn = emptyOnceAllIsRead;
        kind.typesLater = true;
        return kind;
    }(),
    [] {
        StreamKind kind{"stdout-reader-gone",
                        "stdout is a pipe whose reader has gone before the program writes (as in "
                        "`prog | head -3` once head has ended); SIGPIPE at its default, so the "
                        "first write ends the program"};
        kind.notOnWindows = "a Windows program has no SIGPIPE: its write to a pipe without a "
                            "reader fails, as stdout-reader-gone-sigpipe-ignored pins";
        kind.notUnderWasi = NODE_IGNORES_SIGPIPE;
        kind.setUp = setUpReaderGone;
        return kind;
    }(),
    [] {
        StreamKind kind{"stdout-reader-gone-sigpipe-ignored",
                        "the same pipe without a reader, with SIGPIPE ignored, as some parents "
                        "leave it: every write fails (EPIPE)"};
        kind.setUp = setUpReaderGone;
        kind.inChild = ignoreSigpipe;
        return kind;
    }(),
    [] {
        StreamKind kind{"terminal",
                        "a terminal (pseudo-terminal) for stdin and stdout, stderr a pipe: no "
                        "echo, LF written as it is, a read returns a line; stdin stays open until "
                        "the program exits, so that \\x04 (Ctrl+D) at the start of a line is the "
                        "one end of input; what it still holds at the end is what is left unread"};
        kind.unavailable = withoutTerminal;
        kind.afterEnd = readRestOfTerminal;
        kind.seesUnread = true;
        return atATerminal(kind);
    }(),
    [] {
        StreamKind kind{"terminal-hangs-up",
                        "the terminal, which hangs up once every answer is typed and the program "
                        "waits in a read of it: that read fails (EIO), later ones find the end of "
                        "input, and every write fails (EIO)"};
        kind.notUnderWasi = NODE_RESETS_SIGHUP;
        kind.unavailable = withoutHangUp;
        kind.refuses = needsStepsOrNothing;
        kind.eachTurn = hangUpInRead;
        kind.hangsUpOnceTyped = true;
        return atATerminal(kind);
    }(),
    [] {
        StreamKind kind{"terminal-hangs-up-writing",
                        "the terminal with its output stopped (as by Ctrl+S) from the start, "
                        "which hangs up once the program waits in a write to it: that write and "
                        "every later one fail (EIO), reads find the end of input; nothing is "
                        "typed"};
        kind.notUnderWasi = NODE_RESETS_SIGHUP;
        kind.unavailable = withoutHangUp;
        kind.refuses = takesNothing;
        kind.setUp = setUpStoppedTerminal;
        kind.eachTurn = hangUpInWrite;
        return atATerminal(kind);
    }(),
    [] {
        StreamKind kind{"terminal-write-fails-once",
                        "the terminal, where one write to stdout fails (EAGAIN) and the others go "
                        "through: each write in turn, a run each"};
        kind.unavailable = withoutTerminalWriteFaults;
        kind.refuses = needsStepsOrNothing;
        kind.eachTurn = answerEachWrite;
        kind.faultsEachWrite = true;
        // The terminal, and the filter's socket; the terminal's side in the
        // child, then the filter.
        StreamKind terminal = atATerminal(kind);
        terminal.setUp = setUpFailOnce;
        terminal.inChild = failOnceInChild;
        return terminal;
    }(),
};

constexpr bool sameName(const char *a, const char *b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The table names each kind once: a second kind of a name would never be
// found.
constexpr bool eachNamedOnce() {
    for (std::size_t i = 0; i < std::size(KINDS); ++i) {
        for (std::size_t j = i + 1; j < std::size(KINDS); ++j) {
            if (sameName(KINDS[i].name, KINDS[j].name)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(eachNamedOnce(), "two kinds of the table have one name");

} // namespace

const std::vector<StreamKind> &streamKinds() {
    static const std::vector<StreamKind> kinds(std::begin(KINDS), std::end(KINDS));
    return kinds;
}

const StreamKind *findStreamKind(const std::string &name) {
    for (const StreamKind &kind : streamKinds()) {
        if (name == kind.name) {
            return &kind;
        }
    }
    return nullptr;
}

} // namespace classicrypt_test
