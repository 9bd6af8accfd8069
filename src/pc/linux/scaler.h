// SPDX-License-Identifier: MIT
#pragma once
// A picture scaled into a rectangle of screen pixels, one axis at a time.
// Sharp: each screen pixel shows the picture pixels it covers, by the share
// of it each covers, mixed in linear light; a screen pixel inside one
// picture pixel shows that pixel's colour exactly, so only the one screen
// line that a boundary between two picture pixels crosses is a blend.
// Integer: the largest whole multiple, black around it. Nearest: each
// screen pixel shows the picture pixel its left (or top) edge falls in.
#include <cstdint>
#include <vector>

#include "letterbox.h"
#include "pc.h"

// Picture columns x0..x1-1 of rows y0..y1-1; empty when x0 == x1.
struct PictureRect {
    int x0, y0, x1, y1;
};

// One axis: which picture pixels each screen pixel shows, and how much of
// each, in parts of `source` (their overlaps add up to `source`).
struct AxisMap {
    int source = 0;              // picture pixels
    int offset = 0, length = 0;  // screen pixels offset..offset+length-1 show them; the rest is black
    std::vector<int> first;      // per screen pixel of the length: the first picture pixel it shows
    std::vector<int> count;      // how many it shows (1: that one alone, as it is)
    std::vector<int> weightAt;   // where its shares begin in weights
    std::vector<int> weights;
    // Per picture pixel: the screen pixels that show any of it, from firstShown
    // to endShown - 1 (screen coordinates).
    std::vector<int> firstShown, endShown;
};

// The map of `source` picture pixels onto the `length` screen pixels from
// `offset` (the 4:3 rectangle's side); integer scaling uses the largest whole
// multiple that fits, centred, or the sharp map where none does.
AxisMap mapAxis(int source, int offset, int length, PictureScale scale);

// Draws part of the picture (ARGB8888, `stride` pixels a row) into the screen
// pixels (ARGB8888, screenStride a row) the maps give it; returns the screen
// rectangle it wrote.
ScreenRect scalePicture(const AxisMap& columns, const AxisMap& rows, const uint32_t* picture, int stride,
                        PictureRect part, uint32_t* screen, int screenStride);

// Linear light of an 8-bit sRGB value, 0 to 65535; and the 8-bit value
// nearest in light to a linear one.
uint16_t linearLight(uint8_t encoded);
uint8_t encodedLight(uint16_t linear);
