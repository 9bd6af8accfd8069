// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "pc.h"
#include "termpicture.h"

// The picture drawn in a terminal (a pseudo-terminal on standard output,
// no display) while the show's thread writes the frame buffer and the DAC,
// and the terminal is given back and taken again as a stop and fg do:
// ThreadSanitizer must find nothing; the terminal gets the alternate screen,
// cells and, at the end, its own screen back.
TEST(TerminalPicture, DrawsWhileTheShowWrites) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("COLORTERM", "truecolor", 1);
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fflush(stdout);
    int savedStdout = dup(STDOUT_FILENO), savedStderr = dup(STDERR_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    // What the terminal received, read on as it comes; the show's thread
    // waits on it for what it expects, up to a deadline far beyond need.
    const std::string enter = "\x1b[?1049h\x1b[?25l", cell = "\xE2\x96\x80", leave = "\x1b[0m\x1b[?25h\x1b[?1049l";
    std::mutex receivedMutex;
    std::condition_variable arrived;
    std::string received;
    bool done = false;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            bool ready = poll(&p, 1, 50) > 0;
            std::lock_guard lock(receivedMutex);
            if (ready) {
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0) received.append(buffer, size_t(n));
                arrived.notify_all();
            } else if (done) {
                return;
            }
        }
    });
    auto waitFor = [&](std::chrono::steady_clock::time_point until, auto condition) {
        std::unique_lock lock(receivedMutex);
        return arrived.wait_until(lock, until, [&] { return condition(received); });
    };
    auto cellsDrawn = [&](const std::string& r) {
        size_t first = r.find(enter);
        return first != std::string::npos && r.find(cell, first) != std::string::npos;
    };

    setVideoMode(0x13);
    static uint16_t words[frameBufferSize / 2];
    // Half a second of writing at least, and on until cells have come.
    auto start = std::chrono::steady_clock::now();
    auto halfSecond = start + std::chrono::milliseconds(500), deadline = start + std::chrono::seconds(60);
    for (int round = 0;; ++round) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline || (now >= halfSecond && waitFor(now, cellsDrawn))) break;
        for (auto& w : words) w = uint16_t((round & 0xFF) * 257);
        moveWordsToFrameBuffer(words, frameBufferSize / 2);
        for (int x = 0; x < 320; ++x) pokeFrameBuffer(x, uint8_t(peekFrameBuffer(x) + 1));
        outPort(0x3C8, 0);
        for (int i = 0; i < 768; ++i) outPort(0x3C9, uint8_t(i + round));
        if (round % 50 == 10) releaseTerminalScreen();
        if (round % 50 == 30) retakeTerminalScreen();
    }
    setVideoMode(0x03);
    // A mark behind all the picture wrote: once it has come, everything has.
    const std::string mark = "<end of the test>";
    [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, mark.data(), mark.size());
    waitFor(std::chrono::steady_clock::now() + std::chrono::seconds(60),
            [&](const std::string& r) { return r.find(mark) != std::string::npos; });
    {
        std::lock_guard lock(receivedMutex);
        done = true;
    }
    reader.join();
    dup2(savedStdout, STDOUT_FILENO);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStdout);
    close(savedStderr);
    close(slave);
    close(master);

    size_t marked = received.find(mark);
    ASSERT_NE(marked, std::string::npos) << "the terminal received too little";
    received.resize(marked);
    EXPECT_NE(received.find("no display: showing in the terminal"), std::string::npos);
    size_t first = received.find(enter);
    ASSERT_NE(first, std::string::npos) << "the alternate screen was not taken";
    EXPECT_NE(received.find(cell, first), std::string::npos) << "no cells drawn";
    ASSERT_GE(received.size(), leave.size());
    EXPECT_EQ(received.substr(received.size() - leave.size()), leave) << "the terminal's screen is not given back last";
}
