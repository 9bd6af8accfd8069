// SPDX-License-Identifier: MIT
#pragma once
// Mode 0x13 as a terminal can show it: in each character cell the upper half
// block, its foreground the colour of the upper of two picture rows and its
// background that of the lower, the picture shrunk to the terminal's size.
#include <cstdint>
#include <string>

// Where the picture goes, in cells (0-based); halfRows is its height in half
// cells: rows * 2, or one less where the last row has only its upper half.
struct CellRect {
    int column, row, columns, rows, halfRows;
};

// The largest 4:3 rectangle of a terminal of columns x rows cells, centred.
// Cells are cellWidth x cellHeight pixels; where the terminal does not say
// (0), twice as tall as wide.
CellRect placePicture(int columns, int rows, int cellWidth, int cellHeight);

// Each half cell's colour (0xRRGGBB): the average of the picture's pixels it
// covers, black below halfRows. Half cell (x, y) is halves[y * r.columns + x],
// for y up to r.rows * 2.
void shrinkPicture(const uint8_t frame[64000], const uint8_t rgb[768], const CellRect& r, uint32_t* halves);

enum class TerminalColours { direct, palette256 };
// The number of the nearest of the 256 colours' cube and greys.
uint8_t nearest256(uint32_t rgb);

// Turns each half cell's colour into the code the terminal is given for it.
void toTerminalColours(uint32_t* halves, int count, TerminalColours colours);

// Appends what changes the cells the terminal shows (shown, as halves; a
// code of unknownColour matches nothing) into next, only where they differ,
// and makes shown next.
constexpr uint32_t unknownColour = 0xFFFFFFFFu;
void encodeChanges(const CellRect& r, const uint32_t* next, uint32_t* shown, TerminalColours colours, std::string& out);
