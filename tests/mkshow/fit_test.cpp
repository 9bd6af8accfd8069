// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "fit.h"

namespace {

struct FitCase {
    int width, height;
    bool fill;
    Placement expected;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.width << " x " << c.height << (c.fill ? " fill" : ""); }

class FitTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitTest, PlacesThePictureAsTheMonitorShowsIt) {
    const FitCase& c = GetParam();
    Placement p = fitToScreen(c.width, c.height, c.fill);
    EXPECT_DOUBLE_EQ(p.srcX, c.expected.srcX);
    EXPECT_DOUBLE_EQ(p.srcY, c.expected.srcY);
    EXPECT_DOUBLE_EQ(p.srcW, c.expected.srcW);
    EXPECT_DOUBLE_EQ(p.srcH, c.expected.srcH);
    EXPECT_EQ(p.dstX, c.expected.dstX);
    EXPECT_EQ(p.dstY, c.expected.dstY);
    EXPECT_EQ(p.dstW, c.expected.dstW);
    EXPECT_EQ(p.dstH, c.expected.dstH);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FitTest,
                         testing::Values(
                             // 4:3 fills the screen exactly, with bars or without.
                             FitCase{2000, 1500, false, {0, 0, 2000, 1500, 0, 0, 320, 200}},
                             FitCase{2000, 1500, true, {0, 0, 2000, 1500, 0, 0, 320, 200}},
                             // 16:9: 320 wide, 320 * 9/16 / 1.2 = 150 rows, bars of 25 above and below.
                             FitCase{1920, 1080, false, {0, 0, 1920, 1080, 0, 25, 320, 150}},
                             // 3:4 portrait: 200 rows * 1.2 * 3/4 = 180 columns, bars of 70 each side.
                             FitCase{600, 800, false, {0, 0, 600, 800, 70, 0, 180, 200}},
                             // Square pixels at 320 x 200 are wider than the screen: 166.7 rows.
                             FitCase{320, 200, false, {0, 0, 320, 200, 0, 16, 320, 167}},
                             // --fill keeps the centre 4:3 of the source.
                             FitCase{1920, 1080, true, {240, 0, 1440, 1080, 0, 0, 320, 200}},
                             FitCase{600, 800, true, {0, 175, 600, 450, 0, 0, 320, 200}},
                             // Extremes still cover at least one pixel, centred.
                             FitCase{1, 1, false, {0, 0, 1, 1, 40, 0, 240, 200}},
                             FitCase{10000, 1, false, {0, 0, 10000, 1, 0, 99, 320, 1}}),
                         [](const auto& info) {
                             const FitCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + (c.fill ? "Fill" : "");
                         });

}  // namespace
