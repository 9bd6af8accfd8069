// SPDX-License-Identifier: MIT
#pragma once
// Writes FORM ANIM: the first frame an ILBM, each frame after it an ANHD
// and a DLTA of byte vertical delta changes (operation 5) to the frame two
// before it, and two frames more that lead back to the first two, so that
// a player that loops goes on with the third: the animations paint
// programs wrote. Also the pieces, for tests that write other kinds.
#include <cstdint>
#include <vector>

#include "iffwrite.h"

// A frame's pixels as a whole bitmap: row by row, each row nPlanes plane
// rows of ilbmPlaneRowBytes(w) bytes, plane 0 first.
Bytes planarBitmap(const uint8_t* pixels, uint16_t w, uint16_t h, uint8_t nPlanes);

// What changes in one column of one plane from one bitmap to the next, a
// unit (1, 2 or 4 bytes) a row: runs of rows to pass over and of rows to
// set, where equal units in a row of three or more make a run of one value.
struct ColumnOp {
    enum Kind { skip, same, unique } kind;
    uint32_t rows;
    std::vector<const uint8_t*> values;  // same: one; unique: one a row
};
// At most maxOps ops (none for a column that does not change), each of at
// most maxRows rows; units reach `width` bytes from `column` (fewer than
// the unit at the right edge), row after row `rowBytes` apart.
std::vector<ColumnOp> columnOps(const uint8_t* from, const uint8_t* to, uint32_t rowBytes, uint32_t h, uint32_t unit,
                                uint32_t width, uint32_t maxRows, uint32_t maxOps);

// The DLTA data of operation 5 from one bitmap to another.
Bytes byteVerticalDelta(const uint8_t* from, const uint8_t* to, uint16_t w, uint16_t h, uint8_t nPlanes);

// The 40 bytes of an ANHD.
Bytes animHeader(uint8_t operation, uint16_t w, uint16_t h, uint32_t relTime, uint8_t interleave, uint32_t bits);

struct AnimPlan {
    uint16_t w = 320, h = 200;
    uint8_t nPlanes = 8;
    const uint8_t* palette = nullptr;  // CMAP data
    size_t paletteBytes = 768;
    std::vector<const uint8_t*> frames;  // w * h palette indices each
    std::vector<uint16_t> delays;        // 1/60 s each frame is shown; the last is reused
    std::vector<Chunk> extra;            // chunks of the first frame before its BODY (CRNG, ...)
};

// The whole FORM ANIM, with the two frames that lead back for looping
// (none for a single frame).
Bytes makeAnimForm(const AnimPlan& plan);
