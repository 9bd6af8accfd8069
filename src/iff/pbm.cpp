// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>

#include "iff.h"
#include "row.h"

void decodePbmBody(ByteSource& stream, const BitMapHeader& bmhd, uint8_t* picture, int16_t widthLimit,
                   int16_t heightLimit) {
    if (bmhd.compression > 1) return;
    uint32_t w = bmhd.w;
    uint32_t keep = std::min<uint32_t>(w, uint32_t(std::max<int16_t>(widthLimit, 0)));
    bool viaRowBuffer = bmhd.compression == 1 && fitsRowBuffer(w);
    for (uint32_t y = 0; y < bmhd.h; ++y) {
        if (viaRowBuffer) {
            unpackIntoRowBuffer(stream, int32_t(w));
            if (int32_t(y) < heightLimit) memcpy(picture + size_t(y) * size_t(widthLimit), RowBuffer, keep);
            continue;
        }
        // Other rows go straight into the picture: only the window is kept, and a
        // packet's bytes past the row's end are dropped.
        RowWindow window{nullptr, w, 0, 0};
        if (int32_t(y) < heightLimit) window = {picture + size_t(y) * size_t(widthLimit), w, keep, 1};
        if (bmhd.compression == 0)
            readRawRow(stream, w, window);
        else
            unpackRow(stream, int32_t(w), window);
    }
}
