// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bus.h"
#include "fakepc.h"

BusClock busClock;
uint8_t referenceByte = 0;
FakePc fakePc;

void resetFakePc(int64_t cycleNs) {
    fakePc = FakePc{};
    busClock = BusClock{};
    busClock.cycleNs = cycleNs;
}

void scriptKey(int64_t atNs, int code) {
    auto& keys = fakePc.scriptedKeys;
    auto later =
        std::upper_bound(keys.begin(), keys.end(), atNs, [](int64_t t, const FakeEvent& k) { return t < k.atNs; });
    keys.insert(later, {atNs, code});
}

void scriptKeyAfterMove(int move, int64_t afterNs, int code) {
    fakePc.keysAfterMoves.push_back({move, {afterNs, code}});
}

void setVideoMode(int mode) {
    busCatchUp();
    fakePc.mode = mode;
    fakePc.modeSets.push_back({busClock.virtualNs, mode});
    if (mode == 0x13) std::memset(fakePc.frameBuffer, 0, sizeof fakePc.frameBuffer);
}

void writeConsole(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void outPort(uint16_t port, uint8_t value) {
    busCatchUp();
    if (fakePc.recordPorts) fakePc.portWrites.push_back({busClock.virtualNs, port, value});
    writeDacPort(fakePc.dac, port, value);
}

void setShowTitle(const char* title) { fakePc.titles.push_back({busClock.virtualNs, title}); }
void chooseScreen(const ScreenChoice& choice) { fakePc.screenChoice = choice; }

uint8_t peekFrameBuffer(int offset) { return fakePc.frameBuffer[offset]; }
void pokeFrameBuffer(int offset, uint8_t value) {
    busCatchUp();
    fakePc.frameBuffer[offset] = value;
    fakePc.pokes.push_back({busClock.virtualNs, uint16_t(offset), value});
}
void moveWordsToFrameBuffer(const uint16_t* words, int count) {
    busCatchUp();
    std::memcpy(fakePc.frameBuffer, words, size_t(count) * 2);
    int move = int(fakePc.frameMoves.size());
    fakePc.frameMoves.push_back(busClock.virtualNs);
    fakePc.movedFirst.push_back(fakePc.frameBuffer[0]);
    if (fakePc.recordFrames)
        fakePc.frameWrites.push_back({busClock.virtualNs, 0, {fakePc.frameBuffer, fakePc.frameBuffer + frameBufferSize}});
    for (auto& [n, key] : fakePc.keysAfterMoves)
        if (n == move) scriptKey(busClock.virtualNs + key.atNs, key.value);
}

void moveToFrameBuffer(int offset, const uint8_t* bytes, int count) {
    busCatchUp();
    std::memcpy(fakePc.frameBuffer + offset, bytes, size_t(count));
    fakePc.frameWrites.push_back({busClock.virtualNs, offset, {bytes, bytes + count}});
}

static int64_t realNow();

// Takes the first Ctrl-C the simulated clock has reached (a wait that reaches
// it ends there) out of the script and acts on it; the keys before it stay.
static void noticeCtrlC() {
    auto& keys = fakePc.scriptedKeys;
    int64_t now = realNow();
    auto c = std::find_if(keys.begin(), keys.end(), [](const FakeEvent& k) { return k.value == fakeCtrlC; });
    if (c == keys.end() || c->atNs > now) return;
    keys.erase(c);
    if (!fakePc.ctrlCHandler) throw FakeExit{130, true};
    busStopWaiting();
    fakePc.ctrlCHandler(2);
}

// The simulated clock moves on to toNs; a stall that begins before holds
// the process that much longer.
static void runRealClockTo(int64_t toNs) {
    auto& stalls = fakePc.stalls;
    while (!stalls.empty() && stalls.front().atNs <= toNs) {
        toNs = std::max(toNs, stalls.front().atNs + stalls.front().forNs);
        stalls.pop_front();
    }
    fakePc.realNs = std::max(fakePc.realNs, toNs);
}

// The simulated clock since virtual time 0, the readings' cost counted and a
// stall's excess taken out, as the real platform's clock is read.
static int64_t realNow() {
    if (busClock.virtualNs > fakePc.costedNs) {
        runRealClockTo(fakePc.realNs + (busClock.virtualNs - fakePc.costedNs) * fakePc.busMsCostNs / 1'000'000);
        fakePc.costedNs = busClock.virtualNs;
    }
    int64_t real = fakePc.realNs - fakePc.epochNs;
    fakePc.epochNs += busStallNs(real);
    return fakePc.realNs - fakePc.epochNs;
}

// Ten minutes of the machine's time is more than any test's show: a show
// that runs on is a fault (a pause no key ends), not a wait.
static void checkRunsOut() {
    if (fakePc.firstWaitNs < 0) fakePc.firstWaitNs = busClock.virtualNs;
    if (busClock.virtualNs - fakePc.firstWaitNs > 600'000'000'000)
        throw std::logic_error("ten minutes of virtual time passed: the show would run for ever");
}

// The first scripted key (or, with ctrlCOnly, Ctrl-C) due by virtual time untilNs.
static const FakeEvent* dueBy(int64_t untilNs, bool ctrlCOnly) {
    for (const FakeEvent& k : fakePc.scriptedKeys) {
        if (k.atNs > untilNs) return nullptr;
        if (!ctrlCOnly || k.value == fakeCtrlC) return &k;
    }
    return nullptr;
}

// Waits until virtual time untilNs on the simulated clock, as the real
// platform does; a Ctrl-C (and, for a key test, a key) due on the way ends the
// wait at its moment.
static void waitForVirtual(int64_t untilNs, bool forKeys) {
    checkRunsOut();
    if (untilNs <= busClock.syncedNs) return;
    int64_t real = realNow();
    if (real >= untilNs) {
        busClock.syncedNs = real;
        return;
    }
    int64_t wakeNs = untilNs;
    if (const FakeEvent* k = dueBy(untilNs, !forKeys)) wakeNs = std::max(real, k->atNs);
    int64_t from = fakePc.realNs;
    runRealClockTo(fakePc.epochNs + wakeNs);
    fakePc.waits.push_back({busClock.virtualNs, from, fakePc.realNs});
    real = realNow();
    if (real >= untilNs) busClock.syncedNs = real;
}

void busSync() {
    waitForVirtual(busClock.virtualNs, false);
    busFrameBegins();
    noticeCtrlC();
}

// A key test sees the scripted keys that came by its own moment (as the real
// platform, which keeps the moment each key came); its wait for that moment
// ends at the first key on the way.
static bool keyCameBy(int64_t t) {
    for (const FakeEvent& k : fakePc.scriptedKeys)
        if (k.value != fakeCtrlC) return k.atNs <= t;
    return false;
}
static bool keyCame() { return keyCameBy(busClock.virtualNs); }

// A key already come is seen at once; else the test waits for its moment, or
// for a key due on the way. A loop of tests runs the machine's time on
// further at each (bus.h), up to the key.
int keyAvailable() {
    noticeCtrlC();
    int64_t idleStep = busIdleStepNs(fakePc.idleKeyTests);
    fakePc.keyTests.push_back(busClock.virtualNs);
    if (!keyCameBy(std::min(busClock.virtualNs, realNow()))) {
        waitForVirtual(busClock.virtualNs, true);
        if (idleStep && !keyCame()) {
            int64_t from = busClock.virtualNs;
            busClock.virtualNs += idleStep;
            waitForVirtual(busClock.virtualNs, true);
            if (busClock.virtualNs > busClock.syncedNs) busClock.virtualNs = std::max(from, realNow());
        }
        fakePc.idleKeyTests.lastNs = busClock.virtualNs;
    }
    noticeCtrlC();
    return keyCame();
}

int readKey() {
    auto& keys = fakePc.scriptedKeys;
    if (keys.empty()) throw std::logic_error("readKey with no key scripted: the program would wait for ever");
    // Waiting for a key lets virtual time run on to it.
    if (keys.front().atNs > busClock.virtualNs) busClock.virtualNs = keys.front().atNs;
    noticeCtrlC();
    int code = keys.front().value;
    keys.pop_front();
    fakePc.keysRead.push_back({busClock.virtualNs, code});
    fakePc.idleKeyTests.lastNs = -1;  // a key test after a read is no loop waiting idle
    return code;
}

void installCtrlCHandler(void (*handler)(int)) { fakePc.ctrlCHandler = handler; }
void startPlatform() {}

void exitProgram(int status) {
    waitForVirtual(busClock.virtualNs, false);
    std::fflush(stdout);
    std::fflush(stderr);
    throw FakeExit{status & 0xFF};
}

const std::string& ownExecutablePath() { return fakePc.exePath; }
bool showIsPage() { return fakePc.showIsPage; }
uint64_t randomSeed() { return fakePc.randomSeed; }

// Standard error is what the tests read.
void tellFailure(const char* text) { std::fputs(text, stderr); }

// Tests end by returning, never by a signal.
void removeOnSignal(const char*) {}
void keepOnSignal(const char*) {}
void holdSignals() {}
void releaseSignals() {}
