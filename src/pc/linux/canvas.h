// SPDX-License-Identifier: MIT
#pragma once
// The window's own pixels: the 320 x 200 frame in the DAC's colours, scaled
// nearest neighbour into the letterbox, black bars around. A change to a few
// pixels (the pause indicator) redraws only the window pixels they cover,
// exactly as a whole redraw would draw them, so a paused picture costs next
// to nothing to show.
#include <cstdint>
#include <vector>

#include "letterbox.h"
#include "pc.h"

// Picture columns x0..x1-1 of rows y0..y1-1; empty when x0 == x1.
struct PictureRect {
    int x0, y0, x1, y1;
};
constexpr PictureRect wholePicture{0, 0, 320, 200};

struct Canvas {
    int width = 0, height = 0;
    ScreenRect box{};
    std::vector<uint32_t> pixels;  // ARGB8888, width * height
    int columnStart[321] = {};     // window x where picture column i begins; [320]: the box's right end
    int rowStart[201] = {};
};

// A canvas of the window's size, all black.
void resizeCanvas(Canvas& canvas, int width, int height);

// The DAC's 6-bit colours as ARGB8888.
void dacColours(const uint8_t rgb[768], uint32_t colours[256]);

// The smallest rectangle holding every pixel that differs.
PictureRect changedPixels(const uint8_t before[frameBufferSize], const uint8_t after[frameBufferSize]);

// Draws part of the frame; returns the window rectangle it covered.
ScreenRect drawPicture(Canvas& canvas, const uint8_t frame[frameBufferSize], const uint32_t colours[256],
                       PictureRect part);
