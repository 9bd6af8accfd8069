// SPDX-License-Identifier: MIT
#pragma once
// The bus's rule, shared by the platforms (pc.h has the reading side): where
// real time catches up with virtual time, and what a stall does.
#include <algorithm>

#include "pc.h"

// The display shows at most 70 frames a second, as mode 0x13 does: the
// writes within one frame of the first show together, so only that first
// one waits for its moment (the pause's pixel, written every millisecond,
// wakes the show 70 times a second, not a thousand; a fade level, 60 ms
// after the one before, waits for its own moment exactly).
constexpr int64_t busFrameNs = 1'000'000'000 / 70;
// Virtual time may lag the real clock this much (a thread preempted, or
// reading a picture, catches up without waiting). Beyond it the machine was
// stopped (SIGSTOP, a suspended laptop, a blocked page): virtual time stands
// still over the rest, as an emulator's does, and the BIOS tick with it, so
// that no count the show is making (the calibration) is cut short.
constexpr int64_t busMaxLagNs = 100'000'000;

// With realNs the platform's clock since virtual time 0: how far that clock's
// start moves on, so that virtual time lags it by at most busMaxLagNs.
inline int64_t busStallNs(int64_t realNs) {
    int64_t lag = realNs - busClock.virtualNs;
    return lag > busMaxLagNs ? lag - busMaxLagNs : 0;
}

// The platform's clock in virtual time, epochNs being its monotonic time at
// virtual time 0: a stall beyond the lag allowed moves the epoch on rather
// than virtual time.
inline int64_t busRealNs(int64_t& epochNs) {
    int64_t real = monotonicNs() - epochNs;
    int64_t stall = busStallNs(real);
    epochNs += stall;
    return real - stall;
}

// Before something the user sees (a DAC write, the pixels, a mode change,
// the console): the real clock first reaches its moment, so it shows then,
// unless it falls in the display frame of a write that waited.
inline void busCatchUp() {
    if (busClock.virtualNs > busClock.syncedNs && busClock.virtualNs >= busClock.frameEndNs) busSync();
}

// A key test with no bus cycle since the one before is a loop waiting for a
// key: the machine's time runs on, a millisecond at each of the first
// busIdleQuickTests such tests and twice as far at each one after, up to a
// second, and the platform waits that out (a key ends the wait, and the time
// then runs on only to the moment it came). Returns how far, 0 for a test
// after bus cycles. The show's own few key tests in a row (a look between
// pictures passed on the way) keep their millisecond each; only a loop that
// does nothing else comes to sleep long.
constexpr int busIdleQuickTests = 16;
struct BusKeyTests {
    int64_t lastNs = -1;  // virtual time of the last key test
    int idle = 0;         // idle tests since then
};
inline int64_t busIdleStepNs(BusKeyTests& t) {
    if (busClock.virtualNs != t.lastNs) {
        t.lastNs = busClock.virtualNs;
        t.idle = 0;
        return 0;
    }
    int doublings = t.idle < busIdleQuickTests ? 0 : std::min(t.idle - busIdleQuickTests + 1, 10);
    int64_t step = int64_t(1'000'000) << doublings;
    ++t.idle;
    return step;
}

// Ctrl-C's handler is about to end the show: nothing it does waits any more.
inline void busStopWaiting() { busClock.syncedNs = INT64_MAX; }

// After a write's wait: the display frame it begins.
inline void busFrameBegins() { busClock.frameEndNs = busClock.virtualNs + busFrameNs; }
