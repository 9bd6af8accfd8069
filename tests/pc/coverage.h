// SPDX-License-Identifier: MIT
#pragma once
// How truly a screen shows a one-pixel checkerboard of 320 x 200 (picture
// pixel (x, y) white where x + y is even, black elsewhere): the light each
// picture pixel gives, against its due share of the rectangle it fills.
// Measured on what the screen shows, with the sRGB formula, knowing nothing
// of how it was drawn.
#include <cstdint>

struct Coverage {
    int x = 0, y = 0, w = 0, h = 0;  // the picture: the screen pixels that are not black
    // The most a picture column's light (white's, or black's darkness) along
    // a screen row inside one picture row is off its w / 320 screen pixels;
    // and a row's along a column, off h / 200.
    double columnError = 0, rowError = 0;
    int centresOff = 0;    // picture pixels whose middle screen pixel is not exactly their white or black
    int longestBlend = 0;  // the most screen pixels neither white nor black side by side, along those rows and columns
};

// False when the screen shows no picture. linearLight: light as the sRGB
// formula gives it; otherwise the 8-bit value itself, as a fraction of 255.
bool measureCheckerboard(const uint8_t* rgb, int width, int height, bool linearLight, Coverage* coverage);
