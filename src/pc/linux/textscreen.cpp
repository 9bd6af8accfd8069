// SPDX-License-Identifier: MIT
#include "textscreen.h"

#include <cstring>

#include "vgafont.h"

// Keeps a grid of character codes with a cursor, and turns it into pixels on request. Text goes in
// byte by byte: control codes move the cursor, other bytes are stored through put, and lineFeed
// scrolls when the cursor would leave the bottom. The cursor therefore stays on a valid cell
// between writes, which put relies on as it does no bounds check. A screen must be cleared before
// its first write.
void clearTextScreen(TextScreen& screen) {
    std::memset(screen.cells, ' ', sizeof screen.cells);
    screen.row = screen.column = 0;
}

static void lineFeed(TextScreen& s) {
    if (++s.row < textRows) return;
    // The rows overlap, hence memmove: 24 rows of 80 bytes move up one.
    std::memmove(s.cells[0], s.cells[1], sizeof s.cells - sizeof s.cells[0]);
    std::memset(s.cells[textRows - 1], ' ', sizeof s.cells[0]);
    s.row = textRows - 1;
}

static void put(TextScreen& s, uint8_t c) {
    s.cells[s.row][s.column] = c;
    // Wraps at once, so a newline after exactly 80 characters leaves an empty row.
    if (++s.column == textColumns) {
        s.column = 0;
        lineFeed(s);
    }
}

// A character of more than one UTF-8 byte (a show's title, say) as the code
// page 437 code that shows it; 0 when the bytes are no UTF-8 or name a
// character the VGA has not: they then show as the code page 437 bytes they
// are, as they always have.
static uint8_t codeOfUtf8(const char* text, size_t length, size_t& i) {
    uint8_t c = uint8_t(text[i]);
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
    if (!more || i + size_t(more) >= length) return 0;
    uint32_t cp = c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        uint8_t next = uint8_t(text[i + size_t(k)]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (next & 0x3F);
    }
    for (int code = 0x80; code < 256; ++code)
        if (vgaFontUnicode[code] == cp) {
            i += size_t(more);
            return uint8_t(code);
        }
    return 0;
}

void writeTextScreen(TextScreen& s, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = uint8_t(text[i]);
        if (c >= 0x80)
            if (uint8_t code = codeOfUtf8(text, length, i)) c = code;
        switch (c) {
        case '\n':
            s.column = 0;
            lineFeed(s);
            break;
        case '\r': s.column = 0; break;
        case '\b':
            if (s.column > 0) --s.column;
            break;
        case '\t':
            do put(s, ' ');
            while (s.column % 8 != 0);
            break;
        case '\a': break;
        default: put(s, c);
        }
    }
}

// The cursor of mode 0x03 covers scan lines 13 and 14 of the cell.
constexpr int cursorTop = 13, cursorBottom = 14;

void drawTextScreen(const TextScreen& s, bool cursorShown, uint32_t* pixels) {
    for (int row = 0; row < textRows; ++row) {
        for (int column = 0; column < textColumns; ++column) {
            uint8_t c = s.cells[row][column];
            // The ninth column repeats the eighth for the line-drawing
            // characters, so their lines join; for the others it is blank.
            bool lineDrawing = c >= 0xC0 && c <= 0xDF;
            bool cursor = cursorShown && row == s.row && column == s.column;
            for (int y = 0; y < cellHeight; ++y) {
                unsigned bits = unsigned(vgaFont[c][y]) << 1;
                // Bit 8 is the leftmost pixel, bit 0 the ninth: 0xFF becomes 0x1FE, then 0x1FF.
                if (lineDrawing) bits |= bits >> 1 & 1;
                if (cursor && y >= cursorTop && y <= cursorBottom) bits = 0x1FF;
                uint32_t* out = pixels + (row * cellHeight + y) * textWidth + column * cellWidth;
                for (int x = 0; x < cellWidth; ++x) out[x] = bits >> (8 - x) & 1 ? textForeground : textBackground;
            }
        }
    }
}
