// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "canvas.h"

namespace {

std::vector<uint8_t> frameOf(unsigned seed) {
    std::vector<uint8_t> f(frameBufferSize);
    for (auto& p : f) p = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    return f;
}

uint32_t colours[256];

// The picture pixel that window pixel (x, y) shows, by the nearest rule;
// -1 on a bar.
int sourceOf(const Canvas& c, int x, int y) {
    const ScreenRect& b = c.box;
    if (x < b.x || x >= b.x + b.w || y < b.y || y >= b.y + b.h) return -1;
    return int(int64_t(y - b.y) * 200 / b.h) * 320 + int(int64_t(x - b.x) * 320 / b.w);
}

TEST(Canvas, EveryWindowPixelShowsItsNearestPicturePixelBarsBlack) {
    for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | uint32_t(i) * 0x010305u;
    auto frame = frameOf(1);
    for (auto [w, h] : {std::pair{960, 720}, {1280, 1024}, {1200, 600}, {321, 240}, {1001, 1}, {319, 199}}) {
        Canvas c;
        resizeCanvas(c, w, h);
        drawPicture(c, frame.data(), colours, wholePicture);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int s = sourceOf(c, x, y);
                ASSERT_EQ(c.pixels[size_t(y) * w + x], s < 0 ? 0xFF000000u : colours[frame[s]])
                    << w << "x" << h << " at " << x << "," << y;
            }
    }
}

// Redrawing only what changed leaves the canvas as a whole redraw would:
// the indicator's columns, a pixel at the far corner, a small block.
TEST(Canvas, PartialRedrawMatchesWholeRedraw) {
    for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | uint32_t(i) * 0x030501u;
    for (auto [w, h] : {std::pair{960, 720}, {1280, 1024}, {333, 250}, {1001, 1}}) {
        auto frame = frameOf(2);
        Canvas partial, whole;
        resizeCanvas(partial, w, h);
        resizeCanvas(whole, w, h);
        drawPicture(partial, frame.data(), colours, wholePicture);
        std::vector<std::vector<int>> changes = {{0}, {1}, {2}, {319}, {63999}, {57 * 320 + 100, 59 * 320 + 103}};
        for (auto& change : changes) {
            auto before = frame;
            for (int o : change) frame[o] = uint8_t(frame[o] + 77);
            drawPicture(partial, frame.data(), colours, changedPixels(before.data(), frame.data()));
            drawPicture(whole, frame.data(), colours, wholePicture);
            ASSERT_EQ(partial.pixels, whole.pixels) << w << "x" << h << ", change at " << change[0];
        }
    }
}

TEST(Canvas, ChangedPixelsBoundTheChangeOnly) {
    auto before = frameOf(3);
    struct Case {
        std::vector<int> changed;  // offsets
        PictureRect r;
    } cases[] = {
        {{}, {0, 0, 0, 0}},
        {{5}, {5, 0, 6, 1}},
        {{319}, {319, 0, 320, 1}},
        {{10 * 320 + 40, 12 * 320 + 30}, {30, 10, 41, 13}},
        {{63999}, {319, 199, 320, 200}},
    };
    for (auto& c : cases) {
        auto after = before;
        for (int o : c.changed) after[o] ^= 0x80;
        PictureRect r = changedPixels(before.data(), after.data());
        EXPECT_EQ(r.x0, c.r.x0);
        EXPECT_EQ(r.y0, c.r.y0);
        EXPECT_EQ(r.x1, c.r.x1);
        EXPECT_EQ(r.y1, c.r.y1);
    }
    // One pixel of a 960 x 720 window: 3 x 3.6 window pixels.
    Canvas c;
    resizeCanvas(c, 960, 720);
    ScreenRect one = drawPicture(c, before.data(), colours, {5, 0, 6, 1});
    EXPECT_EQ(one.x, 15);
    EXPECT_EQ(one.w, 3);
    EXPECT_EQ(one.y, 0);
    EXPECT_EQ(one.h, 4);
}

}  // namespace
