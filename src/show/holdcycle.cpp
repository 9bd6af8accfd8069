// SPDX-License-Identifier: MIT
// What moves in the hold, and only then: the colour cycling ranges turn on
// the DAC and an animation's frames come into the frame buffer at their
// moments. The pause, the key tests and the reading of the next picture stop
// the hold's clock, so both stand still in a pause and go on from there.
// shownPalette follows every change, as the fade-out starts from it.
#include <algorithm>
#include <cstring>

#include "anim.h"
#include "cycle.h"
#include "dac.h"
#include "pc.h"
#include "show.h"

static CycleRange holdRanges[maxCycleRanges];
static int holdRangeCount;
// The picture's own palette, which the ranges turn; a frame's colours
// replace it. loadedPalette stays as the reader left it.
static uint8_t pictureColours[paletteCapacity];
static int64_t heldNs;  // hold time waited before the current wait
static int64_t waitStartNs;
static int64_t nextStepNs;

static Animation* playing;       // null: a still picture
static uint8_t* playingPicture;  // the frame on the screen, which the next one is written over
static int64_t nextFrameNs;      // on the hold's clock
static int64_t onePassNs;

void startHold(const CycleRange* ranges, int rangeCount, Animation* animation, uint8_t* picture) {
    holdRangeCount = 0;
    for (int r = 0; r < rangeCount && holdRangeCount < maxCycleRanges; ++r)
        if (ranges[r].stepNs != 0 && ranges[r].low < ranges[r].high) holdRanges[holdRangeCount++] = ranges[r];
    std::memcpy(pictureColours, shownPalette, sizeof pictureColours);
    heldNs = 0;
    nextStepNs = nextCycleStepNs(holdRanges, holdRangeCount, 0);
    playing = animation && animation->frameCount > 1 && picture ? animation : nullptr;
    playingPicture = picture;
    onePassNs = 0;
    if (!playing) return;
    for (uint32_t i = 0; i < playing->frameCount; ++i) onePassNs += int64_t(frameHoldNs(*playing, i));
    nextFrameNs = int64_t(frameHoldNs(*playing, playing->frame));
}

uint32_t heldAnimationLeftMs() {
    int64_t left = onePassNs - heldNs;
    if (!playing || left <= 0) return 0;
    return uint32_t(std::min<int64_t>((left + 999'999) / 1'000'000, UINT32_MAX));
}

// The palette as the ranges have turned it `elapsed` into the hold: the DAC
// gets only the entries whose 6 bits changed, at full brightness, as the
// hold shows the palette.
static void showColours(int64_t elapsed) {
    uint8_t turned[paletteCapacity];
    cyclePalette(pictureColours, holdRanges, holdRangeCount, elapsed, turned);
    auto same = [&](int entry) {
        for (int i = 3 * entry; i < 3 * entry + 3; ++i)
            if (dacFrom8Bit(turned[i]) != dacFrom8Bit(shownPalette[i])) return false;
        return true;
    };
    int first = 0, last = 255;
    while (first <= last && same(first)) ++first;
    while (last >= first && same(last)) --last;
    std::memcpy(shownPalette, turned, sizeof turned);
    if (first > last) return;
    outPort(dacIndexPort, uint8_t(first));
    for (int i = 3 * first; i < 3 * (last + 1); ++i) outPort(dacDataPort, dacFrom8Bit(shownPalette[i]));
}

// The frames due by `elapsed`: each is laid on the picture, and the rows
// they changed go to the frame buffer in one move (a frame the machine fell
// behind on is passed through, not shown), then their colours to the DAC.
static void playFrames(int64_t elapsed) {
    int16_t first = heightLimit, end = 0;
    bool colours = false;
    do {
        FrameChange change =
            advanceAnimation(*playing, playingPicture, widthLimit, heightLimit, pictureColours, paletteCapacity);
        if (change.firstRow < change.endRow) {
            first = std::min(first, change.firstRow);
            end = std::max(end, change.endRow);
        }
        colours = colours || change.palette;
        nextFrameNs += int64_t(frameHoldNs(*playing, playing->frame));
    } while (elapsed >= nextFrameNs);
    if (first < end)
        moveToFrameBuffer(first * widthLimit, playingPicture + first * widthLimit, (end - first) * widthLimit);
    if (colours) showColours(elapsed);
}

// After each millisecond of a hold wait.
void turnHold() {
    int64_t elapsed = heldNs + (virtualTimeNs() - waitStartNs);
    if (playing && elapsed >= nextFrameNs) playFrames(elapsed);
    if (elapsed < nextStepNs) return;
    nextStepNs = nextCycleStepNs(holdRanges, holdRangeCount, elapsed);
    showColours(elapsed);
}

void holdWait(uint16_t ms) {
    waitStartNs = virtualTimeNs();
    delayMs(ms, holdRangeCount != 0 || playing);
    heldNs += virtualTimeNs() - waitStartNs;
}
