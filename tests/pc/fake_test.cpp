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
