// SPDX-License-Identifier: MIT
#include "safetext.h"

namespace {

// Appends one byte as a C escape, by name where it has one, otherwise in octal.
void escapeByte(std::string& out, unsigned char byte) {
    const char* named = nullptr;
    switch (byte) {
    case '\a': named = "\\a"; break;
    case '\b': named = "\\b"; break;
    case '\t': named = "\\t"; break;
    case '\n': named = "\\n"; break;
    case '\v': named = "\\v"; break;
    case '\f': named = "\\f"; break;
    case '\r': named = "\\r"; break;
    default: break;
    }
    if (named) {
        out += named;
        return;
    }
    out += '\\';
    // Two bits, then three and three: 0x9B gives \233. The digits are always three, so a digit
    // that follows in the text cannot be read as part of the escape.
    out += char('0' + (byte >> 6));
    out += char('0' + ((byte >> 3) & 7));
    out += char('0' + (byte & 7));
}

// The length of the valid UTF-8 sequence at text[at] (1 to 4), or 0: a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, or cut
// short.
size_t utf8Length(std::string_view text, size_t at, char32_t* code) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    size_t length;
    char32_t c;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07;
    } else {
        // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong forms,
        // and 0xF5 upwards would pass U+10FFFF.
        return 0;
    }
    // Must come before the loop, which reads up to length bytes without looking at the end.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // The smallest code that needs each length, indexed by length: E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *code = c;
    return length;
}

}  // namespace

std::string safeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t code;
        size_t length = utf8Length(text, at, &code);
        bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        if (length == 0 || control) {
            // A control's bytes, or one byte of what is not UTF-8.
            size_t n = length ? length : 1;
            // U+009B, stored as C2 9B, becomes \302\233. Invalid text advances by a single byte,
            // so E2 82 41 gives \342\202A and the A is kept.
            for (size_t i = 0; i < n; ++i) escapeByte(out, static_cast<unsigned char>(text[at + i]));
            at += n;
            continue;
        }
        // Doubled, so that a backslash in the text cannot pass for the start of an escape.
        if (code == '\\')
            out += "\\\\";
        else
            out.append(text, at, length);
        at += length;
    }
    return out;
}
