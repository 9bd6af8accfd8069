// SPDX-License-Identifier: MIT
// The ranges turn on the DAC while the hold waits, and only then: the pause,
// the key tests and the reading of the next picture stop the clock, so the
// colours stand still in a pause and go on from there. shownPalette follows
// every step, as the fade-out starts from it.
#include <cstring>

#include "cycle.h"
#include "dac.h"
#include "pc.h"
#include "show.h"

static CycleRange holdRanges[maxCycleRanges];
static int holdRangeCount;
static uint8_t pictureColours[paletteCapacity];  // the picture's own palette, which the ranges turn
static int64_t heldNs;                           // hold time waited before the current wait
static int64_t waitStartNs;
static int64_t nextStepNs;

void startCycling(const CycleRange* ranges, int rangeCount) {
    holdRangeCount = 0;
    for (int r = 0; r < rangeCount && holdRangeCount < maxCycleRanges; ++r)
        if (ranges[r].stepNs != 0 && ranges[r].low < ranges[r].high) holdRanges[holdRangeCount++] = ranges[r];
    std::memcpy(pictureColours, shownPalette, sizeof pictureColours);
    heldNs = 0;
    nextStepNs = nextCycleStepNs(holdRanges, holdRangeCount, 0);
}

// After each millisecond of a hold wait. The DAC gets only the entries
// whose 6 bits changed, at full brightness, as the hold shows the palette.
void turnCycleRanges() {
    int64_t elapsed = heldNs + (virtualTimeNs() - waitStartNs);
    if (elapsed < nextStepNs) return;
    nextStepNs = nextCycleStepNs(holdRanges, holdRangeCount, elapsed);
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

void holdWait(uint16_t ms) {
    waitStartNs = virtualTimeNs();
    delayMs(ms, holdRangeCount != 0);
    heldNs += virtualTimeNs() - waitStartNs;
}
