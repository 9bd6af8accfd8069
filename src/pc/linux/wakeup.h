// SPDX-License-Identifier: MIT
#pragma once
// What wakes the show's thread where it sleeps (busclock.cpp): a key put in
// the queue, a Ctrl-C. An eventfd, so a wake-up given just before the sleep
// begins is not lost.

// Any thread, and signal handlers: the sleep under way (or the next) ends.
void wakeShowThread();
// Readable once woken; -1 before the first call of either.
int wakeUpFd();
// Forgets the wake-ups given so far.
void clearWakeUps();
