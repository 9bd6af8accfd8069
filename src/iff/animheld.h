// SPDX-License-Identifier: MIT
#pragma once
// Inside the reader: what the two kinds of animation share, the memory an
// Animation holds and the playing of its frames on the bitmaps.
#include <cstdint>

#include "anim.h"

// The bitmap rows a frame's changes wrote, as one span.
struct WrittenRows {
    uint32_t from = UINT32_MAX, to = 0;
    void add(uint32_t row) {
        if (row < from) from = row;
        if (row + 1 > to) to = row + 1;
    }
    void addSpan(uint32_t first, uint32_t end) {
        if (first >= end) return;
        if (first < from) from = first;
        if (end > to) to = end;
    }
};

// All an Animation holds, in bytes.
size_t animationBytes(const Animation& a);

// Room for `more` held bytes within animationMemoryLimit; false when they
// do not fit or cannot be had.
bool reserveHeld(Animation& a, size_t more);

// A new frame at the end, zeroed; null when no more fit.
AnimationFrame* newFrame(Animation& a);

// The three bitmaps (current, other, first), zeroed; false when they do not
// fit or cannot be had.
bool allocateBitmaps(Animation& a, size_t bitmapSize);

inline uint8_t* bitmapAt(const Animation& a, int which) { return a.bitmaps + size_t(which) * a.bitmapSize; }

// A Large Page record applied to the bitmap in place; false for a damaged
// one (lpf.cpp).
bool applyRecord(const Animation& a, const AnimationFrame& f, uint8_t* bitmap, WrittenRows& written);

// Plays the frames once on the bitmaps to find the first that cannot be
// played (the animation then ends before it, said in the report) and
// where the sequence loops to, then sets the bitmaps back to the first
// frame. lastLeadsBack: a Large Page file says its last record gives the
// first frame again.
void prepareAnimation(Animation& a, PictureReport& report, bool lastLeadsBack);

// The first frame's window into the picture, from the first bitmap.
void windowOfFirst(const Animation& a, uint8_t* picture, int16_t widthLimit, int16_t heightLimit);
