// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colours of each row of an ILBM: the CMAP (with extra half-brite's
// darker copies where the picture is of that kind), changed from row to row
// by a SHAM or CTBL chunk (a table of 16 or 32 colours a row) or a PCHG chunk
// (changes of some registers at some rows, carried down).
#include <cstdint>
#include <string>
#include <vector>

struct LinePalette {
    uint8_t colours[768] = {};
    std::vector<uint8_t> table;  // SHAM or CTBL: `perRow` entries of 0x0RGB words a row
    int perRow = 0, tableRows = 0;
    bool laced = false;
    std::vector<uint8_t> changes;  // PCHG data, unpacked
    size_t changesAt = 0;
    int startLine = 0, lineCount = 0, nextLine = 0;
    uint16_t flags = 0;
    std::vector<uint8_t> lineMask;
};

bool startLinePalette(LinePalette& p, const std::vector<uint8_t>& cmap, uint32_t camg, int planes,
                      const std::vector<uint8_t>& sham, const std::vector<uint8_t>& ctbl,
                      const std::vector<uint8_t>& pchg, int height, std::string& why);

// The 256 colours of row y; rows are asked for in order.
const uint8_t* linePaletteFor(LinePalette& p, int y);
