// SPDX-License-Identifier: MIT
#pragma once
// The window's own pixels: the mode's picture (mode 0x13's 320 x 200 in the
// DAC's colours, or the 720 x 400 text screen) scaled into the letterbox
// (scaler.h), black bars around. A change to a few pixels (the pause
// indicator) redraws only the window pixels they touch, exactly as a whole
// redraw would draw them, so a paused picture costs next to nothing to show.
#include <cstdint>
#include <vector>

#include "letterbox.h"
#include "pc.h"
#include "scaler.h"

struct Canvas {
    int width = 0, height = 0;              // the window's
    int sourceWidth = 0, sourceHeight = 0;  // the picture's
    PictureScale scale = PictureScale::sharp;
    ScreenRect box{};
    std::vector<uint32_t> pixels;  // ARGB8888, width * height
    AxisMap columns, rows;
};

// A canvas of the window's size for a picture of the source's, all black.
void resizeCanvas(Canvas& canvas, int width, int height, int sourceWidth, int sourceHeight, PictureScale scale);

// Mode 0x13's frame in the DAC's 6-bit colours, as ARGB8888, where part says.
void frameColours(const uint8_t frame[frameBufferSize], const uint8_t rgb[768], PictureRect part,
                  uint32_t picture[frameBufferSize]);

// The smallest rectangle holding every pixel of mode 0x13 that differs.
PictureRect changedPixels(const uint8_t before[frameBufferSize], const uint8_t after[frameBufferSize]);

// Draws part of the picture (ARGB8888, sourceWidth a row); returns the window
// rectangle it covered.
ScreenRect drawPicture(Canvas& canvas, const uint32_t* picture, PictureRect part);
