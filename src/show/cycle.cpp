// SPDX-License-Identifier: MIT
#include "cycle.h"

#include <algorithm>
#include <cstring>

void cyclePalette(const uint8_t* palette, const CycleRange* ranges, int rangeCount, int64_t elapsedNs, uint8_t* out) {
    std::memcpy(out, palette, paletteCapacity);
    for (int r = 0; r < rangeCount; ++r) {
        const CycleRange& range = ranges[r];
        if (range.stepNs == 0 || range.low >= range.high || elapsedNs <= 0) continue;
        int entries = range.high - range.low + 1;
        // Full turns cancel out: 4 entries, a step of 100 and 650 elapsed make 6 steps, so turn is
        // 2.
        int turn = int(uint64_t(elapsedNs) / range.stepNs % uint64_t(entries));
        if (turn == 0) continue;
        uint8_t* first = out + 3 * range.low;
        // One past the top entry, at three bytes a colour: low 16 and high 19 span bytes 48 to 59,
        // and last is 60.
        uint8_t* last = out + 3 * (range.high + 1);
        // Forward the top `turn` colours come round to the bottom.
        std::rotate(first, range.reverse ? first + 3 * turn : last - 3 * turn, last);
    }
}

int64_t nextCycleStepNs(const CycleRange* ranges, int rangeCount, int64_t elapsedNs) {
    uint64_t next = INT64_MAX;
    uint64_t now = uint64_t(std::max<int64_t>(elapsedNs, 0));
    for (int r = 0; r < rangeCount; ++r) {
        const CycleRange& range = ranges[r];
        if (range.stepNs == 0 || range.low >= range.high) continue;
        // The step after now, even when now falls on one: at 200 with a step of 100 this is 3,
        // giving 300.
        uint64_t steps = now / range.stepNs + 1;
        // Dividing first keeps the product from wrapping and below INT64_MAX, which means no step.
        if (steps <= (uint64_t(INT64_MAX) - 1) / range.stepNs) next = std::min(next, steps * range.stepNs);
    }
    return int64_t(next);
}
