// SPDX-License-Identifier: MIT
#include "busclock.h"

#include <ctime>

#include "bus.h"
#include "ctrlc.h"

BusClock busClock;
uint8_t referenceByte = 0;

static bool paced = false;   // the bus waits for the clock from the start on
static int64_t epochNs = 0;  // monotonic time at virtual time 0

void startBusClock() {
    epochNs = monotonicNs();
    busSliceRule(0);
    paced = true;
}

void busSliceEnd() {
    if (paced) {
        int64_t now = monotonicNs();
        int64_t due = epochNs + busSliceRule(now - epochNs);
        if (due > now) {
            timespec at{time_t(due / 1'000'000'000), long(due % 1'000'000'000)};
            // A signal (Ctrl-C) cuts the wait short; the lead left is slept
            // off at the next slice end.
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        }
    }
    actOnCtrlC();
}
