// SPDX-License-Identifier: MIT
#pragma once
// The window's own pixels: the mode's picture (mode 0x13's 320 x 200 in the
// DAC's colours, or the 720 x 400 text screen), scaled nearest neighbour into
// the letterbox, black bars around. A change to a few pixels (the pause
// indicator) redraws only the window pixels they cover, exactly as a whole
// redraw would draw them, so a paused picture costs next to nothing to show.
#include <cstdint>
#include <vector>

#include "letterbox.h"
#include "pc.h"

// Picture columns x0..x1-1 of rows y0..y1-1; empty when x0 == x1.
struct PictureRect {
    int x0, y0, x1, y1;
};

struct Canvas {
    int width = 0, height = 0;              // the window's
    int sourceWidth = 0, sourceHeight = 0;  // the picture's
    ScreenRect box{};
    std::vector<uint32_t> pixels;  // ARGB8888, width * height
    std::vector<int> columnStart;  // window x where picture column i begins; [sourceWidth]: the box's right end
    std::vector<int> rowStart;
};

// A canvas of the window's size for a picture of the source's, all black.
void resizeCanvas(Canvas& canvas, int width, int height, int sourceWidth, int sourceHeight);

// Mode 0x13's frame in the DAC's 6-bit colours, as ARGB8888, where part says.
void frameColours(const uint8_t frame[frameBufferSize], const uint8_t rgb[768], PictureRect part,
                  uint32_t picture[frameBufferSize]);

// The smallest rectangle holding every pixel of mode 0x13 that differs.
PictureRect changedPixels(const uint8_t before[frameBufferSize], const uint8_t after[frameBufferSize]);

// Draws part of the picture (ARGB8888, sourceWidth a row); returns the window
// rectangle it covered.
ScreenRect drawPicture(Canvas& canvas, const uint32_t* picture, PictureRect part);
