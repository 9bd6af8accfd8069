// SPDX-License-Identifier: MIT
#pragma once
// Terminal bytes to PC key codes. A terminal sends a key as one byte or as an
// escape sequence; a PC gives a key as its ASCII code or, for an extended key,
// 0 then the scan code. A lone Escape is only told apart from the start of a
// sequence by time, so an unfinished sequence waits a little for its rest.
#include <cstdint>

#include "pckey.h"

// Result of looking at the front of the pending bytes.
enum class ParseStatus { key, incomplete };

// Reads one key from the front of bytes[0..n) (n > 0). On `key`, *used bytes
// make up the key (which may have no code, as an unknown sequence or a byte
// the PC has no key for); on `incomplete` the bytes may be the start of a
// longer sequence.
ParseStatus parseTerminalKey(const uint8_t* bytes, int n, int* used, PcKey* key);

// How long an unfinished escape sequence waits before its Escape counts alone.
constexpr int64_t escapeTimeoutNs = 50'000'000;

struct TerminalDecoder {
    uint8_t pending[32];
    int count = 0;
    int64_t sinceNs = 0;  // when the oldest pending byte arrived
};

// Room for bytes not yet taken as keys.
inline int terminalDecoderRoom(const TerminalDecoder& d) { return int(sizeof d.pending) - d.count; }
// Adds bytes as they arrive (at nowNs), at most terminalDecoderRoom of them.
void feedTerminalBytes(TerminalDecoder& d, const uint8_t* bytes, int n, int64_t nowNs);
// Takes the next complete key. An unfinished sequence counts as a lone Escape
// once it is escapeTimeoutNs old, or at once when `final` (no more bytes will
// come). Returns false when no key is ready.
bool nextTerminalKey(TerminalDecoder& d, int64_t nowNs, bool final, PcKey* key);
