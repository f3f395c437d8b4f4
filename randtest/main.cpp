// randtest: asks for a 31-bit sequence (typed in or drawn at random), runs two
// runs tests on it and says whether the sequence looks random.

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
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

constexpr int CIPHER_LENGTH = 31;

// stdin as the dialogue reads it. A file, whose reads never wait, is read in
// blocks of the dialogue's own (ahead): what a block holds past the last byte
// the dialogue has used can then be given back to the file by one seek, as
// each entry is read, and still be used after it (giveBack). A pipe or a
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
// never comes then, and Microsoft's does none). Called after each entry,
// before anything is written. The C library keeps no buffer of the file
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

// Writes a piece of the dialogue, formatted as printf does with up to two
// values, unless a write of the dialogue has failed already: the dialogue
// ends at the write that fails, and nothing after it is written, not even by
// a write that would succeed (a terminal's write can fail once, with EAGAIN,
// and the next succeed). flushed() then says why.
void say(const char *format, int value = 0, int other = 0) {
    if (std::ferror(stdout) == 0) {
        std::printf(format, value, other);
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
        std::fprintf(stderr, "randtest: write error: %s\n",
                     errno != 0 ? std::strerror(errno) : "output failed");
        return false;
    }
    return true;
}

// What a read of one entry found.
enum ReadResult { READ_OK, READ_REJECTED, READ_END, READ_FAILED };

// Ends the dialogue line and says on stderr why the run stops; reason is an
// errno value kept from the failed read.
void reportReadError(int reason) {
    say("\n");
    std::fprintf(stderr, "randtest: read error: %s\n",
                 reason != 0 ? std::strerror(reason) : "input failed");
}

// Reads the next whitespace-separated token and reports whether it is exactly a
// decimal integer (optional sign, at least one digit) whose value is 0 or 1.
// The token is consumed character by character, so no length can overrun
// anything. Returns READ_OK with the value in *bit, READ_REJECTED for any
// other token, READ_END at end of input before a token and READ_FAILED when
// a read fails, even in the middle of a token.
ReadResult readBit(Input &input, int *bit) {
    int c = nextByte(input);
    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {
        c = nextByte(input);
    }
    if (c == EOF) {
        return inputFailed(input) ? READ_FAILED : READ_END;
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = nextByte(input);
    }
    bool wellFormed = true;
    bool anyDigit = false;
    int value = 0; // saturates at 2: anything above 1 is rejected anyway
    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0) {
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            value = value * 10 + (c - '0');
            if (value > 1) {
                value = 2;
            }
        } else {
            wellFormed = false;
        }
        c = nextByte(input);
    }
    if (c != EOF) {
        putBack(input, c); // the separator belongs to the next read
    } else if (inputFailed(input)) {
        return READ_FAILED;
    }
    if (!wellFormed || !anyDigit || value > 1 || (negative && value != 0)) {
        return READ_REJECTED;
    }
    *bit = value;
    return READ_OK;
}

// How the entry of the sequence ended: with every element filled, or
// stopped, once it has said why on stderr: by the input (a read failed, or
// the input ended before every element of a typed-in sequence had a value)
// or by a prompt that could not be written.
enum Entry { FILLED, STOPPED, WRITE_FAILED };

// Asks for the entry mode and fills cipherBits[0..count-1]; a prompt that
// cannot be written stops it before the read. Each answer read is given back
// at once (giveBack).
Entry readCipher(Input &input, int cipherBits[], int count) {
    say("Would you like to enter 31-bit cipher manually?('yes' or 'no')\n> ");
    if (!flushed()) {
        return WRITE_FAILED;
    }
    // One whole line of any length; only its first byte counts.
    const int first = nextByte(input);
    for (int c = first; c != EOF && c != '\n';) {
        c = nextByte(input);
    }
    if (inputFailed(input)) {
        reportReadError(errno);
        return STOPPED;
    }
    giveBack(input);
    say("\n");

    if (first == 'y') {
        for (int i = 0; i < count;) {
            say("cipher[%d] = ", i);
            if (!flushed()) {
                return WRITE_FAILED;
            }
            const ReadResult result = readBit(input, &cipherBits[i]);
            giveBack(input);
            if (result == READ_FAILED) {
                reportReadError(errno);
                return STOPPED;
            }
            if (result == READ_END) {
                say("\n");
                std::fprintf(stderr, "randtest: end of input after %d of %d values\n", i, count);
                return STOPPED;
            }
            if (result == READ_REJECTED) {
                say(">Warning : please enter only 0 or 1.\n");
            } else {
                ++i;
            }
        }
        return FILLED;
    }

    // Seeded from the clock in seconds: two runs in the same second draw the
    // same sequence. The draw is a demonstration, not a secret.
    std::mt19937 generator( // NOLINT(cert-msc32-c,cert-msc51-cpp)
        static_cast<std::uint32_t>(std::time(nullptr)));
    for (int i = 0; i < count; ++i) {
        cipherBits[i] = static_cast<int>(generator() % 2U);
        say("cipher[%d] = %d\n", i, cipherBits[i]);
    }
    return FILLED;
}

