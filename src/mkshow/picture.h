// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two pictures mkshow deals in: what a loader gives (any size, RGBA,
// 8-bit sRGB) and what the viewer shows (320 x 200 palette indices and a
// palette of 8-bit components that the DAC cuts to 6 bits).
#include <cstdint>
#include <vector>

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4, rows top down
};

constexpr int screenWidth = 320;
constexpr int screenHeight = 200;

struct ScreenPicture {
    uint8_t pixels[screenWidth * screenHeight];
    uint8_t palette[768];  // entries past `colours` are black
    int colours;
};
