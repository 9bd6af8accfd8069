// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "canvas.h"
#include "coverage.h"

namespace {

// Checks the window canvas against a slow model that works out each pixel on its own. Frames and
// palettes are noise from a seed, so a run can be repeated; frameColours turns them into 32-bit
// colours, resizeCanvas fits the canvas to window and picture, and drawPicture scales into it, in
// that order. sourceOf gives the picture pixel to expect, and changedPixels supplies the part for
// partial redraws.
std::vector<uint8_t> frameOf(unsigned seed) {
    std::vector<uint8_t> f(frameBufferSize);
    for (auto& p : f) p = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    return f;
}

std::vector<uint8_t> dacOf(unsigned seed) {
    std::vector<uint8_t> rgb(768);
    // The mask keeps DAC values in their 6-bit range, 0 to 63.
    for (auto& v : rgb) v = uint8_t(((seed = seed * 1103515245 + 12345) >> 16) & 0x3F);
    return rgb;
}

// The picture pixel that window pixel (x, y) shows, by the nearest rule;
// -1 on a bar.
int sourceOf(const Canvas& c, int x, int y) {
    // The box is taken from the canvas itself, so this model checks the scaling inside it and the
    // black outside, not where the box lies.
    const ScreenRect& b = c.box;
    if (x < b.x || x >= b.x + b.w || y < b.y || y >= b.y + b.h) return -1;
    // Rounds down: in a box 960 wide, offsets 15 to 17 all give column 5 of 320.
    return int(int64_t(y - b.y) * c.sourceHeight / b.h) * c.sourceWidth + int(int64_t(x - b.x) * c.sourceWidth / b.w);
}

// The right and bottom ends are exclusive.
const PictureRect whole{0, 0, 320, 200};

TEST(Canvas, NearestEveryWindowPixelShowsItsNearestPicturePixelBarsBlack) {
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
            resizeCanvas(c, w, h, src.w, src.h, PictureScale::nearest);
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
        {0, 0, 0, 0xFF000000u},    {63, 63, 63, 0xFFFFFFFFu}, {32, 16, 1, 0xFF824104u},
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
        EXPECT_EQ(graphics[i * 7919], cases[i].argb)
            << int(cases[i].r) << " " << int(cases[i].g) << " " << int(cases[i].b);
}

// Redrawing only what changed leaves the canvas as a whole redraw would:
// the indicator's columns, a pixel at the far corner, a small block.
TEST(Canvas, PartialRedrawMatchesWholeRedraw) {
    auto rgb = dacOf(4);
    for (PictureScale scale : {PictureScale::sharp, PictureScale::integer, PictureScale::nearest})
        for (auto [w, h] : {std::pair{960, 720}, {1280, 1024}, {333, 250}, {1001, 1}, {1000, 750}}) {
            auto frame = frameOf(2);
            std::vector<uint32_t> partialPicture(frameBufferSize), wholePicture(frameBufferSize);
            Canvas partial, all;
            resizeCanvas(partial, w, h, 320, 200, scale);
            resizeCanvas(all, w, h, 320, 200, scale);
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
                ASSERT_EQ(partial.pixels, all.pixels)
                    << int(scale) << " in " << w << "x" << h << ", change at " << change[0];
            }
        }
}

// The canvas as RGB bytes, for the measure of what a screen shows.
std::vector<uint8_t> rgbOf(const Canvas& c) {
    std::vector<uint8_t> rgb;
    for (uint32_t p : c.pixels)
        for (int shift : {16, 8, 0}) rgb.push_back(uint8_t(p >> shift));
    return rgb;
}

Canvas checkerboardIn(int w, int h, PictureScale scale) {
    std::vector<uint32_t> picture(frameBufferSize);
    for (int i = 0; i < frameBufferSize; ++i) picture[size_t(i)] = (i % 320 + i / 320) % 2 ? 0xFF000000u : 0xFFFFFFFFu;
    Canvas c;
    resizeCanvas(c, w, h, 320, 200, scale);
    drawPicture(c, picture.data(), whole);
    return c;
}

