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
    busSliceRule(0);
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

// Takes a due Ctrl-C off the front of the script and acts on it.
static void noticeCtrlC() {
    auto& keys = fakePc.scriptedKeys;
    if (keys.empty() || keys.front().value != fakeCtrlC || keys.front().atNs > busClock.virtualNs) return;
    keys.pop_front();
    if (!fakePc.ctrlCHandler) throw FakeExit{130, true};
    fakePc.ctrlCHandler(2);
}

void busSliceEnd() {
    // Ten minutes of the machine's time is more than any test's show: a show
    // that runs on is a fault (a pause no key ends), not a wait.
    if (++fakePc.sliceEnds > 600'000)
        throw std::logic_error("ten minutes of virtual time passed: the show would run for ever");
    fakePc.realNs += fakePc.sliceCostNs;
    int64_t due = busSliceRule(fakePc.realNs);
    if (due > fakePc.realNs) {
        fakePc.waits.push_back({busClock.virtualNs, fakePc.realNs, due});
        fakePc.realNs = due;
    }
    noticeCtrlC();
}

int keyAvailable() {
    busIdle(fakePc.lastKeyTestNs);
    fakePc.keyTests.push_back(busClock.virtualNs);
    noticeCtrlC();
    auto& keys = fakePc.scriptedKeys;
    return !keys.empty() && keys.front().atNs <= busClock.virtualNs;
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
    fakePc.lastKeyTestNs = -1;  // a key test after a read is no loop waiting idle
    return code;
}

void installCtrlCHandler(void (*handler)(int)) { fakePc.ctrlCHandler = handler; }
void startPlatform() {}

void exitProgram(int status) {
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
