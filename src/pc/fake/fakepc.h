// SPDX-License-Identifier: MIT
#pragma once
// The test platform: the emulated PC's bus clock against a simulated real
// clock that only its waits (and a cost given to readings) move on, so a
// whole show runs in virtual time in milliseconds, waiting where the real
// platform waits. Keys and Ctrl-C come at scripted times of the simulated
// clock since virtual time 0: a key test sees the keys come by its own
// moment, and its wait for that moment ends at a key; a Ctrl-C ends any wait
// and is acted on once the clock has reached it; every port write, mode change, frame buffer move, key test and
// wait is recorded with its virtual time. Stalls of the real clock (the
// process stopped) can be scripted too.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "bus.h"
#include "dac.h"
#include "pc.h"

constexpr int fakeCtrlC = -1;  // a scripted "key" that is Ctrl-C

struct FakeEvent {
    int64_t atNs;
    int value;
};
struct Wait {
    int64_t atNs;     // virtual time of the act that waits
    int64_t fromNs;   // the simulated clock, waiting from here
    int64_t untilNs;  // to here
};
struct Stall {
    int64_t atNs;   // on the simulated clock
    int64_t forNs;  // the process does not run this long from then
};
struct Title {
    int64_t atNs;
    std::string text;
};
struct PortWrite {
    int64_t atNs;
    uint16_t port;
    uint8_t value;
};
// A block of bytes into the frame buffer (moveToFrameBuffer), or with
// recordFrames, a whole move too (offset 0, all 64,000 bytes).
struct FrameWrite {
    int64_t atNs;
    int offset;
    std::vector<uint8_t> bytes;
};

// Thrown by the fake exitProgram, so a test can run the program's entry and
// read what it did. killedBySigint: Ctrl-C with no handler installed.
struct FakeExit {
    int status;
    bool killedBySigint = false;
};

struct FakePc {
    std::deque<FakeEvent> scriptedKeys;  // in time order (scriptKey keeps it so)
    std::vector<PortWrite> portWrites;
    std::vector<FakeEvent> modeSets;  // value: the mode
    std::vector<int64_t> frameMoves;  // times of whole-buffer moves
    std::vector<uint8_t> movedFirst;  // the first byte of each move (which picture it was)
    std::vector<PortWrite> pokes;     // single-byte frame writes; port: the offset
    std::vector<FrameWrite> frameWrites;  // block moves to an offset, in order; whole moves too with recordFrames
    std::vector<int64_t> keyTests;    // times of keyAvailable calls
    std::vector<FakeEvent> keysRead;  // value: the code returned
    std::vector<Wait> waits;
    std::vector<Title> titles;
    std::deque<Stall> stalls;  // in time order
    int64_t realNs = 0;        // the simulated monotonic clock, 0 at virtual time 0
    int64_t epochNs = 0;       // the simulated clock at virtual time 0, moved on by stalls
    int64_t busMsCostNs = 0;   // real time the readings of each millisecond of virtual time take
    int64_t costedNs = 0;      // virtual time whose readings' cost realNs holds
    BusKeyTests idleKeyTests;  // the bus's count of idle key tests
    int64_t firstWaitNs = -1;  // virtual time of the first wait
    std::vector<std::pair<int, FakeEvent>> keysAfterMoves;  // (move number, key due that long after it)
    uint8_t frameBuffer[frameBufferSize] = {};
    Dac dac;
    int mode = 0x03;
    void (*ctrlCHandler)(int) = nullptr;
    std::string exePath = "/nonexistent/vgashow";
    bool showIsPage = false;
    bool recordPorts = true;
    ScreenChoice screenChoice;  // as chooseScreen was last given it
    bool recordFrames = false;  // frameWrites keeps the whole moves' bytes too
    uint64_t randomSeed = 1;
};
extern FakePc fakePc;

// A fresh machine: virtual time 0, no keys, nothing recorded.
void resetFakePc(int64_t cycleNs = 1000);
void scriptKey(int64_t atNs, int code);
// A key due afterNs after the frame buffer's n-th whole move (from 0), so a
// script can follow a show whose timing its keys change.
void scriptKeyAfterMove(int move, int64_t afterNs, int code);
