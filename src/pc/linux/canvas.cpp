// SPDX-License-Identifier: MIT
#include "canvas.h"

#include <algorithm>
#include <cstring>

#include "dac.h"

// Turns the mode's picture into window pixels in separate steps: colours looked up for one part of
// a frame, the rectangle that differs between two frames, and a part scaled into the canvas. The
// letterbox and both axis maps are worked out here, once for a size, and drawing reads them, so a
// canvas must be resized before it is drawn into.
void resizeCanvas(Canvas& c, int width, int height, int sourceWidth, int sourceHeight, PictureScale scale) {
    c.width = width;
    c.height = height;
    c.sourceWidth = sourceWidth;
    c.sourceHeight = sourceHeight;
    c.scale = scale;
    c.pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
    c.box = letterbox(width, height);
    c.columns = mapAxis(sourceWidth, c.box.x, c.box.w, scale);
    c.rows = mapAxis(sourceHeight, c.box.y, c.box.h, scale);
}

void frameColours(const uint8_t frame[frameBufferSize], const uint8_t rgb[768], PictureRect part,
                  uint32_t picture[frameBufferSize]) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | uint32_t(dacTo8Bit(rgb[i * 3])) << 16 | uint32_t(dacTo8Bit(rgb[i * 3 + 1])) << 8 |
                     dacTo8Bit(rgb[i * 3 + 2]);
    for (int y = part.y0; y < part.y1; ++y)
        for (int x = part.x0; x < part.x1; ++x) picture[y * 320 + x] = colours[frame[y * 320 + x]];
}

PictureRect changedPixels(const uint8_t before[frameBufferSize], const uint8_t after[frameBufferSize]) {
    PictureRect r{320, 200, 0, 0};
    for (int y = 0; y < 200; ++y) {
        const uint8_t* a = before + y * 320;
        const uint8_t* b = after + y * 320;
        if (std::memcmp(a, b, 320) == 0) continue;
        // The row is known to differ, so both scans stop inside it without a bounds test.
        int first = 0, last = 319;
        while (a[first] == b[first]) ++first;
        while (a[last] == b[last]) --last;
        r.x0 = std::min(r.x0, first);
        r.x1 = std::max(r.x1, last + 1);
        r.y0 = std::min(r.y0, y);
        r.y1 = y + 1;
    }
    // A differing row makes x1 at least 1, so 0 means equal frames. A lone change at x 5, y 7
    // gives {5, 7, 6, 8}, the far edges exclusive.
    if (r.x1 == 0) return {0, 0, 0, 0};
    return r;
}

ScreenRect drawPicture(Canvas& c, const uint32_t* picture, PictureRect part) {
    return scalePicture(c.columns, c.rows, picture, c.sourceWidth, part, c.pixels.data(), c.width);
}
