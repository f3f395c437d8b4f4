// The harness's text: bytes shown as the table writes them, where two texts
// differ, and the line ends of a Windows console.
#include "run.h"

#include <algorithm>
#include <cstdio>

namespace classicrypt_test {

// Gives each LF a CR before it, as Enter at a Windows console types it; a
// line that ends in CR LF already is left as it is.
std::string toWindowsText(const std::string &text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n' && (converted.empty() || converted.back() != '\r')) {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

// Turns CRLF into LF, as a Windows console's text mode wrote it; counts the
// LFs that came without a CR in *bare.
std::string fromWindowsText(const std::string &text, std::size_t *bare) {
    std::string converted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r') && bare != nullptr) {
            ++*bare;
        }
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            converted += text[i];
        }
    }
    return converted;
}

std::string escapeBytes(const std::string &bytes) {
    std::string shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\\' || c == '"') {
            shown += '\\';
            shown += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            shown += hex;
        } else {
            shown += c;
        }
    }
    return shown;
}

// Put together by appends to one string: g++ 12, in C++20 at -O2 and above,
// takes a literal put in front of a temporary string ("\"" + text) for an
// overlapping copy (-Wrestrict), which is wrong but fails a build with
// warnings as errors.
std::string quotedBytes(const std::string &bytes) {
    std::string shown = "\"";
    shown += escapeBytes(bytes);
    shown += '"';
    return shown;
}

std::string excerpt(const std::string &bytes, std::size_t limit, bool fromEnd) {
    if (bytes.size() <= limit) {
        return quotedBytes(bytes);
    }
    std::string left = " (";
    left += std::to_string(bytes.size() - limit);
    left += " more bytes)";
    if (fromEnd) {
        left += ' ';
        left += quotedBytes(bytes.substr(bytes.size() - limit));
        return left;
    }
    std::string shown = quotedBytes(bytes.substr(0, limit));
    shown += left;
    return shown;
}

std::string describeMismatch(const std::string &expected, const std::string &actual) {
    if (expected == actual) {
        return {};
    }
    const std::size_t common = std::min(expected.size(), actual.size());
    std::size_t at = 0;
    while (at < common && expected[at] == actual[at]) {
        ++at;
    }
    const std::size_t from = at > 40 ? at - 40 : 0;
    const auto around = [&](const std::string &text) {
        const std::string shown = escapeBytes(text.substr(from, at - from)) + " >>>" +
                                  escapeBytes(text.substr(std::min(at, text.size()), 40));
        return "\"" + shown + "\"";
    };
    return "first difference at byte " + std::to_string(at) + " (expected " +
           std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) +
           ")\n  expected: " + around(expected) + "\n  actual:   " + around(actual);
}

} // namespace classicrypt_test
