// SPDX-License-Identifier: MIT
#include "termkeys.h"

#include <cstring>
#include <string_view>

static PcKey byteKey(uint8_t b) {
    if (b == '\r' || b == '\n') return plainKey(keyCode::enter);
    if (b == 127 || b == 8) return plainKey(keyCode::backspace);
    // 0 would read as the start of an extended key; bytes above 127 are
    // parts of characters no PC key gives.
    if (b == 0 || b > 127) return PcKey{};
    return plainKey(b);
}

// Final letter of CSI/SS3 sequences: arrows, Home, End, F1-F4, keypad Enter.
static PcKey letterKey(uint8_t c) {
    switch (c) {
    case 'A': return extendedKey(scanCode::up);
    case 'B': return extendedKey(scanCode::down);
    case 'C': return extendedKey(scanCode::right);
    case 'D': return extendedKey(scanCode::left);
    case 'H': return extendedKey(scanCode::home);
    case 'F': return extendedKey(scanCode::end);
    case 'P': return extendedKey(scanCode::f1);
    case 'Q': return extendedKey(scanCode::f1 + 1);
    case 'R': return extendedKey(scanCode::f1 + 2);
    case 'S': return extendedKey(scanCode::f1 + 3);
    case 'M': return plainKey(keyCode::enter);
    default: return PcKey{};
    }
}

