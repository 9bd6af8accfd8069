// SPDX-License-Identifier: MIT
#include "busclock.h"

#include <cerrno>
#include <ctime>
#include <poll.h>

#include "bus.h"
#include "ctrlc.h"
#include "wakeup.h"

BusClock busClock;
uint8_t referenceByte = 0;

static bool paced = false;  // the bus waits for the clock from the start on
static void (*beforeSleep)() = nullptr;
static int64_t epochNs = 0;  // monotonic time at virtual time 0, moved on by stalls

void setBusSleepHook(void (*hook)()) { beforeSleep = hook; }

void startBusClock() {
    wakeUpFd();
    epochNs = monotonicNs();
    busClock.syncedNs = 0;
    paced = true;
}

int64_t busMonotonicNs(int64_t t) { return paced ? epochNs + t : INT64_MAX; }

static int64_t realNow() { return busRealNs(epochNs); }

// Sleeps until the monotonic clock reaches untilNs (INT64_MAX: no limit) or
// a wake-up (a key, Ctrl-C) comes, or input on inputFd; true when something
// came. A signal's handler (a stop, a new terminal size) also ends it early.
static bool sleepUntil(int64_t untilNs, int inputFd) {
    // Past the display frame of the last write that waited, its writes are
    // all made: the screen shows them while the show sleeps.
    if (beforeSleep && busClock.virtualNs >= busClock.frameEndNs) beforeSleep();
    pollfd fds[2] = {{wakeUpFd(), POLLIN, 0}, {inputFd, POLLIN, 0}};
    timespec timeout{}, *limit = nullptr;
    if (untilNs != INT64_MAX) {
        int64_t left = untilNs - monotonicNs();
        if (left <= 0) return false;
        timeout = {time_t(left / 1'000'000'000), long(left % 1'000'000'000)};
        limit = &timeout;
    }
    int ready = ppoll(fds, inputFd >= 0 ? 2 : 1, limit, nullptr);
    if (ready <= 0) return ready < 0 && errno == EINTR;
    clearWakeUps();
    return true;
}

// Until virtual time untilNs in real time; only Ctrl-C (acted on by the
// caller) cuts it short. Keys wait for the next key test.
static void waitForVirtual(int64_t untilNs) {
    if (!paced) return;
    for (;;) {
        int64_t real = realNow();
        if (real >= untilNs) {
            busClock.syncedNs = real;
            return;
        }
        if (ctrlCPending()) return;
        sleepUntil(epochNs + untilNs, -1);
    }
}

void busSync() {
    waitForVirtual(busClock.virtualNs);
    busFrameBegins();
    actOnCtrlC();
}

void busSyncForEnd() { waitForVirtual(busClock.virtualNs); }

void busSyncForKeys(int inputFd, int64_t keyDueNs) {
    if (!paced || busClock.virtualNs <= busClock.syncedNs) return;
    for (;;) {
        int64_t real = realNow();
        if (real >= busClock.virtualNs) {
            busClock.syncedNs = real;
            return;
        }
        int64_t until = epochNs + busClock.virtualNs;
        if (keyDueNs < until) until = keyDueNs;
        if (sleepUntil(until, inputFd) || monotonicNs() >= keyDueNs) return;
    }
}

void busIdleForKeys(int64_t stepNs, int inputFd, int64_t keyDueNs) {
    busSyncForKeys(inputFd, keyDueNs);
    if (!paced || busClock.virtualNs > busClock.syncedNs) return;  // something came first
    int64_t from = busClock.virtualNs;
    busClock.virtualNs += stepNs;
    busSyncForKeys(inputFd, keyDueNs);
    if (busClock.virtualNs > busClock.syncedNs) {
        int64_t real = realNow();
        busClock.virtualNs = real > from ? real : from;
    }
}
