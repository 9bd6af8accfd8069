// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "letterbox.h"

TEST(Letterbox, LargestCentred4By3Rectangle) {
    struct Case {
        int w, h;
        ScreenRect r;
    };
    const Case cases[] = {
        {960, 720, {0, 0, 960, 720}},        // the default window: no bars
        {1280, 1024, {0, 32, 1280, 960}},    // 5:4 screen: bars top and bottom
        {1920, 1080, {240, 0, 1440, 1080}},  // 16:9: bars left and right
        {1200, 600, {200, 0, 800, 600}},
        {321, 240, {0, 0, 320, 240}},  // odd spare pixel goes to the bar
        {1001, 1, {500, 0, 1, 1}},     // rounds to nearest, never empty
        {0, 720, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ScreenRect r = letterbox(c.w, c.h);
        EXPECT_EQ(r.x, c.r.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.r.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.r.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.r.h) << c.w << "x" << c.h;
    }
}
