#include "termkeys.h"

#include <cstring>

static PcKey plain(uint8_t code) {
    PcKey k;
    k.count = 1;
    k.codes[0] = code;
    return k;
}
static PcKey extended(uint8_t scan) {
    PcKey k;
    k.count = 2;
    k.codes[1] = scan;
    return k;
}

static PcKey byteKey(uint8_t b) {
    if (b == '\r' || b == '\n') return plain(13);
    if (b == 127 || b == 8) return plain(8);
    // 0 would read as the start of an extended key; bytes above 127 are
    // parts of characters no PC key gives.
    if (b == 0 || b > 127) return PcKey{};
    return plain(b);
}

// Final letter of CSI/SS3 sequences: arrows, Home, End, F1-F4, keypad Enter.
static PcKey letterKey(uint8_t c) {
    switch (c) {
    case 'A': return extended(72);
    case 'B': return extended(80);
    case 'C': return extended(77);
    case 'D': return extended(75);
    case 'H': return extended(71);
    case 'F': return extended(79);
    case 'P': return extended(59);
    case 'Q': return extended(60);
    case 'R': return extended(61);
    case 'S': return extended(62);
    case 'M': return plain(13);
    default: return PcKey{};
    }
}

// ESC [ n ~ as xterm, rxvt and the Linux console number their keys.
static PcKey tildeKey(int n) {
    switch (n) {
    case 1:
    case 7: return extended(71);
    case 2: return extended(82);
    case 3: return extended(83);
    case 4:
    case 8: return extended(79);
    case 5: return extended(73);
    case 6: return extended(81);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return extended(uint8_t(59 + n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return extended(uint8_t(64 + n - 17));
    case 23: return extended(133);
    case 24: return extended(134);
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
        *key = plain(27);
        return ParseStatus::key;
    }
    if (n < 3) return ParseStatus::incomplete;
    if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
        if (n < 4) return ParseStatus::incomplete;
        *used = 4;
        *key = s[3] >= 'A' && s[3] <= 'E' ? extended(uint8_t(59 + s[3] - 'A')) : PcKey{};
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
            k = plain(27);
        }
        drop(d, used, nowNs);
        if (k.count > 0) {
            *key = k;
            return true;
        }
    }
    return false;
}
