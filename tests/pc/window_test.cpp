// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>

#include "pc.h"
#include "window.h"

// The show's thread writes frame buffer and DAC the ways the show does
// (whole moves, single pixels, whole fade levels) while the display thread
// copies and draws; ThreadSanitizer checks that they never race. The
// writing goes on for half a second at least, and until the window has
// drawn a few frames of it, however busy the machine.
TEST(DisplayThread, DrawsWhileTheShowWrites) {
    setVideoMode(0x13);
    if (!windowShown()) GTEST_SKIP() << "no SDL2 runtime here";
    static uint16_t words[frameBufferSize / 2];
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    int round = 0;
    while (elapsed() < std::chrono::milliseconds(500) ||
           (windowFramesDrawn() <= 5 && elapsed() < std::chrono::seconds(60))) {
        for (auto& w : words) w = uint16_t((round & 0xFF) * 257);
        moveWordsToFrameBuffer(words, frameBufferSize / 2);
        for (int x = 0; x < 320; ++x) pokeFrameBuffer(x, uint8_t(peekFrameBuffer(x) + 1));
        outPort(0x3C8, 0);
        for (int i = 0; i < 768; ++i) outPort(0x3C9, uint8_t(i + round));
        ++round;
    }
    EXPECT_GT(windowFramesDrawn(), 5);
    EXPECT_EQ(peekFrameBuffer(319), uint8_t(round));
    setVideoMode(0x03);
    EXPECT_FALSE(windowShown());
    setVideoMode(0x13);  // the window opens again after text mode
    EXPECT_TRUE(windowShown());
    setVideoMode(0x03);
}
