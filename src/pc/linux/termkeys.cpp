// SPDX-License-Identifier: MIT
#include "termkeys.h"

#include <cstring>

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

ParseStatus parseTerminalKey(const uint8_t* s, int n, int* used, PcKey* key) {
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
    for (int i = 2; i < n; ++i) {
        uint8_t c = s[i];
        if (c >= '0' && c <= '9' && inFirst) {
            if (first < 1000) first = first * 10 + (c - '0');
        } else if (c >= 0x20 && c <= 0x3F) {
            inFirst = false;
        } else {
            *used = i + 1;
            *key = c == '~' ? tildeKey(first) : (c >= 0x40 && c <= 0x7E ? letterKey(c) : PcKey{});
            return ParseStatus::key;
        }
        if (i >= 16) {  // no real key is this long: drop it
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

bool nextTerminalKey(TerminalDecoder& d, int64_t nowNs, bool final, PcKey* key) {
    while (d.count > 0) {
        int used = 0;
        PcKey k;
        if (parseTerminalKey(d.pending, d.count, &used, &k) == ParseStatus::incomplete) {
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
