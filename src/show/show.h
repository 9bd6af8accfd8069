// SPDX-License-Identifier: MIT
#pragma once
// The slideshow: the per-picture cycle with its hold and pause, the palette
// fades, and the calibrated busy-wait delay that paces them.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "anim.h"
#include "iff.h"
#include "keys.h"
#include "source.h"

extern uint8_t loadedPalette[768];
extern uint8_t shownPalette[768];
extern uint16_t loopsPerMs;

// What the show's author (the first FORM's settings) or the viewer's
// command line chose for the whole show; a hold or fade given here wins over
// each picture's own.
struct ShowChoices {
    bool shuffle = false;  // each round a new order
    bool once = false;     // a self-contained show ends after its last picture
    bool holdGiven = false, fadeGiven = false;
    uint32_t holdMs = 0, fadeMs = 0;
};

// The designed hold (50 steps of 100 ms) and fade (17 levels of 60 ms).
constexpr uint32_t designedHoldMs = 5000;
constexpr uint32_t designedFadeMs = 17 * 60;

// Shows the FORMs of the source, closes it and returns the close's result.
// A FORM that cannot be shown as painted is named once on stderr, by the
// source's name.
int runSlideshow(ByteSource& source, bool selfContained, int64_t coreLength, int64_t dataEnd,
                 const ShowChoices& choices = {});

// File mode: the FORMs of each file in turn, once. A file that cannot be
// opened or holds no picture is named on stderr and the others are still
// shown. Returns -1 when no file could be opened, 1 when any file failed,
// else 0.
int runFileShow(int count, char** paths, const ShowChoices& choices = {});

// The show's settings, from the first FORM at the source's position (in an
// animation, its first frame), which is then restored; false when it has
// none.
bool readShowSettingsAhead(ByteSource& source, ShowSettings& settings);

// What ended a picture change early: an Escape or a move typed during a
// fade (none: it ran its course), and whether the new pixels were put up.
// Right during the fade-out cuts to the new picture and is no stop.
struct Presented {
    KeyAction stop = KeyAction::none;
    bool shown = false;
};
// The window gets the title (when one is given) as the pixels change. A fade
// of 0 ms is a cut.
Presented presentPicture(const uint8_t* picture, const char* title = nullptr, uint32_t fadeOutMs = designedFadeMs,
                         uint32_t fadeInMs = designedFadeMs);
KeyAction fadeOut(uint32_t ms = designedFadeMs);
KeyAction fadeIn(uint32_t ms = designedFadeMs);
void setPaletteLevel(int16_t level);
void copyToFrameBuffer(const uint8_t* picture);

// What moves in the hold: startHold takes the picture just presented
// (shownPalette is its palette): its cycling ranges and, for an animation
// whose frames move, the Animation and the picture its frames are laid on
// (the frame on the screen). holdWait is the hold's wait, after each
// millisecond of which turnHold lets the ranges take their steps on the DAC
// and writes the frames due, each at its moment.
void startHold(const CycleRange* ranges, int rangeCount, Animation* animation = nullptr, uint8_t* picture = nullptr);
void holdWait(uint16_t ms);
void turnHold();
// What is left of the animation's first pass through its frames on the
// hold's clock, in whole ms: the hold lasts at least that. 0 for a still
// picture.
uint32_t heldAnimationLeftMs();

// holding: calls turnHold after every millisecond, which costs the bus
// nothing, so the wait lasts what it would without it. A direct call: on
// the web a wait may sleep inside it, and the sleep does not unwind through
// a call by pointer.
uint16_t delayMs(uint16_t ms, bool holding = false);
void calibrateDelay();

// Gives each picture its zero-filled buffer (calloc); tests swap it to fail.
extern void* (*pictureAllocator)(size_t count, size_t size);
