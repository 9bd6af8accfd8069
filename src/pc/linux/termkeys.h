// SPDX-License-Identifier: MIT
#pragma once
// Terminal bytes to PC key codes. A terminal sends a key as one byte or as an
// escape sequence; a PC gives a key as its ASCII code or, for an extended key,
// 0 then the scan code. A lone Escape is only told apart from the start of a
// sequence by time, so an unfinished sequence waits a little for its rest.
#include <cstdint>

#include "pckey.h"

// What the terminal has answered about itself, on the same input as the keys
// and never taken for them: its primary device attributes (every terminal
// answers them, so they come after the answers to any query sent before),
// its sixel colour registers, its text area and cell in pixels, and the
// kitty graphics query.
struct TerminalAnswers {
    int attributes = 0;    // how many primary device attributes came
    unsigned sixelIn = 0;  // bit i: the i-th of them says sixel (4)
    int registers = 0;     // sixel colour registers, where it said
    int textWidth = 0, textHeight = 0, cellWidth = 0, cellHeight = 0;
    bool kitty = false;  // the graphics query was answered OK
};

// Result of looking at the front of the pending bytes.
enum class ParseStatus { key, incomplete };

// Reads one key from the front of bytes[0..n) (n > 0). On `key`, *used bytes
// make up the key (which may have no code, as an unknown sequence, a byte the
// PC has no key for, or an answer, noted in *answers where given); on
// `incomplete` the bytes may be the start of a longer sequence.
ParseStatus parseTerminalKey(const uint8_t* bytes, int n, int* used, PcKey* key, TerminalAnswers* answers = nullptr);

// How long an unfinished escape sequence waits before its Escape counts alone.
constexpr int64_t escapeTimeoutNs = 50'000'000;
// An application program command (ESC _ ... ESC \, the kitty graphics
// answer) is passed over whole, however long; one that goes quiet this long
// unfinished ends there.
constexpr int64_t stringTimeoutNs = 500'000'000;

struct TerminalDecoder {
    uint8_t pending[128];
    int count = 0;
    int64_t sinceNs = 0;  // when the oldest pending byte arrived
    TerminalAnswers answers;
    bool inString = false;  // inside an application program command
    int64_t stringNs = 0;   // when its last byte was taken
    char stringText[64] = {};
    int stringLength = 0;
};

// Room for bytes not yet taken as keys.
inline int terminalDecoderRoom(const TerminalDecoder& d) { return int(sizeof d.pending) - d.count; }
// Adds bytes as they arrive (at nowNs), at most terminalDecoderRoom of them.
void feedTerminalBytes(TerminalDecoder& d, const uint8_t* bytes, int n, int64_t nowNs);
// Takes the next complete key. An unfinished sequence counts as a lone Escape
// once it is escapeTimeoutNs old, or at once when `final` (no more bytes will
// come). Returns false when no key is ready.
bool nextTerminalKey(TerminalDecoder& d, int64_t nowNs, bool final, PcKey* key);
