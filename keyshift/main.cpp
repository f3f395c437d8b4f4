// keyshift: enciphers a 10-character plaintext with a 5-character key by the
// Vigenere rule and shows the working as a column addition.

#include <cctype>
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

constexpr int PLAIN_LENGTH = 10;
constexpr int KEY_LENGTH = 5;
constexpr int ALPHABET_LENGTH = 26;

constexpr char alphabetUpperCase[ALPHABET_LENGTH + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char alphabetLowerCase[ALPHABET_LENGTH + 1] = "abcdefghijklmnopqrstuvwxyz";

// Returns 0 as soon as one of the first SIZE characters is a decimal digit,
// 1 if none is.
int ischaracter(const char *string, int SIZE) {
    for (int i = 0; i < SIZE; ++i) {
        if (std::isdigit(static_cast<unsigned char>(string[i])) != 0) {
            return 0;
        }
    }
    return 1;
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
        std::fprintf(stderr, "keyshift: write error: %s\n",
                     errno != 0 ? std::strerror(errno) : "output failed");
        return false;
    }
    return true;
}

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

// What a read of one entry found.
enum ReadResult { READ_OK, READ_END, READ_FAILED };

// Reads the next whitespace-separated token and keeps its first SIZE
// characters in entry; positions the token does not reach hold zero bytes.
// The rest of the token is read and dropped; what follows it on the line is
// left for the next read. Returns READ_END at end of input before a token and
// READ_FAILED when a read fails, even in the middle of a token.
ReadResult readEntry(Input &input, char *entry, int SIZE) {
    std::memset(entry, 0, static_cast<std::size_t>(SIZE));
    int c = nextByte(input);
    while (c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0) {
        c = nextByte(input);
    }
    if (c == EOF) {
        return inputFailed(input) ? READ_FAILED : READ_END;
    }
    for (int kept = 0; c != EOF && std::isspace(static_cast<unsigned char>(c)) == 0;
         c = nextByte(input)) {
        if (kept < SIZE) {
            entry[kept++] = static_cast<char>(c);
        }
    }
    if (c != EOF) {
        putBack(input, c);
    } else if (inputFailed(input)) {
        return READ_FAILED;
    }
    return READ_OK;
}

// How a dialogue's question ended: with its entry, or stopped, once it has
// said why on stderr: by the input (it ended, or a read failed) or by a
// prompt that could not be written.
enum Asked { ENTERED, STOPPED, WRITE_FAILED };

// Prompts until an entry without digits is typed. Stops, after ending the
// dialogue line and saying why on stderr, when the input ends or a read
// fails; a prompt that cannot be written stops it before the read. Each
// entry read is given back at once (giveBack).
Asked askFor(Input &input, const char *prompt, const char *what, char *entry, int SIZE) {
    int done = 0;
    while (done != 1) {
        say(prompt);
        if (!flushed()) {
            return WRITE_FAILED;
        }
        const ReadResult result = readEntry(input, entry, SIZE);
        giveBack(input);
        if (result == READ_FAILED) {
            const int reason = errno;
            say("\n");
            std::fprintf(stderr, "keyshift: read error: %s\n",
                         reason != 0 ? std::strerror(reason) : "input failed");
            return STOPPED;
        }
        if (result == READ_END) {
            say("\n");
            std::fprintf(stderr, "keyshift: end of input before the %s was entered\n", what);
            return STOPPED;
        }
        done = ischaracter(entry, SIZE);
        if (done == 0) {
            say("Warning : Please enter only character, not number!\n\n");
        }
    }
    return ENTERED;
}

// Letter numbers of text: 0 for A or a up to 25 for Z or z; any other
// character keeps its 0.
void toLetterNumbers(const char *text, int numbers[], int SIZE) {
    for (int i = 0; i < SIZE; ++i) {
        for (int j = 0; j < ALPHABET_LENGTH; ++j) {
            if (text[i] == alphabetUpperCase[j] || text[i] == alphabetLowerCase[j]) {
                numbers[i] = j;
            }
        }
    }
}

// One row of the addition: the label, then PLAIN_LENGTH numbers taken from
// numbers[0..SIZE-1], repeated as often as needed.
void printRow(const char *label, const int numbers[], int SIZE) {
    say(label);
    for (int i = 0; i < PLAIN_LENGTH && std::ferror(stdout) == 0; ++i) {
        std::printf("%d ", numbers[i % SIZE]);
    }
}

// Ends the run's streams and returns its exit status: the dialogue is
// flushed, unless a flush has failed already and said so (writeFailed); a
// failed write makes the status 1. What stdin's buffer held was given back
// after each entry.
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
    int plainTextNumbers[PLAIN_LENGTH] = {};
    int cipherNumbers[KEY_LENGTH] = {};
    int cipherTextNumbers[PLAIN_LENGTH] = {};
    char plainText[PLAIN_LENGTH] = {};
    char cipher[KEY_LENGTH] = {};
    char cipherText[PLAIN_LENGTH] = {};

    Asked asked =
        askFor(input, "Please enter a plain text as 10 character without space : ", "plain text",
               plainText, PLAIN_LENGTH);
    if (asked == ENTERED) {
        asked =
            askFor(input, "Please enter a string for ciphering as 5 bit without space : ", "key",
                   cipher, KEY_LENGTH);
    }
    if (asked != ENTERED) {
        return finishRun(1, asked == WRITE_FAILED);
    }

    toLetterNumbers(plainText, plainTextNumbers, PLAIN_LENGTH);
    toLetterNumbers(cipher, cipherNumbers, KEY_LENGTH);
    printRow("\n\nPlain Text(Number Format) : ", plainTextNumbers, PLAIN_LENGTH);
    printRow("\nCipher(Number Format)     : ", cipherNumbers, KEY_LENGTH);
    say("\n                          +---------------------------");

    // The plaintext is two blocks of the key's length; each block adds the key
    // position by position.
    int startPoint = 0;
    for (int period = 1; period * KEY_LENGTH <= PLAIN_LENGTH; ++period) {
        for (int i = startPoint; i < period * KEY_LENGTH; ++i) {
            cipherTextNumbers[i] =
                (plainTextNumbers[i] + cipherNumbers[i % KEY_LENGTH]) % ALPHABET_LENGTH;
        }
        startPoint += KEY_LENGTH;
    }
    printRow("\nCipher Text(Number Format): ", cipherTextNumbers, PLAIN_LENGTH);

    for (int i = 0; i < PLAIN_LENGTH; ++i) {
        cipherText[i] = alphabetUpperCase[cipherTextNumbers[i]];
    }
    say("\n\nCipher Text: ");
    if (std::ferror(stdout) == 0) {
        std::fwrite(cipherText, 1, PLAIN_LENGTH, stdout);
    }
    say("\n\n");
    return finishRun(0);
}
