// SPDX-License-Identifier: MIT
#include "halfblocks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dac.h"

// Fits mode 0x13's picture to the terminal's cells and writes it as escape sequences.
// placePicture's rectangle fixes the layout of the arrays the other steps walk: two rows of half
// cells for each row of cells. shrinkPicture fills such an array with colours, toTerminalColours
// turns them into codes in place, and encodeChanges compares the codes with those already shown.
// The last two need the same TerminalColours, or the codes would be read wrongly.
CellRect placePicture(int columns, int rows, int cellWidth, int cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0) cellWidth = 1, cellHeight = 2;
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    // A half cell is cellWidth x cellHeight / 2: width w columns and height
    // h half cells are 4:3 when w * cellWidth * 3 = h * cellHeight / 2 * 4.
    int64_t w = columns;
    // Full width is tried first, and the height decides where that is too tall; both divisions
    // round to nearest. With 80 x 24 cells of 8 x 16 pixels, h comes to 60, over the 48 half rows
    // there are, so h becomes 48 and w 64, starting at column 8.
    int64_t h = (w * cellWidth * 6 + 2 * int64_t(cellHeight)) / (4 * int64_t(cellHeight));
    if (h > int64_t(rows) * 2) {
        h = int64_t(rows) * 2;
        w = std::min<int64_t>(columns, (h * cellHeight * 4 + 3 * int64_t(cellWidth)) / (6 * int64_t(cellWidth)));
    }
    CellRect r;
    // At least 1 each way, as shrinkPicture divides by both.
    r.columns = int(std::max<int64_t>(w, 1));
    r.halfRows = int(std::max<int64_t>(h, 1));
    r.rows = (r.halfRows + 1) / 2;
    r.column = (columns - r.columns) / 2;
    r.row = (rows - r.rows) / 2;
    return r;
}

void shrinkPicture(const uint8_t frame[64000], const uint8_t rgb[768], const CellRect& r, uint32_t* halves) {
    uint32_t colours[256][3];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) colours[i][c] = dacTo8Bit(rgb[i * 3 + c]);
    for (int y = 0; y < r.rows * 2; ++y) {
        // With 48 half rows, y = 1 covers picture rows 4 to 7. Above 200 half rows the two ends
        // can coincide, so y1 is pushed on to take in one row and the average never divides by
        // zero.
        int y0 = y * 200 / r.halfRows, y1 = std::max(y0 + 1, (y + 1) * 200 / r.halfRows);
        for (int x = 0; x < r.columns; ++x) {
            uint32_t& out = halves[y * r.columns + x];
            if (y >= r.halfRows) {
                out = 0;
                continue;
            }
            int x0 = x * 320 / r.columns, x1 = std::max(x0 + 1, (x + 1) * 320 / r.columns);
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint32_t* c = colours[frame[sy * 320 + sx]];
                    sum[0] += c[0], sum[1] += c[1], sum[2] += c[2];
                }
            // Half of n is added to round to nearest; an average stays within 255, so no channel
            // spills into the next.
            uint32_t n = uint32_t((y1 - y0) * (x1 - x0));
            out = (sum[0] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 | (sum[2] + n / 2) / n;
        }
    }
}

uint8_t nearest256(uint32_t rgb) {
    static const int levels[6] = {0, 95, 135, 175, 215, 255};
    int c[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
    int cube[3];
    for (int i = 0; i < 3; ++i) {
        int best = 0;
        for (int l = 1; l < 6; ++l)
            if (std::abs(levels[l] - c[i]) < std::abs(levels[best] - c[i])) best = l;
        cube[i] = best;
    }
    // Greys 232 to 255 are 8, 18, ..., 238.
    int grey = std::clamp(((c[0] + c[1] + c[2]) / 3 - 3) / 10, 0, 23);
    auto distance = [&](int r, int g, int b) {
        return (r - c[0]) * (r - c[0]) + (g - c[1]) * (g - c[1]) + (b - c[2]) * (b - c[2]);
    };
    int cubeDistance = distance(levels[cube[0]], levels[cube[1]], levels[cube[2]]);
    int greyValue = 8 + 10 * grey;
    // A tie goes to the cube. For 0x808080 the nearest cube level is 135, at distance 147, while
    // grey 12 is exactly 128, so the result is 244.
    if (distance(greyValue, greyValue, greyValue) < cubeDistance) return uint8_t(232 + grey);
    return uint8_t(16 + 36 * cube[0] + 6 * cube[1] + cube[2]);
}

void toTerminalColours(uint32_t* halves, int count, TerminalColours colours) {
    if (colours == TerminalColours::palette256)
        for (int i = 0; i < count; ++i) halves[i] = nearest256(halves[i]);
}

// Appends the parameters only, so that encodeChanges can join both colours in one sequence.
static void appendColour(std::string& out, bool background, uint32_t code, TerminalColours colours) {
    char text[24];
    if (colours == TerminalColours::direct)
        snprintf(text, sizeof text, "%d;2;%u;%u;%u", background ? 48 : 38, code >> 16 & 0xFF, code >> 8 & 0xFF,
                 code & 0xFF);
    else
        snprintf(text, sizeof text, "%d;5;%u", background ? 48 : 38, code);
    out += text;
}

void encodeChanges(const CellRect& r, const uint32_t* next, uint32_t* shown, TerminalColours colours,
                   std::string& out) {
    int cursorRow = -1, cursorColumn = -1;
    // Nothing is assumed about the colours an earlier call left set: the first changed cell always
    // sends its background, and the first with two colours its foreground.
    uint32_t foreground = unknownColour, background = unknownColour;
    for (int row = 0; row < r.rows; ++row) {
        for (int x = 0; x < r.columns; ++x) {
            int upper = 2 * row * r.columns + x, lower = upper + r.columns;
            uint32_t top = next[upper], bottom = next[lower];
            if (shown[upper] == top && shown[lower] == bottom) continue;
            shown[upper] = top;
            shown[lower] = bottom;
            int column = r.column + x, line = r.row + row;
            // Writing a cell moves the cursor one to the right, so a run of changed neighbours
            // needs a single move.
            if (line != cursorRow || column != cursorColumn) {
                char move[32];
                snprintf(move, sizeof move, "\x1b[%d;%dH", line + 1, column + 1);
                out += move;
            }
            // A cell of one colour is a blank on that background.
            bool setForeground = top != bottom && foreground != top, setBackground = background != bottom;
            if (setForeground || setBackground) {
                out += "\x1b[";
                if (setForeground) appendColour(out, false, top, colours);
                if (setForeground && setBackground) out += ';';
                if (setBackground) appendColour(out, true, bottom, colours);
                out += 'm';
            }
            // A blank cell sends no foreground, so the terminal still has the old one; noting top
            // here regardless would make a later cell skip a colour it needs.
            if (setForeground) foreground = top;
            background = bottom;
            out += top == bottom ? " " : "\xE2\x96\x80";  // U+2580 upper half block
            cursorRow = line;
            cursorColumn = column + 1;
        }
    }
}
