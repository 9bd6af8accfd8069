// SPDX-License-Identifier: MIT
#pragma once
// The bus's slice rule, shared by the platforms (pc.h has the reading side).
#include "pc.h"

constexpr int64_t busSliceNs = 1'000'000;
// Virtual time may lag the real clock this much (a preempted thread catches
// up without waiting); beyond it, it jumps, as the BIOS tick would have gone
// on counting.
constexpr int64_t busMaxLagNs = 100'000'000;

// At a slice end, with realNs the time the platform's clock has counted since
// virtual time 0: applies the catch-up rule, starts the next slice and
// returns the virtual time the clock must reach before the bus runs on (at or
// below realNs: no wait).
inline int64_t busSliceRule(int64_t realNs) {
    BusClock& c = busClock;
    if (realNs - c.virtualNs > busMaxLagNs) c.virtualNs = realNs - busMaxLagNs;
    c.syncedNs = c.virtualNs;
    c.sliceEndNs = c.virtualNs + busSliceNs;
    return c.virtualNs;
}

// Before something the user sees (a DAC write, the pixels, a mode change):
// the real clock first catches up with the bus's lead, so it shows at its
// moment and not up to a slice early.
inline void busCatchUp() {
    if (busClock.virtualNs != busClock.syncedNs) busSliceEnd();
}

// A key test with no bus cycle since the one before is a loop waiting for a
// key: the machine's time runs on by a slice, and the platform waits it out.
inline void busIdle(int64_t& lastKeyTestNs) {
    if (busClock.virtualNs == lastKeyTestNs) {
        busClock.virtualNs += busSliceNs;
        busSliceEnd();
    }
    lastKeyTestNs = busClock.virtualNs;
}
