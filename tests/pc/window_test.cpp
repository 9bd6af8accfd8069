// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pc.h"
#include "window.h"

// The show's thread writes frame buffer and DAC the ways the show does
// (whole moves, single pixels, whole fade levels) while the display thread
// copies and draws; ThreadSanitizer checks that they never race.
TEST(DisplayThread, DrawsWhileTheShowWrites) {
    setVideoMode(0x13);
    if (!windowShown()) GTEST_SKIP() << "no SDL2 runtime here";
    static uint16_t words[frameBufferSize / 2];
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    int round = 0;
    while (std::chrono::steady_clock::now() < until) {
        for (auto& w : words) w = uint16_t((round & 0xFF) * 257);
        moveWordsToFrameBuffer(words, frameBufferSize / 2);
        for (int x = 0; x < 320; ++x) pokeFrameBuffer(x, uint8_t(peekFrameBuffer(x) + 1));
        outPort(0x3C8, 0);
        for (int i = 0; i < 768; ++i) outPort(0x3C9, uint8_t(i + round));
        ++round;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(windowFramesDrawn(), 5);
    EXPECT_EQ(peekFrameBuffer(319), uint8_t(round));
    setVideoMode(0x03);
    EXPECT_FALSE(windowShown());
    setVideoMode(0x13);  // the window opens again after text mode
    EXPECT_TRUE(windowShown());
    setVideoMode(0x03);
}
