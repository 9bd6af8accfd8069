// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "quantise.h"

namespace {

// Colours the screen can show exactly: a 6-bit value in displayed form.
uint8_t shown(int v6) { return uint8_t(v6 << 2 | v6 >> 4); }

// The callable is asked once per pixel and must return something that unpacks into three values.
// Alpha is fixed at 255 and rows are packed without gaps.
std::vector<uint8_t> picture(int w, int h, auto colour) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto [r, g, b] = colour(x, y);
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return rgba;
}

struct Colour {
    uint8_t r, g, b;
};

TEST(Quantise, ColoursTheScreenCanShowComeThroughExactly) {
    // 16 blocks of colours in displayed form: nothing to round, nothing to dither.
    auto colour = [](int x, int y) {
        // k numbers the blocks 0 to 15, row by row: x = 319, y = 199 gives 3 + 4 * 3 = 15. Red
        // stays within 0 to 60 and green within 18 to 63, so both fit 6 bits unaided; blue needs
        // the modulo.
        int k = (x / 80) + 4 * (y / 50);
        return Colour{shown(k * 4), shown(63 - k * 3), shown((k * 23) % 64)};
    };
    auto rgba = picture(320, 200, colour);
    Placement p{0, 0, 320, 200, 0, 0, 320, 200};
    auto out = std::make_unique<ScreenPicture>();
    std::string why;
    ASSERT_TRUE(quantise(rgba, p, 256, *out, why)) << why;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t* c = &out->palette[out->pixels[y * 320 + x] * 3];
            Colour want = colour(x, y);
            ASSERT_EQ(c[0], want.r) << x << "," << y;
            ASSERT_EQ(c[1], want.g) << x << "," << y;
            ASSERT_EQ(c[2], want.b) << x << "," << y;
        }
}

TEST(Quantise, KeepsToTheColourLimitAndTheDacsSixBits) {
    auto rgba = picture(320, 200, [](int x, int y) {
        return Colour{uint8_t(x * 255 / 319), uint8_t(y), uint8_t(x ^ y)};
    });
    Placement p{0, 0, 320, 200, 0, 0, 320, 200};
    for (int limit : {2, 16, 256}) {
        auto out = std::make_unique<ScreenPicture>();
        std::string why;
        ASSERT_TRUE(quantise(rgba, p, limit, *out, why)) << why;
        EXPECT_LE(out->colours, limit);
        // sizeof counts bytes, which gives the right end pointer because a pixel is a one-byte
        // index. The set is sorted, so its last element is the highest index in use.
        std::set<int> used(out->pixels, out->pixels + sizeof out->pixels);
        EXPECT_LT(*used.rbegin(), out->colours);
        // As the DAC shows 6 bits: the low two bits repeat the top two.
        for (uint8_t v : out->palette) ASSERT_EQ(v & 3, v >> 6) << int(v) << ", limit " << limit;
        if (limit == 256) {
            EXPECT_GT(used.size(), 200u);  // a smooth picture uses what it is given
        }
    }
}

TEST(Quantise, BarsAreBlackAndThePictureIsNot) {
    // 16:9 placement: rows 25..174 hold the picture.
    Placement p = fitToScreen(1920, 1080, false);
    // Red stays at 200, so no picture pixel is black to begin with, even at x = 0 where green is
    // 0.
    auto rgba = picture(p.dstW, p.dstH, [](int x, int) { return Colour{200, uint8_t(x / 2), 40}; });
    auto out = std::make_unique<ScreenPicture>();
    std::string why;
    ASSERT_TRUE(quantise(rgba, p, 256, *out, why)) << why;
    auto rgb = [&](int x, int y) {
        const uint8_t* c = &out->palette[out->pixels[y * 320 + x] * 3];
        return (c[0] << 16) | (c[1] << 8) | c[2];
    };
    for (int x = 0; x < 320; ++x) {
        // Rows 24 and 175 are the bar rows that touch the picture, 25 and 174 the picture's own
        // first and last, so a placement off by one row fails.
        for (int y : {0, 24, 175, 199}) ASSERT_EQ(rgb(x, y), 0) << x << "," << y;
        for (int y : {25, 100, 174}) ASSERT_NE(rgb(x, y), 0) << x << "," << y;
    }
}

}  // namespace
