// SPDX-License-Identifier: MIT
#include <cstdio>
#include <unistd.h>
#include <vector>
#include <wasi/api.h>

#include "bus.h"
#include "page.h"

BusClock busClock;
uint8_t referenceByte = 0;

uint32_t pageAsyncifyData[2 + 4096];
PageKeys pageKeys;

// The page's executable: the script serves the module's own bytes with the
// pictures behind them, read only, under the name it gives as argv[0] (the
// page's own name, so that the show is called what the page is called).
static std::string exePath;

static std::string argumentZero() {
    __wasi_size_t count, size;
    if (__wasi_args_sizes_get(&count, &size) != 0 || count == 0) return "";
    std::vector<uint8_t*> argv(count);
    std::vector<uint8_t> text(size);
    if (__wasi_args_get(argv.data(), text.data()) != 0) return "";
    return reinterpret_cast<const char*>(argv[0]);
}

static bool paced = false;   // the bus waits for the clock from the start on
static int64_t epochNs = 0;  // monotonic time at virtual time 0, moved on by stalls
static void (*ctrlCHandler)(int);

void installCtrlCHandler(void (*handler)(int)) { ctrlCHandler = handler; }

static bool keyWaiting() { return pageKeys.head != pageKeys.tail; }

// The handler is called through a pointer, which Asyncify does not unwind:
// nothing it does (the text mode, the exit) may sleep, and nothing waits
// once the show is ending.
static void noticeCtrlC() {
    if (!pageKeys.ctrlC) return;
    pageKeys.ctrlC = 0;
    busStopWaiting();
    if (ctrlCHandler) ctrlCHandler(2);
    exitProgram(130);  // as a Unix program dies of SIGINT
}

static int64_t realNow() { return busRealNs(epochNs); }

// Until virtual time untilNs in real time; the page sleeps, and the browser
// has its turn. A key ends the sleep of a key test; only Ctrl-C ends others.
static void waitForVirtual(int64_t untilNs, bool forKeys) {
    if (!paced || untilNs <= busClock.syncedNs) return;
    for (;;) {
        int64_t real = realNow();
        if (real >= untilNs) {
            busClock.syncedNs = real;
            return;
        }
        if (pageKeys.ctrlC || (forKeys && keyWaiting())) return;
        pageSleep(double(epochNs + untilNs) / 1e6);
    }
}

void busSync() {
    waitForVirtual(busClock.virtualNs, false);
    busFrameBegins();
    noticeCtrlC();
}

static BusKeyTests keyTests;

// A key already there is seen at once; else the test waits for its moment,
// or for a key. A loop of tests waiting for a key sleeps longer and longer
// between them, the machine's time running on only as far as the clock when
// a key ends the sleep.
int keyAvailable() {
    noticeCtrlC();
    int64_t idleStep = busIdleStepNs(keyTests);
    if (!keyWaiting()) {
        waitForVirtual(busClock.virtualNs, true);
        if (idleStep && !keyWaiting() && !pageKeys.ctrlC && paced) {
            int64_t from = busClock.virtualNs;
            busClock.virtualNs += idleStep;
            waitForVirtual(busClock.virtualNs, true);
            if (busClock.virtualNs > busClock.syncedNs) {
                int64_t real = realNow();
                busClock.virtualNs = real > from ? real : from;
            }
        }
        keyTests.lastNs = busClock.virtualNs;
    }
    noticeCtrlC();
    return keyWaiting();
}

int readKey() {
    while (!keyAvailable()) {}
    keyTests.lastNs = -1;  // a key test after a read is no loop waiting idle
    return pageKeys.ring[pageKeys.head++ % pageKeyRingSize];
}

void startPlatform() {
    exePath = argumentZero();
    epochNs = monotonicNs();
    paced = true;
}

void exitProgram(int status) {
    waitForVirtual(busClock.virtualNs, false);
    std::fflush(nullptr);
    _exit(status & 0xFF);
}

const std::string& ownExecutablePath() { return exePath; }
bool showIsPage() { return true; }

// The page's crypto.getRandomValues, through WASI.
uint64_t randomSeed() {
    uint64_t seed = 0;
    if (__wasi_random_get(reinterpret_cast<uint8_t*>(&seed), sizeof seed) != 0) seed = uint64_t(monotonicNs());
    return seed;
}

// Standard error is shown on the page.
void tellFailure(const char* text) { std::fputs(text, stderr); }

// No signal ends a page, and its one file is read only: nothing to remove.
void removeOnSignal(const char*) {}
void keepOnSignal(const char*) {}
void holdSignals() {}
void releaseSignals() {}