// Balance test: zeros and ones may differ by at most one.
int runTest1(const int cipherBits[], int count) {
    int zeros = 0;
    int ones = 0;
    for (int i = 0; i < count; ++i) {
        if (cipherBits[i] == 0) {
            ++zeros;
        } else {
            ++ones;
        }
    }
    say("\nNumber of 0s : %d", zeros);
    say("\nNumber of 1s : %d", ones);
    if (zeros - ones >= -1 && zeros - ones <= 1) {
        say("\n>Run Test 1 is successful.");
        return 1;
    }
    say("\n>Run Test 1 is fail.");
    return 0;
}

// Returns the index just past the run that starts at index start. A run of
// zeros ends at a one, a run of ones at a zero. Only 0 and 1 are ever stored
// (a typed value is checked before it is), so the rule for any other value is
// a safeguard: such a value would start a run of ones, and the walk would
// still advance.
int runEnd(const int cipherBits[], int count, int start) {
    const int other = cipherBits[start] == 0 ? 1 : 0;
    int end = start + 1;
    while (end < count && cipherBits[end] != other) {
        ++end;
    }
    return end;
}

// Runs test: the number of runs, then the distribution of run lengths.
// count is the number of elements, CIPHER_LENGTH at every call: the table of
// run lengths has room for runs of up to CIPHER_LENGTH elements, so count
// must not exceed it.
int runTest2(const int cipherBits[], int count) {
    const int expectedRuns = (count + 1) / 2;
    int numberOfRuns = 0;
    for (int i = 0; i < count; i = runEnd(cipherBits, count, i)) {
        ++numberOfRuns;
    }
    say("\n\nNumber Of Runs : %d", numberOfRuns);
    say("\nExpected Number Of Runs : %d", expectedRuns);
    say("\n>Stage 1 is completed succesfully.");
    if (numberOfRuns != expectedRuns) {
        say("\n>Run Test 2 is fail.");
        return 0;
    }

    // One counter per possible run length 1..CIPHER_LENGTH (index 0 unused).
    int runLengthCount[CIPHER_LENGTH + 1] = {};
    for (int i = 0; i < count;) {
        const int end = runEnd(cipherBits, count, i);
        ++runLengthCount[end - i];
        i = end;
    }

    // Only 16 runs get here, and the expected counts 8, 4, 2, 1, 1 add up to
    // 16 at k = 5: the loop ends there when every count matches, or earlier
    // at the first that does not. The bound on k only keeps it in the table.
    int sum = 0;
    for (int k = 1; k <= CIPHER_LENGTH; ++k) {
        const int expected = static_cast<int>(std::ceil((count + 1) / std::pow(2.0, k + 1)));
        const int pairs = expected == runLengthCount[k] ? 1 : 2;
        for (int p = 0; p < pairs; ++p) {
            say("\n\nNumber of %d-long run : %d", k, runLengthCount[k]);
            say("\nHave should be : %d", expected);
        }
        if (pairs == 2) {
            say("\n>Run Test 2 is fail.");
            return 0;
        }
        sum += expected;
        if (sum == numberOfRuns) {
            break;
        }
    }
    say("\n>Run Test 2 is successful.");
    return 1;
}

// Ends the run's streams and returns its exit status: the dialogue is
// flushed, unless a flush has failed already and said so (writeFailed); a
// failed write makes the status 1. What stdin's buffer held was given back
// after each answer.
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
    int cipherBits[CIPHER_LENGTH] = {};
    const Entry entry = readCipher(input, cipherBits, CIPHER_LENGTH);
    if (entry != FILLED) {
        return finishRun(1, entry == WRITE_FAILED);
    }
    runTest1(cipherBits, CIPHER_LENGTH);
    if (runTest2(cipherBits, CIPHER_LENGTH) == 1) {
        say("\n\nThe cipher is random. No rule.\n\n");
    } else {
        say("\n\nThe cipher is not random. There is a rule in cipher.\n\n");
    }
    return finishRun(0);
}
