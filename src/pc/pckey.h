// SPDX-License-Identifier: MIT
#pragma once
// A key as a PC keyboard gives it to a program: its ASCII code, or for an
// extended key 0 and then its scan code. Both the window and the terminal
// turn what they receive into these.
#include <cstdint>

// Codes of one key: count is 0 (nothing for the program), 1 or 2.
struct PcKey {
    int count = 0;
    uint8_t codes[2] = {};
};

constexpr PcKey plainKey(uint8_t code) { return PcKey{1, {code, 0}}; }
constexpr PcKey extendedKey(uint8_t scan) { return PcKey{2, {0, scan}}; }

// ASCII codes with names of their own.
namespace keyCode {
constexpr uint8_t backspace = 8, tab = 9, enter = 13, escape = 27;
}

// Scan codes of the extended keys.
namespace scanCode {
constexpr uint8_t f1 = 59, f10 = 68, f11 = 133, f12 = 134;
constexpr uint8_t home = 71, up = 72, pageUp = 73, left = 75, right = 77, end = 79, down = 80, pageDown = 81;
constexpr uint8_t insert = 82, del = 83;
}  // namespace scanCode
