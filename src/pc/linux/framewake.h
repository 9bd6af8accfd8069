// SPDX-License-Identifier: MIT
#pragma once
// How a drawing thread (the window's, the terminal's sender) sleeps: woken
// at once (the end, a new size, a title) through an eventfd, or for the
// frame a change of the screen will be drawn in through a timer, so that a
// change that comes within a frame of the last one drawn (a pause's pixel,
// every frame) does not wake it only for it to wait again for that frame.
#include <atomic>
#include <cstdint>

struct FrameWake {
    int nowFd = -1;                // eventfd
    int frameFd = -1;              // timerfd on the monotonic clock
    std::atomic<int64_t> dueNs{0};  // the frame a change waits for
};

// Before the thread starts; again is harmless.
void openFrameWake(FrameWake& w);
// Any thread, and signal handlers.
void wakeNow(FrameWake& w);
// The show's thread, after a change: at dueNs, or at once once it has come.
void wakeAtFrame(FrameWake& w);
// The drawing thread: until untilNs on the monotonic clock (INT64_MAX: no
// limit), a wake-up, or input on otherFd (-1: none).
void sleepUntilWoken(FrameWake& w, int64_t untilNs, int otherFd);
