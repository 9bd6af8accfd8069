// SPDX-License-Identifier: MIT
#pragma once
// Mode 0x03: the 80 x 25 text screen of the VGA, light grey on black in
// 9 x 16 character cells (720 x 400 pixels), written as a teletype writes.
#include <cstddef>
#include <cstdint>

constexpr int textColumns = 80, textRows = 25;
constexpr int cellWidth = 9, cellHeight = 16;
constexpr int textWidth = textColumns * cellWidth, textHeight = textRows * cellHeight;

struct TextScreen {
    uint8_t cells[textRows][textColumns];  // code page 437
    int row, column;                       // the cursor
};

// Blank, the cursor top left: what a mode set leaves.
void clearTextScreen(TextScreen& screen);
// As the console shows written text: a line end goes to the start of the next
// line, CR to the start of this one, BS one back, TAB to the next multiple of
// 8, BEL nothing; the last column wraps and the last line scrolls up.
void writeTextScreen(TextScreen& screen, const char* text, size_t length);
// The screen as ARGB pixels, textWidth x textHeight; the cursor is an
// underline, drawn where cursorShown (it blinks).
void drawTextScreen(const TextScreen& screen, bool cursorShown, uint32_t* pixels);

// Light grey and black as mode 0x03's palette shows them.
constexpr uint32_t textForeground = 0xFFAAAAAA, textBackground = 0xFF000000;
