// SPDX-License-Identifier: MIT
#include <cstdio>
#include <unistd.h>

#include "page.h"

BusClock busClock;
uint8_t referenceByte = 0;

// The page's executable: the script serves the module's own bytes with the
// pictures behind them under this name, read only.
static const std::string exePath = "/vgashow";

constexpr int64_t sliceNs = 1'000'000;

// The bus may run ahead of the monotonic clock by one slice; then the page
// sleeps until real time has caught up, and the browser has its turn.
void busSlice() {
    BusClock& c = busClock;
    int64_t now = monotonicNs();
    int64_t due = c.epochNs + c.virtualNs;
    if (due > now)
        pageSleep(double(due) / 1e6);
    else if (now - due > busMaxLagNs)
        c.virtualNs = now - c.epochNs - busMaxLagNs;
    c.sliceEndNs = c.virtualNs + sliceNs + (now > due ? now - due : 0);  // DEV: catch up in one slice
}

uint32_t pageAsyncifyData[2 + 4096];
PageKeys pageKeys;

static void (*ctrlCHandler)(int);

void installCtrlCHandler(void (*handler)(int)) { ctrlCHandler = handler; }

static void noticeCtrlC() {
    if (!pageKeys.ctrlC) return;
    pageKeys.ctrlC = 0;
    if (ctrlCHandler) ctrlCHandler(2);
    exitProgram(130);  // as a Unix program dies of SIGINT
}

// A key test with no bus cycle since the last one is a loop doing nothing but
// waiting for a key: it sleeps until one comes.
static int64_t lastKeyTestNs = -1;

int keyAvailable() {
    noticeCtrlC();
    bool idle = busClock.virtualNs == lastKeyTestNs;
    lastKeyTestNs = busClock.virtualNs;
    if (pageKeys.head == pageKeys.tail && idle) {
        pageSleep(double(monotonicNs()) / 1e6 + 1000);
        noticeCtrlC();
    }
    return pageKeys.head != pageKeys.tail;
}

int readKey() {
    while (!keyAvailable()) {}
    return pageKeys.ring[pageKeys.head++ % pageKeyRingSize];
}

void startPlatform() {
    busClock.paced = true;
    busClock.epochNs = monotonicNs();
}

void exitProgram(int status) {
    std::fflush(nullptr);
    _exit(status & 0xFF);
}

const std::string& ownExecutablePath() { return exePath; }
