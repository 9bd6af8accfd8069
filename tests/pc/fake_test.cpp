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

// Readings run until virtual time reaches the slice's end; that reading ends
// the slice, and the platform waits there until its clock has caught up.
TEST(BusSlices, ReadingsPerSliceThenOneWait) {
    struct Case {
        int64_t cycleNs;
        int readings;  // a slice's: the first whose virtual time reaches its end
    } cases[] = {{1000, 1000}, {838, 1194}, {6241, 161}, {1'000'000, 1}, {2'500'000, 1}};
    for (auto c : cases) {
        resetFakePc(c.cycleNs);
        for (int slice = 1; slice <= 3; ++slice) {
            for (int i = 1; i < c.readings; ++i) readReferenceByte();
            EXPECT_EQ(fakePc.sliceEnds, slice - 1) << c.cycleNs;
            readReferenceByte();
            ASSERT_EQ(fakePc.sliceEnds, slice) << c.cycleNs;
            // Nothing else ran on the clock: the wait is the slice's whole lead.
            ASSERT_EQ(fakePc.waits.size(), size_t(slice)) << c.cycleNs;
            const Wait& w = fakePc.waits.back();
            EXPECT_EQ(w.atNs, busClock.virtualNs);
            EXPECT_EQ(w.untilNs, busClock.virtualNs);
            EXPECT_EQ(w.untilNs - w.fromNs, c.readings * c.cycleNs) << c.cycleNs;
        }
    }
}

TEST(BusSlices, VirtualTimeLeadsByAtMostOneSlice) {
    resetFakePc(1000);
    fakePc.sliceCostNs = 300'000;  // the readings of a slice take 0.3 ms of real time
    for (int i = 0; i < 100'000; ++i) readReferenceByte();
    ASSERT_EQ(fakePc.waits.size(), 100u);
    for (const Wait& w : fakePc.waits) {
        EXPECT_EQ(w.untilNs - w.fromNs, 700'000);
        EXPECT_EQ(w.untilNs, w.atNs);
    }
    EXPECT_EQ(busClock.virtualNs, 100'000'000);
}

// A thread held up runs its readings without waiting until virtual time has
// caught up; beyond 100 ms virtual time jumps, as the BIOS tick would have
// gone on counting.
TEST(BusSlices, CatchUpAfterPreemption) {
    struct Case {
        int64_t heldNs;
        int64_t resumedNs;  // virtual time after the first slice end that meets the clock
        int slicesFree;     // slice ends without a wait
    } cases[] = {{50'000'000, 6'000'000, 50}, {100'000'000, 6'000'000, 100}, {500'000'000, 405'000'000, 101}};
    for (auto c : cases) {
        resetFakePc(1000);
        for (int i = 0; i < 5000; ++i) readReferenceByte();
        fakePc.realNs += c.heldNs;  // preempted at 5 ms
        size_t waitsBefore = fakePc.waits.size();
        int slicesFree = 0;
        for (;;) {
            int ends = fakePc.sliceEnds;
            while (fakePc.sliceEnds == ends) readReferenceByte();
            if (slicesFree == 0) {
                EXPECT_EQ(busClock.virtualNs, c.resumedNs) << c.heldNs;
            }
            if (fakePc.waits.size() != waitsBefore) break;
            ++slicesFree;
        }
        EXPECT_EQ(slicesFree, c.slicesFree) << c.heldNs;
        // Caught up: waiting again, for one slice's lead.
        EXPECT_EQ(fakePc.waits.back().untilNs - fakePc.waits.back().fromNs, 1'000'000) << c.heldNs;
        EXPECT_EQ(fakePc.realNs, busClock.virtualNs) << c.heldNs;
    }
}

// What the user sees happens at its moment: the lead of the slice under way
// is waited out before a DAC write, a frame buffer write or a mode change.
TEST(BusSlices, EffectsWaitOutTheLeadFirst) {
    static uint16_t words[frameBufferSize / 2];
    void (*effects[])() = {[] { outPort(0x3C9, 1); }, [] { pokeFrameBuffer(5, 1); },
                           [] { moveWordsToFrameBuffer(words, frameBufferSize / 2); }, [] { setVideoMode(0x13); }};
    for (auto effect : effects) {
        resetFakePc(1000);
        for (int i = 0; i < 400; ++i) readReferenceByte();
        effect();
        ASSERT_EQ(fakePc.waits.size(), 1u);
        EXPECT_EQ(fakePc.waits[0].untilNs - fakePc.waits[0].fromNs, 400'000);
        effect();  // no bus cycle since: no wait
        EXPECT_EQ(fakePc.waits.size(), 1u);
        // A slice starts again there.
        int ends = fakePc.sliceEnds;
        for (int i = 0; i < 999; ++i) readReferenceByte();
        EXPECT_EQ(fakePc.sliceEnds, ends);
        readReferenceByte();
        EXPECT_EQ(fakePc.sliceEnds, ends + 1);
    }
}

// A loop doing nothing but testing for a key lets the machine's time run on
// a slice a test, waiting each out.
TEST(BusSlices, KeyWaitSleepsASliceATest) {
    resetFakePc(1000);
    scriptKey(50'000'000, 'k');
    int tests = 1;
    while (!keyAvailable()) ++tests;
    EXPECT_EQ(tests, 51);
    EXPECT_EQ(busClock.virtualNs, 50'000'000);
    ASSERT_EQ(fakePc.waits.size(), 50u);
    for (const Wait& w : fakePc.waits) EXPECT_EQ(w.untilNs - w.fromNs, 1'000'000);
    // A key test after bus cycles is no idle one.
    readReferenceByte();
    keyAvailable();
    EXPECT_EQ(busClock.virtualNs, 50'001'000);
}
