// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.h"

#include <cstdint>
#include <cstdio>

namespace {

bool progressShown = false;

// Names and bytes from files, on their way to a terminal: control characters
// (C0, DEL, and C1, which some terminals also obey) escaped as ls -b shows
// them, so that a name can neither move the cursor nor break the line, and
// bytes that are not UTF-8 replaced by U+FFFD.
std::string safeForTerminal(const std::string& text) {
    std::string out;
    auto octal = [&](unsigned char b) {
        char e[5] = {'\\', char('0' + (b >> 6)), char('0' + ((b >> 3) & 7)), char('0' + (b & 7)), 0};
        out += e;
    };
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            switch (b) {
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\v': out += "\\v"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (b < 0x20 || b == 0x7F)
                    octal(b);
                else
                    out += char(b);
            }
            ++i;
            continue;
        }
        // One UTF-8 sequence: its length, and the least code point it may
        // stand for (shorter forms of a code point are not UTF-8).
        size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        uint32_t cp = n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        bool valid = n > 0 && i + n <= text.size();
        for (size_t k = 1; valid && k < n; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            valid = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3F);
        }
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid) valid = cp >= least[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else if (cp >= 0x80 && cp <= 0x9F) {
            for (size_t k = 0; k < n; ++k) octal(static_cast<unsigned char>(text[i + k]));
            i += n;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

void wipeProgress() {
    if (progressShown) std::fputs("\r\033[K", stderr);
    progressShown = false;
}

}  // namespace

void tell(Line kind, const std::string& said) {
    const std::string text = safeForTerminal(said);
    // A progress line wipes the one before it by itself.
    if (kind != Line::progress || text.empty()) wipeProgress();
    switch (kind) {
    case Line::problem: std::fprintf(stderr, "%s\n", text.c_str()); break;
    case Line::wrote:
        std::fprintf(stdout, "%s\n", text.c_str());
        std::fflush(stdout);
        break;
    case Line::progress:
        if (text.empty()) break;
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
        std::fflush(stderr);
        progressShown = true;
        break;
    }
}
