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

std::vector<uint8_t> dacOf(unsigned seed) {
    std::vector<uint8_t> rgb(768);
    for (auto& v : rgb) v = uint8_t(((seed = seed * 1103515245 + 12345) >> 16) & 0x3F);
    return rgb;
}

// The picture pixel that window pixel (x, y) shows, by the nearest rule;
// -1 on a bar.
int sourceOf(const Canvas& c, int x, int y) {
    const ScreenRect& b = c.box;
    if (x < b.x || x >= b.x + b.w || y < b.y || y >= b.y + b.h) return -1;
    return int(int64_t(y - b.y) * c.sourceHeight / b.h) * c.sourceWidth + int(int64_t(x - b.x) * c.sourceWidth / b.w);
}

const PictureRect whole{0, 0, 320, 200};

TEST(Canvas, EveryWindowPixelShowsItsNearestPicturePixelBarsBlack) {
    auto frame = frameOf(1), rgb = dacOf(9);
    std::vector<uint32_t> graphics(frameBufferSize);
    frameColours(frame.data(), rgb.data(), whole, graphics.data());
    std::vector<uint32_t> text(720 * 400);
    for (size_t i = 0; i < text.size(); ++i) text[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    struct Source {
        const uint32_t* pixels;
        int w, h;
    } sources[] = {{graphics.data(), 320, 200}, {text.data(), 720, 400}};
    for (auto src : sources)
        for (auto [w, h] : {std::pair{960, 720}, {1280, 1024}, {1200, 600}, {321, 240}, {1001, 1}, {319, 199}}) {
            Canvas c;
            resizeCanvas(c, w, h, src.w, src.h);
            drawPicture(c, src.pixels, {0, 0, src.w, src.h});
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int s = sourceOf(c, x, y);
                    ASSERT_EQ(c.pixels[size_t(y) * w + x], s < 0 ? 0xFF000000u : src.pixels[s])
                        << src.w << " wide in " << w << "x" << h << " at " << x << "," << y;
                }
        }
}

// The DAC's 6 bits widened to 8 as the VGA's converter shows them: the low
// two bits repeat the top two, so 63 is full 255 and 32 is 130.
TEST(Canvas, FrameColoursWidenTheDacsSixBits) {
    struct Case {
        uint8_t r, g, b;
        uint32_t argb;
    } cases[] = {
        {0, 0, 0, 0xFF000000u},     {63, 63, 63, 0xFFFFFFFFu}, {32, 16, 1, 0xFF824104u},
        {21, 42, 10, 0xFF55AA28u}, {1, 2, 3, 0xFF04080Cu},    {62, 48, 31, 0xFFFBC37Du},
    };
    std::vector<uint8_t> frame(frameBufferSize), rgb(768);
    for (size_t i = 0; i < std::size(cases); ++i) {
        rgb[i * 3] = cases[i].r;
        rgb[i * 3 + 1] = cases[i].g;
        rgb[i * 3 + 2] = cases[i].b;
        frame[i * 7919] = uint8_t(i);  // scattered over the frame
    }
    std::vector<uint32_t> graphics(frameBufferSize);
    frameColours(frame.data(), rgb.data(), whole, graphics.data());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(graphics[i * 7919], cases[i].argb) << int(cases[i].r) << " " << int(cases[i].g) << " " << int(cases[i].b);
}

// Redrawing only what changed leaves the canvas as a whole redraw would:
// the indicator's columns, a pixel at the far corner, a small block.
TEST(Canvas, PartialRedrawMatchesWholeRedraw) {
    auto rgb = dacOf(4);
    for (auto [w, h] : {std::pair{960, 720}, {1280, 1024}, {333, 250}, {1001, 1}}) {
        auto frame = frameOf(2);
        std::vector<uint32_t> partialPicture(frameBufferSize), wholePicture(frameBufferSize);
        Canvas partial, all;
        resizeCanvas(partial, w, h, 320, 200);
        resizeCanvas(all, w, h, 320, 200);
        frameColours(frame.data(), rgb.data(), whole, partialPicture.data());
        drawPicture(partial, partialPicture.data(), whole);
        std::vector<std::vector<int>> changes = {{0}, {1}, {2}, {319}, {63999}, {57 * 320 + 100, 59 * 320 + 103}};
        for (auto& change : changes) {
            auto before = frame;
            for (int o : change) frame[o] = uint8_t(frame[o] + 77);
            PictureRect part = changedPixels(before.data(), frame.data());
            frameColours(frame.data(), rgb.data(), part, partialPicture.data());
            drawPicture(partial, partialPicture.data(), part);
            frameColours(frame.data(), rgb.data(), whole, wholePicture.data());
            drawPicture(all, wholePicture.data(), whole);
            ASSERT_EQ(partial.pixels, all.pixels) << w << "x" << h << ", change at " << change[0];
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
    resizeCanvas(c, 960, 720, 320, 200);
    std::vector<uint32_t> picture(frameBufferSize);
    ScreenRect one = drawPicture(c, picture.data(), {5, 0, 6, 1});
    EXPECT_EQ(one.x, 15);
    EXPECT_EQ(one.w, 3);
    EXPECT_EQ(one.y, 0);
    EXPECT_EQ(one.h, 4);
}

}  // namespace