// ESC [ n ~ as xterm, rxvt and the Linux console number their keys.
static PcKey tildeKey(int n) {
    switch (n) {
    case 1:
    case 7: return extendedKey(scanCode::home);
    case 2: return extendedKey(scanCode::insert);
    case 3: return extendedKey(scanCode::del);
    case 4:
    case 8: return extendedKey(scanCode::end);
    case 5: return extendedKey(scanCode::pageUp);
    case 6: return extendedKey(scanCode::pageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return extendedKey(uint8_t(scanCode::f1 + n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return extendedKey(uint8_t(scanCode::f1 + 5 + n - 17));
    case 23: return extendedKey(scanCode::f11);
    case 24: return extendedKey(scanCode::f12);
    default: return PcKey{};
    }
}

// A CSI sequence led by '?' or a digit that a terminal sends as an answer:
// its parameters and final byte into the answers; false when it is none.
static bool noteAnswer(const uint8_t* s, int end, TerminalAnswers* answers) {
    bool query = s[2] == '?';
    int values[16], count = 0, value = 0;
    bool any = false;
    for (int i = query ? 3 : 2; i < end; ++i) {
        if (s[i] == ';') {
            if (count < 16) values[count++] = value;
            value = 0;
            any = false;
        } else if (s[i] >= '0' && s[i] <= '9') {
            if (value < 100000) value = value * 10 + (s[i] - '0');
            any = true;
        } else {
            return false;
        }
    }
    if (any && count < 16) values[count++] = value;
    uint8_t final = s[end];
    if (query && final == 'c') {
        bool sixel = false;
        for (int i = 1; i < count; ++i) sixel = sixel || values[i] == 4;
        if (answers) {
            if (sixel && answers->attributes < 32) answers->sixelIn |= 1u << answers->attributes;
            ++answers->attributes;
        }
        return true;
    }
    if (query && final == 'S' && count == 3) {
        if (answers && values[0] == 1 && values[1] == 0) answers->registers = values[2];
        return true;
    }
    if (!query && final == 't' && count == 3 && (values[0] == 4 || values[0] == 6)) {
        if (answers && values[0] == 4) answers->textHeight = values[1], answers->textWidth = values[2];
        if (answers && values[0] == 6) answers->cellHeight = values[1], answers->cellWidth = values[2];
        return true;
    }
    return false;
}

ParseStatus parseTerminalKey(const uint8_t* s, int n, int* used, PcKey* key, TerminalAnswers* answers) {
    if (s[0] != 0x1B) {
        *used = 1;
        *key = byteKey(s[0]);
        return ParseStatus::key;
    }
    if (n < 2) return ParseStatus::incomplete;
    if (s[1] == 'O') {  // SS3: application cursor keys, F1-F4
        if (n < 3) return ParseStatus::incomplete;
        *used = 3;
        *key = letterKey(s[2]);
        return ParseStatus::key;
    }
    if (s[1] == '_') {  // an application program command: the decoder passes over it
        *used = 2;
        *key = PcKey{};
        return ParseStatus::key;
    }
    if (s[1] != '[') {  // Escape, then an ordinary key
        *used = 1;
        *key = plainKey(keyCode::escape);
        return ParseStatus::key;
    }
    if (n < 3) return ParseStatus::incomplete;
    if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
        if (n < 4) return ParseStatus::incomplete;
        *used = 4;
        *key = s[3] >= 'A' && s[3] <= 'E' ? extendedKey(uint8_t(scanCode::f1 + s[3] - 'A')) : PcKey{};
        return ParseStatus::key;
    }
    // CSI: parameters and intermediates (0x20-0x3F), then a final byte.
    int first = 0;  // first parameter; modifiers after ';' are not told apart
    bool inFirst = true;
    // An answer (led by '?') may run long: the terminal's attributes.
    int longest = s[2] == '?' ? int(sizeof(TerminalDecoder::pending)) - 2 : 16;
    for (int i = 2; i < n; ++i) {
        uint8_t c = s[i];
        if (c >= '0' && c <= '9' && inFirst) {
            if (first < 1000) first = first * 10 + (c - '0');
        } else if (c >= 0x20 && c <= 0x3F) {
            inFirst = false;
        } else {
            *used = i + 1;
            if (noteAnswer(s, i, answers))
                *key = PcKey{};
            else
                *key = c == '~' ? tildeKey(first) : (c >= 0x40 && c <= 0x7E ? letterKey(c) : PcKey{});
            return ParseStatus::key;
        }
        if (i >= longest) {  // no real key or answer is this long: drop it
            *used = i + 1;
            *key = PcKey{};
            return ParseStatus::key;
        }
    }
    return ParseStatus::incomplete;
}

void feedTerminalBytes(TerminalDecoder& d, const uint8_t* bytes, int n, int64_t nowNs) {
    for (int i = 0; i < n; ++i) {
        if (d.count == int(sizeof d.pending)) return;  // callers keep to terminalDecoderRoom
        if (d.count == 0) d.sinceNs = nowNs;
        d.pending[d.count++] = bytes[i];
    }
}

static void drop(TerminalDecoder& d, int used, int64_t nowNs) {
    std::memmove(d.pending, d.pending + used, size_t(d.count - used));
    d.count -= used;
    // What is left arrived no later than now; an unfinished sequence after a
    // finished key gets its own full wait.
    d.sinceNs = nowNs;
}

// The kitty graphics protocol's answer to the query with id 31.
static void noteString(TerminalDecoder& d) {
    std::string_view text(d.stringText, size_t(d.stringLength));
    if (text.substr(0, 1) == "G" && text.find("i=31") != text.npos && text.find(";OK") != text.npos)
        d.answers.kitty = true;
}

// Takes the pending bytes of an application program command, up to and
// with its end (ESC \, BEL or ST); true when it ended.
static bool takeString(TerminalDecoder& d, int64_t nowNs) {
    int i = 0;
    bool ended = false;
    for (; i < d.count && !ended; ++i) {
        uint8_t c = d.pending[i];
        if (c == 0x07 || c == 0x9C) {
            ended = true;
        } else if (c == 0x1B) {
            if (i + 1 == d.count) break;  // its '\\' may follow
            ended = true;
            ++i;
        } else if (d.stringLength < int(sizeof d.stringText)) {
            d.stringText[d.stringLength++] = char(c);
        }
    }
    drop(d, i, nowNs);
    d.stringNs = nowNs;
    if (ended) {
        d.inString = false;
        noteString(d);
    }
    return ended;
}

bool nextTerminalKey(TerminalDecoder& d, int64_t nowNs, bool final, PcKey* key) {
    while (d.count > 0) {
        // Bytes after a long quiet inside a command are keys again.
        if (d.inString && d.sinceNs - d.stringNs > stringTimeoutNs) d.inString = false;
        if (d.inString) {
            bool lastEscape = !takeString(d, nowNs) && d.count == 1;
            if (d.inString) {
                if (!lastEscape || !final) return false;
                d.inString = false;  // an Escape alone at the end: a key
            }
            continue;
        }
        int used = 0;
        PcKey k;
        if (d.count >= 2 && d.pending[0] == 0x1B && d.pending[1] == '_') {
            drop(d, 2, nowNs);
            d.inString = true;
            d.stringLength = 0;
            d.stringNs = nowNs;
            continue;
        }
        if (parseTerminalKey(d.pending, d.count, &used, &k, &d.answers) == ParseStatus::incomplete) {
            bool full = d.count == int(sizeof d.pending);
            if (!final && !full && nowNs - d.sinceNs < escapeTimeoutNs) return false;
            used = 1;
            k = plainKey(keyCode::escape);
        }
        drop(d, used, nowNs);
        if (k.count > 0) {
            *key = k;
            return true;
        }
    }
    return false;
}
