// SPDX-License-Identifier: MIT
#pragma once
// Where the bytes of one BODY row go. A row is seen as segments of `stride`
// bytes (a plane row of an ILBM, the whole row of a PBM); of the first
// `segments` segments the first `keep` bytes are stored, packed together at
// dest + segment * keep. Everything else is read and dropped, so a row of
// any length is consumed whole and nothing is written beyond
// segments * keep bytes. Bytes the data no longer has are stored as
// `missing`.
#include <cstdint>

#include "iff.h"

struct RowWindow {
    uint8_t* dest;
    uint32_t stride;
    uint32_t keep;
    uint32_t segments;
    uint8_t missing = viewerRowEdge.missing;
};

void unpackRow(ByteSource& stream, int32_t count, const RowWindow& window);

// A row fits RowBuffer with room for its last packet's 127 bytes past its end.
constexpr bool fitsRowBuffer(uint32_t count) { return count <= uint32_t(rowBufferSize - 127); }

// unpackRow into RowBuffer from its first byte, for a row that fits: the
// row's first count bytes are the same; what lies behind them is scratch.
void unpackIntoRowBuffer(ByteSource& stream, int32_t count);
void readRawRow(ByteSource& stream, uint32_t count, const RowWindow& window);
