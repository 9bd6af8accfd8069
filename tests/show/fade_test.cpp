// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "fakepc.h"
#include "freshshow.h"
#include "pbmform.h"
#include "show.h"

namespace {

void freshFade() {
    freshShow();
    std::memset(shownPalette, 0, 768);
}

// The 768 data values of one level, in write order.
Bytes levelValues(size_t firstWrite) {
    Bytes v;
    for (size_t i = firstWrite + 1; i < firstWrite + 769; ++i) v.push_back(fakePc.portWrites[i].value);
    return v;
}

TEST(SetPaletteLevel, DacValuesAtEveryLevel) {
    const uint8_t full[17] = {0, 3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63};
    const uint8_t half[17] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32};
    freshFade();
    const uint8_t entries[] = {255, 128, 0, 3, 252, 254, 1, 2, 255};
    std::memcpy(shownPalette, entries, sizeof entries);
    for (int16_t level = 0; level <= 16; ++level) {
        fakePc.portWrites.clear();
        setPaletteLevel(level);
        ASSERT_EQ(fakePc.portWrites.size(), 769u);
        EXPECT_EQ(fakePc.portWrites[0].port, 0x3C8);
        EXPECT_EQ(fakePc.portWrites[0].value, 0);
        for (size_t i = 1; i < 769; ++i) ASSERT_EQ(fakePc.portWrites[i].port, 0x3C9);
        Bytes v = levelValues(0);
        EXPECT_EQ(v[0], full[level]) << level;
        EXPECT_EQ(v[1], half[level]) << level;
        EXPECT_EQ(v[2], 0);
        EXPECT_EQ(v[3], 0) << "3 is black at every level";
        EXPECT_EQ(v[4], level == 16 ? 63 : (63 * level) / 16);
        EXPECT_EQ(v[6] | v[7], 0);
        EXPECT_EQ(v[8], full[level]);
    }
    EXPECT_EQ(fakePc.dac.rgb[4], 63);  // the DAC holds the last level, 16
    EXPECT_EQ(fakePc.dac.rgb[5], 63);
}

// The whole picture change: 17 levels of the old palette going down, the
// pixels moved while every entry is black, 17 levels of the new one going up,
// each level followed by its 60 ms wait.
TEST(PresentPicture, SequenceOfAPictureChange) {
    freshFade();
    Bytes oldPalette = testPalette(7), newPalette = testPalette(1), pixels = testPixels(1);
    std::memcpy(shownPalette, oldPalette.data(), 768);
    std::memcpy(loadedPalette, newPalette.data(), 768);
    presentPicture(pixels.data());

    ASSERT_EQ(fakePc.portWrites.size(), 34u * 769);
    for (int k = 0; k < 34; ++k) {
        const PortWrite& start = fakePc.portWrites[size_t(k) * 769];
        EXPECT_EQ(start.port, 0x3C8);
        EXPECT_EQ(start.atNs, k * delayNs(60)) << "level " << k;
        int level = k < 17 ? 16 - k : k - 17;
        const Bytes& palette = k < 17 ? oldPalette : newPalette;
        Bytes v = levelValues(size_t(k) * 769);
        for (int i = 0; i < 768; ++i) ASSERT_EQ(v[i], ((palette[i] >> 2) * level) / 16) << k << " " << i;
    }
    ASSERT_EQ(fakePc.frameMoves.size(), 1u);
    EXPECT_EQ(fakePc.frameMoves[0], 17 * delayNs(60));  // after the last black wait
    EXPECT_EQ(busClock.virtualNs, 34 * delayNs(60));
    EXPECT_EQ(std::memcmp(fakePc.frameBuffer, pixels.data(), 64000), 0);
    EXPECT_EQ(std::memcmp(shownPalette, newPalette.data(), 768), 0);
    EXPECT_EQ(std::memcmp(loadedPalette, newPalette.data(), 768), 0);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(fakePc.dac.rgb[i], newPalette[i] >> 2);
}

TEST(PresentPicture, FirstFadeOutIsBlackAndCalibrates) {
    freshFade();
    loopsPerMs = 0;
    std::memcpy(loadedPalette, testPalette(0).data(), 768);
    Bytes pixels = testPixels(0);
    presentPicture(pixels.data());
    for (size_t i = 0; i < 17 * 769; ++i) ASSERT_EQ(fakePc.portWrites[i].value, 0) << i;
    EXPECT_EQ(loopsPerMs, 998);
    // The first level's wait is the calibration (3 ticks); the rest are 60 ms.
    int64_t calibrated = fakePc.portWrites[769].atNs;
    EXPECT_EQ(tickCountAt(calibrated), 3);
    EXPECT_EQ(busClock.virtualNs - calibrated, 33 * delayNs(60));
}

}  // namespace
