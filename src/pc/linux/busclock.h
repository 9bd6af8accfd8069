// SPDX-License-Identifier: MIT
#pragma once
// The bus clock against the real one (pc.h has the reading side, bus.h the
// rule): from startBusClock on, the show's thread waits at the acts pc.h
// names until the real clock has caught up with virtual time.
#include <cstdint>

// Virtual time 0 is now.
void startBusClock();
// Called before a sleep of the show's thread past the display frame of the
// last write that waited (the platform's start sets it: the screen's
// changes so far go to the thread that shows them).
void setBusSleepHook(void (*hook)());
// The monotonic time that virtual time t stands for (INT64_MAX before the
// start): a key test sees the keys that came by its own moment.
int64_t busMonotonicNs(int64_t t);
// A key test: until the real clock reaches virtual time, or earlier when a
// key comes from the window, Ctrl-C is pressed, input arrives on inputFd
// (-1: none to watch) or the monotonic clock reaches keyDueNs (when bytes
// the terminal sent become a key by themselves).
void busSyncForKeys(int inputFd, int64_t keyDueNs);
// A key test of a loop waiting for a key: the same, then virtual time runs on
// stepNs (bus.h's busIdleStepNs) and the clock is waited for again; a key
// ends the wait, virtual time having run on only as far as the real clock.
void busIdleForKeys(int64_t stepNs, int inputFd, int64_t keyDueNs);
// The end of the program: until the real clock reaches virtual time.
void busSyncForEnd();
