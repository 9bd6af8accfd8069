// SPDX-License-Identifier: MIT
#include <algorithm>
#include <bit>
#include <cstring>

#include "iff.h"
#include "row.h"

namespace {

// spread[b]: the eight bits of b, leftmost pixel first, one to a byte of a
// 64-bit word laid out as the pixels lie in memory.
struct SpreadTable {
    uint64_t v[256];
    constexpr SpreadTable() : v() {
        for (int b = 0; b < 256; ++b)
            for (int j = 0; j < 8; ++j)
                if (b & (0x80 >> j)) {
                    int lane = std::endian::native == std::endian::little ? j : 7 - j;
                    v[b] |= uint64_t(1) << (8 * lane);
                }
    }
};
constexpr SpreadTable spread;

}  // namespace

template <int planes>
static uint64_t column(const uint8_t* p, uint32_t planeRowBytes, int n) {
    uint64_t pixels = 0;
    for (int k = 0; k < (planes ? planes : n); ++k, p += planeRowBytes) pixels |= spread.v[*p] << k;
    return pixels;
}

template <int planes>
static void convert(const uint8_t* row, uint8_t* dest, int n, uint32_t planeRowBytes, uint32_t width) {
    uint32_t whole = width / 8;
    for (uint32_t i = 0; i < whole; ++i) {
        uint64_t pixels = column<planes>(row + i, planeRowBytes, n);
        memcpy(dest + 8 * i, &pixels, 8);
    }
    if (width % 8) {
        uint64_t pixels = column<planes>(row + whole, planeRowBytes, n);
        memcpy(dest + 8 * whole, &pixels, width % 8);
    }
}

void planarToChunky(const uint8_t* row, uint8_t* dest, int nPlanes, uint32_t planeRowBytes, uint32_t width) {
    int planes = std::clamp(nPlanes, 0, 8);
    if (planes == 8)
        convert<8>(row, dest, 8, planeRowBytes, width);
    else
        convert<0>(row, dest, planes, planeRowBytes, width);
}

void decodeIlbmBody(ByteSource& stream, const BitMapHeader& bmhd, uint8_t* picture, int16_t widthLimit,
                    int16_t heightLimit) {
    if (bmhd.compression > 1) return;
    uint32_t planeRowBytes = ilbmPlaneRowBytes(bmhd.w);
    // A mask plane follows the colour planes in every row; it is read and dropped.
    uint32_t rowPlanes = bmhd.nPlanes + (bmhd.masking == 1 ? 1u : 0u);
    uint32_t rowBytes = planeRowBytes * rowPlanes;
    // Only what the window uses is kept, packed in the row buffer: at most 8
    // planes (an index has 8 bits) of the plane bytes that hold its pixels.
    uint32_t keptPlanes = std::min<uint32_t>(bmhd.nPlanes, 8);
    uint32_t width = std::min<uint32_t>(bmhd.w, uint32_t(std::max<int16_t>(widthLimit, 0)));
    width = std::min<uint32_t>(width, rowBufferSize / 8 * 8);
    uint32_t keptBytes = (width + 7) / 8;
    // A compressed row that fits is unpacked whole; other rows keep only
    // what the window uses.
    bool viaRowBuffer = bmhd.compression == 1 && fitsRowBuffer(rowBytes);
    for (uint32_t y = 0; y < bmhd.h; ++y) {
        bool shown = int32_t(y) < heightLimit;
        uint8_t* dest = picture + size_t(y) * size_t(widthLimit);
        if (viaRowBuffer) {
            unpackIntoRowBuffer(stream, int32_t(rowBytes));
            if (shown) planarToChunky(RowBuffer, dest, int(keptPlanes), planeRowBytes, width);
            continue;
        }
        RowWindow window{RowBuffer, planeRowBytes, keptBytes, shown ? keptPlanes : 0};
        if (bmhd.compression == 0)
            readRawRow(stream, rowBytes, window);
        else
            unpackRow(stream, int32_t(rowBytes), window);
        if (shown) planarToChunky(RowBuffer, dest, int(keptPlanes), keptBytes, width);
    }
}
