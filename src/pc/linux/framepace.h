// SPDX-License-Identifier: MIT
#pragma once
// The beat of the threads that draw (the window's, the terminal picture's):
// frames at a fixed rate on the monotonic clock.
#include <cstdint>
#include <ctime>

// Sleeps until the next frame, periodNs (under a second) after next, which
// it moves on. A thread held up long starts again from now rather than
// racing through the frames it missed.
inline void sleepUntilNextFrame(timespec& next, int64_t periodNs) {
    next.tv_nsec += periodNs;
    if (next.tv_nsec >= 1'000'000'000) {
        next.tv_nsec -= 1'000'000'000;
        ++next.tv_sec;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > next.tv_sec + 1) next = now;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
}
