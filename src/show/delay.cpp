// SPDX-License-Identifier: MIT
#include "keys.h"
#include "pc.h"
#include "show.h"

// Iterations of the busy wait that make one millisecond; 0 until the first
// delay has calibrated it.
uint16_t loopsPerMs = 0;

// A tick counts as 55 ms (it is 54.9).
constexpr uint16_t msPerTick = 55;

static uint8_t waitForTickEdge() {
    uint8_t start = readTickCountLow();
    uint8_t now;
    while ((now = readTickCountLow()) == start) {}
    return now;
}

// Keys are looked at after every tick it waits or counts (no bus time
// passes there): an Escape cuts it short, as the show then ends and asks for
// no delay again.
void calibrateDelay() {
    uint8_t held = waitForTickEdge();
    if (escapeTyped()) return;
    // One reading of the low byte per iteration: it costs what one reading of
    // the reference byte costs in the busy wait, so the count is the wait.
    uint16_t n = 0;
    while (n < 65535 && readTickCountLow() == held) ++n;
    // A machine too slow for 55 iterations a tick still gets 1, since 0 would
    // mean "not calibrated" and the test delay below would calibrate again.
    loopsPerMs = n / msPerTick;
    if (loopsPerMs == 0) loopsPerMs = 1;
    for (;;) {
        if (escapeTyped()) return;
        held = waitForTickEdge();
        if (escapeTyped()) return;
        delayMs(msPerTick);
        if (readTickCountLow() == held) return;
        // The same reason: the count stays at 1 even if 55 ms then overrun a
        // tick; such a machine waits longer than asked.
        if (loopsPerMs == 1) return;
        --loopsPerMs;
    }
}

uint16_t delayMs(uint16_t ms, bool holding) {
    if (loopsPerMs == 0) {
        uint16_t t0 = readTickCount();
        calibrateDelay();
        if (loopsPerMs == 0) return 0;  // cut short by Escape
        uint16_t t1 = readTickCount();
        uint16_t spent = uint16_t(uint16_t(t1 - t0) * msPerTick);
        if (ms <= spent) return loopsPerMs;
        ms = uint16_t(ms - spent);
    }
    uint8_t held = readReferenceByte();
    if (ms == 0) return loopsPerMs;
    // The comparison has no effect: the reading is what gives each iteration
    // the cost of one counting iteration of the calibration.
    for (uint16_t outer = ms; outer != 0; --outer) {
        for (uint16_t inner = loopsPerMs; inner != 0; --inner) (void)(readReferenceByte() == held);
        if (holding) turnHold();
    }
    return loopsPerMs;
}
