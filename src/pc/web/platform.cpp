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
static int64_t epochNs = 0;  // monotonic time at virtual time 0
static void (*ctrlCHandler)(int);

void installCtrlCHandler(void (*handler)(int)) { ctrlCHandler = handler; }

// The handler is called through a pointer, which Asyncify does not unwind:
// the clock catches up first (busSliceEnd comes back here), so that nothing
// the handler does (the text mode, the exit) waits.
static void noticeCtrlC() {
    if (!pageKeys.ctrlC) return;
    if (busClock.virtualNs != busClock.syncedNs) return busSliceEnd();
    pageKeys.ctrlC = 0;
    if (ctrlCHandler) ctrlCHandler(2);
    exitProgram(130);  // as a Unix program dies of SIGINT
}

// The page sleeps here, and the browser has its turn.
void busSliceEnd() {
    if (paced) {
        int64_t now = monotonicNs();
        int64_t due = epochNs + busSliceRule(now - epochNs);
        if (due > now) pageSleep(double(due) / 1e6);
    }
    noticeCtrlC();
}

static int64_t lastKeyTestNs = -1;

int keyAvailable() {
    noticeCtrlC();
    busIdle(lastKeyTestNs);
    return pageKeys.head != pageKeys.tail;
}

int readKey() {
    while (!keyAvailable()) {}
    return pageKeys.ring[pageKeys.head++ % pageKeyRingSize];
}

void startPlatform() {
    exePath = argumentZero();
    epochNs = monotonicNs();
    busSliceRule(0);
    paced = true;
}

void exitProgram(int status) {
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
