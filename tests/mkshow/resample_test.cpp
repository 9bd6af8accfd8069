// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "resample.h"

namespace {

// Checks the path from a source image to screen-sized RGBA: the sRGB conversion, the per-axis
// weights, and the whole resampling on synthetic pictures whose result can be worked out by hand.
// Most pictures are built pixel by pixel from a callable, placed with fitToScreen and passed to
// resampleToScreen. The last test drives the row-wise interface underneath instead, where
// shrinkBegin comes first, rows follow in some order, and shrinkFinish yields the pixels.
RgbaImage image(int w, int h, auto pixel) {
    RgbaImage im{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto [r, g, b, a] = pixel(x, y);
            uint8_t* p = &im.pixels[(size_t(y) * w + x) * 4];
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    return im;
}

struct Rgba {
    uint8_t r, g, b, a;
};

TEST(Resample, SrgbRoundTripsThroughLinearLight) {
    // The counter is an int because a uint8_t would wrap at 255 and never end the loop.
    for (int v = 0; v < 256; ++v) EXPECT_EQ(linearToSrgb(srgbToLinear(uint8_t(v))), v);
    EXPECT_NEAR(srgbToLinear(188), 0.5, 0.003);
}

TEST(Resample, WeightsSumToOneAndStayInsideTheSource) {
    // The cases are two plain reductions, a centred crop (240 + 1440 + 240 = 1920), and two
    // enlargements; with a one-pixel source, each destination pixel must take its full weight from
    // that pixel.
    for (auto [size, start, length, dest] : {std::tuple{2000, 0.0, 2000.0, 320},
                                             {1080, 0.0, 1080.0, 150},
                                             {1920, 240.0, 1440.0, 320},
                                             {7, 0.0, 7.0, 200},
                                             {1, 0.0, 1.0, 240}}) {
        AxisWeights a = axisWeights(size, start, length, dest);
        ASSERT_EQ(int(a.first.size()), dest);
        for (int j = 0; j < dest; ++j) {
            EXPECT_GE(a.first[j], 0);
            EXPECT_LE(a.first[j] + a.count[j], size);
            // The weights of all destination pixels share one array: offset[j] is where the run
            // for j starts, and its count[j] entries apply to source pixels first[j] onwards.
            const float* w = &a.weights[a.offset[j]];
            EXPECT_NEAR(std::accumulate(w, w + a.count[j], 0.0), 1.0, 1e-5) << size << " -> " << dest << " at " << j;
        }
    }
}

TEST(Resample, SameSizeCopiesEachPixelWithoutShifting) {
    AxisWeights a = axisWeights(320, 0, 320, 320);
    for (int j = 0; j < 320; ++j) {
        const float* w = &a.weights[a.offset[j]];
        // A window may be wider than one pixel as long as the extra weights are zero; only the
        // source pixel with the same index as the destination may count.
        for (int k = 0; k < a.count[j]; ++k) EXPECT_NEAR(w[k], a.first[j] + k == j ? 1.0 : 0.0, 1e-6);
    }
}

TEST(Resample, FlatColourStaysExactlyFlat) {
    // Neither 37 nor 23 divides the screen evenly, so windows start at fractional positions, and
    // weights that did not sum to one would shift the colour.
    RgbaImage im = image(37, 23, [](int, int) { return Rgba{200, 100, 50, 255}; });
    Placement p = fitToScreen(im.width, im.height, false);
    std::vector<uint8_t> out = resampleToScreen(im, p);
    ASSERT_EQ(out.size(), size_t(p.dstW) * p.dstH * 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        ASSERT_EQ(out[i], 200);
        ASSERT_EQ(out[i + 1], 100);
        ASSERT_EQ(out[i + 2], 50);
        ASSERT_EQ(out[i + 3], 255);
    }
}

TEST(Resample, AveragesLightNotSrgbCodes) {
    // Black and white pixels halved: the light is half of white, sRGB 188;
    // averaging the codes would give a much too dark 128.
    RgbaImage im = image(640, 480, [](int x, int y) {
        uint8_t v = (x + y) % 2 ? 255 : 0;
        return Rgba{v, v, v, 255};
    });
    Placement p = fitToScreen(im.width, im.height, false);
    std::vector<uint8_t> out = resampleToScreen(im, p);
    // A 4:3 source fills the whole screen, hence the row length of 320. The outer 10 pixels are
    // left out because windows there are cut off by the image edge.
    for (int y = 10; y < 190; ++y)
        for (int x = 10; x < 310; ++x) ASSERT_NEAR(out[(size_t(y) * 320 + x) * 4], 188, 1) << x << "," << y;
}

TEST(Resample, TransparencyLiesOnBlack) {
    // The transparent half is white, not black, so a result that ignored alpha would show 255 at
    // the left edge.
    RgbaImage im = image(40, 30, [](int x, int) { return Rgba{255, 255, 255, uint8_t(x < 20 ? 0 : 255)}; });
    std::vector<uint8_t> out = resampleToScreen(im, fitToScreen(40, 30, false));
    EXPECT_EQ(out[0], 0);                          // left edge: transparent
    EXPECT_EQ(out[(319) * 4], 255);                // right edge: opaque white
    EXPECT_EQ(out[(199 * 320 + 5) * 4 + 3], 255);  // everything comes out opaque
}

TEST(Resample, FillShowsTheCentreOfAWidePicture) {
    // Red | green | blue thirds at 4:1; the 4:3 crop is the green third.
    RgbaImage im = image(1200, 300, [](int x, int) {
        return x < 400 ? Rgba{255, 0, 0, 255} : x < 800 ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 255, 255};
    });
    std::vector<uint8_t> out = resampleToScreen(im, fitToScreen(1200, 300, true));
    // The crop is 400 source pixels wide, so one screen pixel covers 1.25 of them. Staying 10
    // pixels off the sides keeps red and blue out of the windows.
    for (int x : {10, 160, 310}) {
        const uint8_t* px = &out[(100 * 320 + x) * 4];
        EXPECT_EQ(px[0], 0) << x;
        EXPECT_EQ(px[1], 255) << x;
        EXPECT_EQ(px[2], 0) << x;
    }
}

TEST(Resample, RowsInAnyOrderGiveTheSamePicture) {
    // Large enough to be summed in blocks first (7.5 times the screen), with
    // detail in every pixel; fed as it is, bottom up (as BMP stores it) and in
    // the seven sparse passes of an interlaced PNG; as RGBA and as RGB.
    RgbaImage im = image(2400, 1800, [](int x, int y) {
        return Rgba{uint8_t(x * 7 + y * 13), uint8_t((x ^ y) * 3), uint8_t(x * y / 97), 255};
    });
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < im.pixels.size(); i += 4) rgb.insert(rgb.end(), &im.pixels[i], &im.pixels[i] + 3);
    Placement p = fitToScreen(im.width, im.height, false);
    std::vector<uint8_t> allRgba;  // the RGBA rows' result, which the RGB rows' must match
    // RGBA has to go first, since its result is what the RGB turn is compared with.
    for (int channels : {4, 3}) {
        const uint8_t* pixels = channels == 4 ? im.pixels.data() : rgb.data();
        auto row = [&](int y) { return pixels + size_t(y) * im.width * channels; };
        auto shrunk = [&](auto feed) {
            Shrink s;
            shrinkBegin(s, im.width, im.height, p.srcX, p.srcY, p.srcW, p.srcH, p.dstW, p.dstH);
            feed(s);
            return shrinkFinish(s);
        };
        std::vector<uint8_t> inOrder = shrunk([&](Shrink& s) {
            for (int y = 0; y < im.height; ++y) shrinkRow(s, y, row(y), channels);
        });
        std::vector<uint8_t> bottomUp = shrunk([&](Shrink& s) {
            for (int y = im.height; y-- > 0;) shrinkRow(s, y, row(y), channels);
        });
        std::vector<uint8_t> passes = shrunk([&](Shrink& s) {
            // Start and step of each pass in x and y; together they visit each pixel exactly once.
            // Pixel (5, 2), for example, comes only in pass 5, and row 0 arrives in four pieces,
            // in passes 0, 1, 3 and 5.
            const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
            const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
            std::vector<uint8_t> sparse;
            for (int pass = 0; pass < 7; ++pass)
                for (int y = y0[pass]; y < im.height; y += dy[pass]) {
                    sparse.clear();
                    for (int x = x0[pass]; x < im.width; x += dx[pass])
                        sparse.insert(sparse.end(), row(y) + x * channels, row(y) + (x + 1) * channels);
                    // The row holds only this pass's pixels, packed together; the start and step
                    // say which columns they belong to.
                    shrinkRow(s, y, sparse.data(), channels, x0[pass], dx[pass]);
                }
        });
        ASSERT_EQ(inOrder.size(), size_t(p.dstW) * p.dstH * 4);
        if (channels == 3)
            for (size_t i = 0; i < inOrder.size(); ++i) ASSERT_NEAR(inOrder[i], allRgba[i], 1) << i;
        allRgba = inOrder;
        for (size_t i = 0; i < inOrder.size(); ++i) {
            // One step of tolerance, because adding floats in another order can round differently.
            ASSERT_NEAR(bottomUp[i], inOrder[i], 1) << channels << " " << i;
            ASSERT_NEAR(passes[i], inOrder[i], 1) << channels << " " << i;
        }
    }
}

}  // namespace
