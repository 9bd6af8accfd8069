// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "fakepc.h"

TEST(BusClock, TickCountFollowsVirtualTime) {
    resetFakePc(1000);
    EXPECT_EQ(readTickCount(), 0);  // first reading at 1 us
    busClock.virtualNs = 54'924'000;
    EXPECT_EQ(readTickCount(), 0);  // 54,925 us: just short of one period
    busClock.virtualNs = 54'925'000;
    EXPECT_EQ(readTickCount(), 1);
    busClock.virtualNs = 3'600'000'000'000;  // an hour: 65,543 ticks, wrapped
    EXPECT_EQ(readTickCount(), uint16_t(65543));
}

TEST(FakeDac, ThreeWritesAnEntryIndexMovesOn) {
    resetFakePc();
    outPort(0x3C8, 254);
    for (uint8_t v : {1, 2, 3, 0xFF, 5, 6}) outPort(0x3C9, v);
    EXPECT_EQ(fakePc.dac.rgb[254 * 3], 1);
    EXPECT_EQ(fakePc.dac.rgb[255 * 3], 0x3F);
    EXPECT_EQ(fakePc.dac.index, 0);  // wrapped past 255
}

// Counting alone never waits: virtual time runs ahead of the real clock as
// far as the readings take it.
TEST(BusSync, ReadingsAloneNeverWait) {
    for (int64_t cycleNs : {1000, 838, 6241}) {
        resetFakePc(cycleNs);
        for (int i = 0; i < 100'000; ++i) readReferenceByte();
        EXPECT_TRUE(fakePc.waits.empty()) << cycleNs;
        EXPECT_EQ(fakePc.realNs, 0) << cycleNs;
        EXPECT_EQ(busClock.virtualNs, 100'000 * cycleNs);
    }
}

// What the user sees waits for its moment, so it never shows early; the
// writes within a display frame (1/70 s) of one that waited show with it
// and wait no more.
TEST(BusSync, AFrameOfWritesWaitsOnce) {
    static uint16_t words[frameBufferSize / 2];
    void (*effects[])() = {[] { outPort(0x3C9, 1); }, [] { pokeFrameBuffer(5, 1); },
                           [] { moveWordsToFrameBuffer(words, frameBufferSize / 2); }, [] { setVideoMode(0x13); }};
    const int64_t frame = 14'285'714;
    for (auto effect : effects) {
        resetFakePc(1000);
        for (int i = 0; i < 400; ++i) readReferenceByte();
        effect();
        ASSERT_EQ(fakePc.waits.size(), 1u);
        EXPECT_EQ(fakePc.waits[0].fromNs, 0);
        EXPECT_EQ(fakePc.waits[0].untilNs, 400'000);
        // The rest of the frame goes without a wait, to its last reading.
        while (busClock.virtualNs + 1000 < 400'000 + frame) {
            readReferenceByte();
            effect();
        }
        EXPECT_EQ(fakePc.waits.size(), 1u);
        readReferenceByte();
        effect();
        ASSERT_EQ(fakePc.waits.size(), 2u);
        EXPECT_EQ(fakePc.waits[1].untilNs, busClock.virtualNs);  // the first reading past the frame
        EXPECT_EQ(busClock.virtualNs, 14'686'000);
    }
}

// A key test waits for its own moment, exactly; a key due on the way ends the
// wait there and is seen, one due later is not.
TEST(BusSync, KeyTestsWaitForTheirMomentOrAKey) {
    struct Case {
        int64_t keyNs;
        bool seen;
        int64_t waitedUntilNs;
    } cases[] = {{40'000'000, false, 30'000'000}, {30'000'000, true, 30'000'000}, {20'000'000, true, 20'000'000}};
    for (auto c : cases) {
        resetFakePc(1000);
        scriptKey(c.keyNs, 'k');
        for (int i = 0; i < 30'000; ++i) readReferenceByte();
        EXPECT_EQ(keyAvailable() != 0, c.seen) << c.keyNs;
        ASSERT_EQ(fakePc.waits.size(), 1u) << c.keyNs;
        EXPECT_EQ(fakePc.waits[0].untilNs, c.waitedUntilNs) << c.keyNs;
    }
}

// Ctrl-C ends any wait at its moment, a write's too, and its handler runs
// there.
TEST(BusSync, CtrlCEndsAWaitAtOnce) {
    static int64_t handledAt;
    for (bool keyTest : {false, true}) {
        resetFakePc(1000);
        handledAt = -1;
        installCtrlCHandler([](int) {
            handledAt = fakePc.realNs;
            throw FakeExit{0};
        });
        scriptKey(20'000'000, fakeCtrlC);
        for (int i = 0; i < 50'000; ++i) readReferenceByte();
        EXPECT_THROW(keyTest ? (void)keyAvailable() : outPort(0x3C9, 1), FakeExit);
        EXPECT_EQ(handledAt, 20'000'000) << keyTest;
        installCtrlCHandler(nullptr);
    }
}

// A thread held up runs through its acts without waiting until virtual time
// has caught up; held beyond 100 ms, the machine was stopped: virtual time
// stands still over the rest (the clock's start moves on), so no count the
// show is making is cut short.
TEST(BusSync, CatchUpAfterPreemption) {
    struct Case {
        int64_t heldNs;
        int testsFree;    // key tests, a millisecond apart, that do not wait
        int64_t epochNs;  // how far the clock's start moved on
    } cases[] = {{50'000'000, 50, 0}, {100'000'000, 100, 0}, {500'000'000, 101, 399'000'000}};
    for (auto c : cases) {
        resetFakePc(1000);
        for (int i = 0; i < 5000; ++i) readReferenceByte();
        keyAvailable();
        ASSERT_EQ(fakePc.realNs, 5'000'000);
        fakePc.realNs += c.heldNs;
        size_t waitsBefore = fakePc.waits.size();
        int testsFree = 0;
        for (;;) {
            for (int i = 0; i < 1000; ++i) readReferenceByte();
            keyAvailable();
            if (fakePc.waits.size() != waitsBefore) break;
            ++testsFree;
        }
        EXPECT_EQ(testsFree, c.testsFree) << c.heldNs;
        EXPECT_EQ(fakePc.epochNs, c.epochNs) << c.heldNs;
        // Caught up: waiting again, for the millisecond since the last test.
        EXPECT_EQ(fakePc.waits.back().untilNs - fakePc.waits.back().fromNs, 1'000'000) << c.heldNs;
        EXPECT_EQ(fakePc.realNs - fakePc.epochNs, busClock.virtualNs) << c.heldNs;
    }
}

// A loop doing nothing but testing for a key lets the machine's time run on
// 1 ms a test for the first 16, then 2, 4, 8, ... ms a test, waiting each
// out; the key ends the wait it comes in, and the time has run on to it.
TEST(BusSync, KeyLoopWaitsLongerEachTest) {
    resetFakePc(1000);
    scriptKey(50'000'000, 'k');
    int tests = 1;
    while (!keyAvailable()) ++tests;
    EXPECT_EQ(tests, 22);  // at 0, 1, ..., 16, 18, 22, 30, 46 ms, then the one the key ends
    EXPECT_EQ(busClock.virtualNs, 50'000'000);
    EXPECT_EQ(fakePc.realNs, 50'000'000);
    // A key test after bus cycles is no idle one.
    readReferenceByte();
    keyAvailable();
    EXPECT_EQ(busClock.virtualNs, 50'001'000);
}
