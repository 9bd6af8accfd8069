// SPDX-License-Identifier: MIT
#pragma once
// The slideshow: the per-picture cycle with its hold and pause, the palette
// fades, and the calibrated busy-wait delay that paces them.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "iff.h"
#include "source.h"

extern uint8_t loadedPalette[768];
extern uint8_t shownPalette[768];
extern uint16_t loopsPerMs;

// Shows the FORMs of the source, closes it and returns the close's result.
// A FORM that cannot be shown as painted is named once on stderr, by the
// source's name.
int runSlideshow(ByteSource& source, bool selfContained, int64_t coreLength, int64_t dataEnd);

// File mode: the FORMs of each file in turn, once. A file that cannot be
// opened or holds no picture is named on stderr and the others are still
// shown. Returns -1 when no file could be opened, 1 when any file failed,
// else 0.
int runFileShow(int count, char** paths);

// False when an Escape stopped a fade: the show is to end. The window gets
// the title (when one is given) as the pixels change.
bool presentPicture(const uint8_t* picture, const char* title = nullptr);
bool fadeOut();
bool fadeIn();
void setPaletteLevel(int16_t level);
void copyToFrameBuffer(const uint8_t* picture);

// Colour cycling in the hold: startCycling takes the ranges of the picture
// just presented (shownPalette is its palette); holdWait is the hold's wait,
// after each millisecond of which turnCycleRanges lets them take their steps
// on the DAC.
void startCycling(const CycleRange* ranges, int rangeCount);
void holdWait(uint16_t ms);
void turnCycleRanges();

// turningColours: calls turnCycleRanges after every millisecond, which costs
// the bus nothing, so the wait lasts what it would without it. A direct call:
// on the web a wait may sleep inside it, and the sleep does not unwind
// through a call by pointer.
uint16_t delayMs(uint16_t ms, bool turningColours = false);
void calibrateDelay();

// Gives each picture its zero-filled buffer (calloc); tests swap it to fail.
extern void* (*pictureAllocator)(size_t count, size_t size);
