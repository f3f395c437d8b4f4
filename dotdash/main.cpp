// dotdash: reads one line of text and writes the Morse code of each of its
// letters, a dot as "*" and a dash as "-".

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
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
// The C library of WebAssembly's WASI (wasi-libc, whose stdio is musl's)
// keeps the first 8 bytes of a buffer that setvbuf is given for ungetc, and
// reads into the rest: there stdin's buffer is that much longer, so that a
// read takes INPUT_BUFFER_SIZE bytes there too.
#ifdef __wasi__
constexpr std::size_t STDIO_KEEPS = 8;
#else
constexpr std::size_t STDIO_KEEPS = 0;
#endif

constexpr int LINE_SIZE = 50; // at most 49 characters and the terminating zero
constexpr int ALPHABET_LENGTH = 26;

constexpr char alphabet[ALPHABET_LENGTH + 1] = "abcdefghijklmnopqrstuvwxyz";

// International Morse code (ITU-R M.1677-1) of a to z.
constexpr const char *morseCode[ALPHABET_LENGTH] = {
    "*-",   "-***", "-*-*", "-**",  "*",   "**-*", "--*",  "****", "**",
    "*---", "-*-",  "*-**", "--",   "-*",  "---",  "*--*", "--*-", "*-*",
    "***",  "-",    "**-",  "***-", "*--", "-**-", "-*--", "--**"};

// stdin as the dialogue reads it. A file, whose reads never wait, is read in
// blocks of the dialogue's own (ahead): what a block holds past the last byte
// the dialogue has used can then be given back to the file by one seek, as
// the line is read, and still be used after it (giveBack). A pipe or a
// terminal is read through the C library's buffer, a byte at a time: there a
// read may wait, and takes only what is there (at a terminal, one line).
// Plain data, as C has it, owned by main.
struct Input {
    bool file;         // stdin is a file: read in blocks, unbuffered, given back
    bool seekFailed;   // moving the file's offset failed (errno said why)
    std::size_t used;  // of ahead, the bytes the dialogue has used
    std::size_t held;  // of ahead, the bytes the last read put there
    std::size_t given; // of ahead, the bytes given back to the file
    char ahead[INPUT_BUFFER_SIZE];
};

// Whether stdin is a file (a regular one), which giveBack() serves. Asked
// of the system before stdin is used at all, since that decides its buffer:
// standard C++ can tell a file only by a seek, which would be a use of it.
bool isFile() {
#ifdef _WIN32
    struct _stat status {};
    return _fstat(_fileno(stdin), &status) == 0 && (status.st_mode & _S_IFREG) != 0;
#else
    struct stat status {};
    return fstat(fileno(stdin), &status) == 0 && S_ISREG(status.st_mode);
#endif
}

// The next byte of stdin, or EOF at its end or when a read failed
// (inputFailed tells which). A file's next block is read once the dialogue
// has used the last, the file's offset first moved past what was given back
// of it.
int nextByte(Input &input) {
    if (!input.file) {
        return std::getchar();
    }
    if (input.used == input.held) {
        if (input.given != 0 && std::fseek(stdin, static_cast<long>(input.given), SEEK_CUR) != 0) {
            input.seekFailed = true;
            return EOF;
        }
        input.given = 0;
        input.used = 0;
        input.held = std::fread(input.ahead, 1, sizeof input.ahead, stdin);
        if (input.held == 0) {
            return EOF;
        }
    }
    return static_cast<unsigned char>(input.ahead[input.used++]);
}

// Puts back c, the byte nextByte() has just given, for the next read.
void putBack(Input &input, int c) {
    if (input.file) {
        --input.used;
    } else {
        std::ungetc(c, stdin);
    }
}

// Whether the last EOF of nextByte() was a failed read, not the end.
bool inputFailed(const Input &input) {
    return input.seekFailed || std::ferror(stdin) != 0;
}

// Gives back what the block holds past the last byte the dialogue has used:
// the file's offset moves back to just past that byte, so that the next
// reader of the file gets the rest whenever the run ends from here on, a
// signal in any later write included (the C library's own give-back at exit
// never comes then, and Microsoft's does none). Called once the line is
// read, before anything is written. The C library keeps no buffer of the file
// (stdin is unbuffered then), so its fseek moves the offset and reads
// nothing. A pipe or a terminal cannot seek: what was read there is gone
// either way.
void giveBack(Input &input) {
    const std::size_t unused = input.held - input.used;
    if (input.file && unused != input.given) {
        const long move = static_cast<long>(input.given) - static_cast<long>(unused);
        if (std::fseek(stdin, move, SEEK_CUR) == 0) {
            input.given = unused;
        }
    }
}

// Reads at most SIZE - 1 characters of one line into line, a newline that
// fits included, and leaves the rest of a longer line unread. A CR right
// before the newline (a line from Windows) is part of the newline, kept as a
// newline alone: a file with CRLF line ends reads as its twin with LF ones,
// here and on Windows, which reads it byte for byte. Every other byte, NUL
// and a CR elsewhere included, is kept; end of input before any character
// gives an empty line. Returns the number of characters read, or -1 when a
// read failed.
int readLine(Input &input, char *line, int SIZE) {
    int length = 0;
    while (length < SIZE - 1) {
        int c = nextByte(input);
        if (c == '\r') {
            const int next = nextByte(input);
            if (next == '\n') {
                c = next;
            } else if (next != EOF) {
                putBack(input, next);
            }
        }
        if (c == EOF) {
            if (inputFailed(input)) {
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
// The stream's error indicator tells that a write failed, as the flush's
// result does not on every runtime (not on Microsoft's).
bool flushed() {
    if (std::ferror(stdout) == 0) {
        errno = 0;
        std::fflush(stdout);
    }
    if (std::ferror(stdout) != 0) {
        std::fprintf(stderr, "dotdash: write error: %s\n",
                     errno != 0 ? std::strerror(errno) : "output failed");
        return false;
    }
    return true;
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
    static char inputBuffer[INPUT_BUFFER_SIZE + STDIO_KEEPS];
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
    Input input{};
    input.file = isFile();
    if (input.file) {
        std::setvbuf(stdin, nullptr, _IONBF, 0);
    } else {
        std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);
    }
    char line[LINE_SIZE];
    say("Enter a string at most 50 characters please : ");
    if (!flushed()) {
        return finishRun(1, true);
    }
    int length = readLine(input, line, LINE_SIZE);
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

    giveBack(input);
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
