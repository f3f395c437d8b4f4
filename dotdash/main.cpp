// dotdash: reads one line of text and writes the Morse code of each of its
// letters, a dot as "*" and a dash as "-".

#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace {

// stdin's buffer. At a terminal a read returns at most one line, and no more
// of it than the buffer holds; what did not fit would stay on the terminal
// when the program ends, and the next reader there is the shell, which would
// run the rest of the typed line as a command. A line of Linux's terminal
// holds at most 4096 bytes, so with this buffer a line the program reads any
// part of is read whole, and lines typed after it stay for the next reader.
// From a pipe or a file the reads are blocks, as the C library's own buffer
// takes them.
constexpr std::size_t INPUT_BUFFER_SIZE = 4096;

constexpr int LINE_SIZE = 50; // at most 49 characters and the terminating zero
constexpr int ALPHABET_LENGTH = 26;

constexpr char alphabet[ALPHABET_LENGTH + 1] = "abcdefghijklmnopqrstuvwxyz";

// International Morse code (ITU-R M.1677-1) of a to z.
constexpr const char *morseCode[ALPHABET_LENGTH] = {
    "*-",   "-***", "-*-*", "-**",  "*",   "**-*", "--*",  "****", "**",
    "*---", "-*-",  "*-**", "--",   "-*",  "---",  "*--*", "--*-", "*-*",
    "***",  "-",    "**-",  "***-", "*--", "-**-", "-*--", "--**"};

// Reads at most SIZE - 1 characters of one line into line, a newline that
// fits included, and leaves the rest of a longer line unread. A CR right
// before the newline (a line from Windows) is part of the newline, kept as a
// newline alone: a file with CRLF line ends reads as its twin with LF ones,
// here and on Windows, which reads it byte for byte. Every other byte, NUL
// and a CR elsewhere included, is kept; end of input before any character
// gives an empty line. Returns the number of characters read, or -1 when a
// read failed.
int readLine(char *line, int SIZE) {
    int length = 0;
    while (length < SIZE - 1) {
        int c = std::getchar();
        if (c == '\r') {
            const int next = std::getchar();
            if (next == '\n') {
                c = next;
            } else if (next != EOF) {
                std::ungetc(next, stdin);
            }
        }
        if (c == EOF) {
            if (std::ferror(stdin) != 0) {
                return -1;
            }
            break;
        }
        line[length++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    // Nothing reads past the length (the line is written out by it); the
    // zero is a safeguard, so that the buffer always holds a C string.
    line[length] = '\0';
    return length;
}

// Writes text as a piece of the dialogue, unless a write of the dialogue has
// failed already: the dialogue ends at the write that fails, and nothing
// after it is written, not even by a write that would succeed (a terminal's
// write can fail once, with EAGAIN, and the next succeed). flushed() then
// says why.
void say(const char *text) {
    if (std::ferror(stdout) == 0) {
        std::fputs(text, stdout);
    }
}

// Flushes the dialogue. Returns false, once it has said on stderr why, the
// way coreutils do, when a write of the dialogue has failed: the dialogue ends
// there, for nobody sees a prompt it would still show or the answer it would
// wait for. The reason is errno as the failed write left it, which may have
// been inside say(), at a terminal's line end or wherever a runtime writes as
// it goes: errno is cleared for the flush only while no write has failed.
bool flushed() {
    bool failed = std::ferror(stdout) != 0;
    if (!failed) {
        errno = 0;
        failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    }
    if (failed) {
        std::fprintf(stderr, "dotdash: write error: %s\n",
                     errno != 0 ? std::strerror(errno) : "output failed");
        return false;
    }
    return true;
}

// Gives back what stdin's buffer holds past the last byte the dialogue has
// used: on a file the offset moves back to that byte, so that the next
// reader of the file gets the rest whenever the run ends from here on, a
// signal in any later write included (the C library's own give-back at exit
// never comes then, and Microsoft's does none). Called once the line is
// read, before anything is written. POSIX has fflush of an input stream do
// exactly this (standard C leaves it undefined; a seek within the buffer
// moves no offset in the GNU C library); Microsoft's fseek does it. A pipe or
// a terminal cannot seek (seekable is false): what was read there is gone
// either way, and nothing is given back.
void giveBack(bool seekable) {
    if (seekable) {
#ifdef _WIN32
        std::fseek(stdin, 0, SEEK_CUR);
#else
        std::fflush(stdin);
#endif
    }
}

// Whether stdin is a file that seeks, whose next reader giveBack() serves.
// On Windows only a disk file counts: Microsoft's runtime leaves a seek of a
// console or a pipe undefined, and its fseek drops what the buffer held.
bool isSeekable() {
#ifdef _WIN32
    struct _stat status {};
    if (_fstat(_fileno(stdin), &status) != 0 || (status.st_mode & _S_IFREG) == 0) {
        return false;
    }
#endif
    return std::fseek(stdin, 0, SEEK_CUR) == 0;
}

// Ends the run's streams and returns its exit status: the dialogue is
// flushed, unless a flush has failed already and said so (writeFailed); a
// failed write makes the status 1. What stdin's buffer held was given back
// once the line was read.
int finishRun(int status, bool writeFailed = false) {
    return writeFailed || !flushed() ? 1 : status;
}

} // namespace

int main() {
    // Static, unlike main's other arrays: the C library uses stdin's buffer
    // until it closes the stream at exit, after main has returned.
    static char inputBuffer[INPUT_BUFFER_SIZE];
#ifdef _WIN32
    // Microsoft's C library reads stdin in text mode, which turns CR LF into
    // LF, and works out a file's offset as if each LF in stdin's buffer had
    // been a CR LF: from a file with LF line ends, giveBack would give back
    // the wrong bytes. A file or a pipe is read as it is, byte for byte, as
    // on Linux. A console stays in text mode: there Enter gives CR LF and
    // Ctrl+Z ends the input, and nothing seeks.
    if (_isatty(_fileno(stdin)) == 0) {
        _setmode(_fileno(stdin), _O_BINARY);
    }
#endif
    std::setvbuf(stdin, inputBuffer, _IOFBF, INPUT_BUFFER_SIZE);
    const bool seekable = isSeekable();
    char line[LINE_SIZE];
    say("Enter a string at most 50 characters please : ");
    if (!flushed()) {
        return finishRun(1, true);
    }
    int length = readLine(line, LINE_SIZE);
    if (length < 0) {
        // Nothing is encoded from a line that could not be read.
        const int reason = errno;
        say("\n");
        std::fprintf(stderr, "dotdash: read error: %s\n",
                     reason != 0 ? std::strerror(reason) : "input failed");
        return finishRun(1);
    }
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = '\0';
    }
    // Only A to Z change; every other byte stays as it is.
    for (int i = 0; i < length; ++i) {
        if (line[i] >= 'A' && line[i] <= 'Z') {
            line[i] = static_cast<char>(line[i] - 'A' + 'a');
        }
    }

    giveBack(seekable);
    say("\n\nPlain Text : ");
    if (std::ferror(stdout) == 0) {
        std::fwrite(line, 1, static_cast<std::size_t>(length), stdout);
    }
    say("\n\n");
    for (int i = 0; i < length; ++i) {
        for (int j = 0; j < ALPHABET_LENGTH; ++j) {
            if (line[i] == alphabet[j]) {
                say(morseCode[j]);
                say("   ");
            }
        }
    }
    say("\n\n\n");
    return finishRun(0);
}