// Sharp: each picture pixel's light is its share of the 4:3 rectangle (to
// the rounding of one 8-bit blend), every screen pixel inside one picture
// pixel is its colour exactly, and the blends are single lines. Nearest is
// off by as much as a whole row or column gives, its fraction.
TEST(Canvas, SharpGivesEachPicturePixelItsShareNearestDoesNot) {
    struct Case {
        int w, h;
        PictureScale scale;
        double columns, rows;  // the most a share may be off, in screen pixels
        int longestBlend;
    } cases[] = {
        {960, 720, PictureScale::sharp, 0.01, 0.01, 1},     {1000, 750, PictureScale::sharp, 0.01, 0.01, 1},
        {1920, 1080, PictureScale::sharp, 0.01, 0.01, 1},   {641, 481, PictureScale::sharp, 0.01, 0.01, 1},
        {3840, 2160, PictureScale::sharp, 0.01, 0.01, 1},   {960, 720, PictureScale::nearest, 0.0, 0.6, 0},
        {1000, 750, PictureScale::nearest, 0.875, 0.75, 0}, {1920, 1080, PictureScale::nearest, 0.5, 0.6, 0},
    };
    for (const Case& k : cases) {
        Canvas c = checkerboardIn(k.w, k.h, k.scale);
        Coverage m;
        ASSERT_TRUE(measureCheckerboard(rgbOf(c).data(), k.w, k.h, true, &m));
        std::string what = std::to_string(k.w) + "x" + std::to_string(k.h) + " scale " + std::to_string(int(k.scale));
        ScreenRect box = letterbox(k.w, k.h);
        EXPECT_EQ(m.x, box.x) << what;
        EXPECT_EQ(m.w, box.w) << what;
        EXPECT_EQ(m.y, box.y) << what;
        EXPECT_EQ(m.h, box.h) << what;
        EXPECT_NEAR(m.columnError, k.columns, 0.01) << what;
        EXPECT_NEAR(m.rowError, k.rows, 0.01) << what;
        EXPECT_EQ(m.centresOff, 0) << what;
        EXPECT_EQ(m.longestBlend, k.longestBlend) << what;
    }
}

// A blended screen pixel gives each of the two picture pixels it shows its
// share of the light, by the sRGB formula: white over 1/8 of it, 3/8, 5/8.
TEST(Canvas, ABlendIsTheShareOfLight) {
    // 1000 wide: a picture column is 3.125 screen pixels, so screen column 3
    // is 1/8 of column 0, 6 is 3/8 of column 1, 9 is 5/8 of column 2.
    std::vector<uint32_t> picture(frameBufferSize, 0xFF000000u);
    for (int y = 0; y < 200; ++y) picture[size_t(y) * 320 + 1] = 0xFFFFFFFFu;  // column 1 white
    Canvas c;
    resizeCanvas(c, 1000, 750, 320, 200, PictureScale::sharp);
    drawPicture(c, picture.data(), whole);
    auto lightOf = [](uint32_t p) {
        double v = (p & 0xFF) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    uint32_t left = c.pixels[size_t(10) * 1000 + 3], right = c.pixels[size_t(10) * 1000 + 6];
    EXPECT_EQ(left & 0xFF, left >> 8 & 0xFF);
    EXPECT_EQ(left & 0xFF, left >> 16 & 0xFF);
    // Screen column 3 is [3, 4): 7/8 of it is column 1. Column 6 is [6, 7):
    // 2/8 of it (6 to 6.25) is column 1.
    EXPECT_NEAR(lightOf(left), 7 / 8.0, 0.004);
    EXPECT_NEAR(lightOf(right), 2 / 8.0, 0.004);
    EXPECT_EQ(c.pixels[size_t(10) * 1000 + 4], 0xFFFFFFFFu);
    EXPECT_EQ(c.pixels[size_t(10) * 1000 + 5], 0xFFFFFFFFu);
    EXPECT_EQ(c.pixels[size_t(10) * 1000 + 2], 0xFF000000u);
    EXPECT_EQ(c.pixels[size_t(10) * 1000 + 7], 0xFF000000u);
}

// Integer: each picture pixel a whole number of screen pixels across and
// down, the largest that fit the 4:3 rectangle, centred, black around.
TEST(Canvas, IntegerIsTheLargestWholeMultipleCentred) {
    struct Case {
        int w, h, x, y, across, down;
    } cases[] = {
        {960, 720, 0, 60, 3, 3}, {1920, 1080, 320, 40, 4, 5},  {1280, 1024, 0, 112, 4, 4},
        {640, 480, 0, 40, 2, 2}, {3840, 2160, 480, 80, 9, 10},
    };
    for (const Case& k : cases) {
        Canvas c = checkerboardIn(k.w, k.h, PictureScale::integer);
        Coverage m;
        ASSERT_TRUE(measureCheckerboard(rgbOf(c).data(), k.w, k.h, true, &m));
        EXPECT_EQ(m.x, k.x) << k.w << "x" << k.h;
        EXPECT_EQ(m.y, k.y) << k.w << "x" << k.h;
        EXPECT_EQ(m.w, 320 * k.across) << k.w << "x" << k.h;
        EXPECT_EQ(m.h, 200 * k.down) << k.w << "x" << k.h;
        EXPECT_EQ(m.columnError, 0) << k.w << "x" << k.h;
        EXPECT_EQ(m.rowError, 0) << k.w << "x" << k.h;
        EXPECT_EQ(m.longestBlend, 0) << k.w << "x" << k.h;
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
    // One pixel of a 960 x 720 window: 3 x 3.6 window pixels, nearest.
    Canvas c;
    resizeCanvas(c, 960, 720, 320, 200, PictureScale::nearest);
    std::vector<uint32_t> picture(frameBufferSize);
    ScreenRect one = drawPicture(c, picture.data(), {5, 0, 6, 1});
    EXPECT_EQ(one.x, 15);
    EXPECT_EQ(one.w, 3);
    EXPECT_EQ(one.y, 0);
    EXPECT_EQ(one.h, 4);
}

}  // namespace
