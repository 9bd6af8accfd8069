// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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
    std::string received;
    bool done = false;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0) received.append(buffer, size_t(n));
            } else if (__atomic_load_n(&done, __ATOMIC_ACQUIRE)) {
                return;
            }
        }
    });

    setVideoMode(0x13);
    static uint16_t words[frameBufferSize / 2];
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
        for (auto& w : words) w = uint16_t((round & 0xFF) * 257);
        moveWordsToFrameBuffer(words, frameBufferSize / 2);
        for (int x = 0; x < 320; ++x) pokeFrameBuffer(x, uint8_t(peekFrameBuffer(x) + 1));
        outPort(0x3C8, 0);
        for (int i = 0; i < 768; ++i) outPort(0x3C9, uint8_t(i + round));
        if (round % 50 == 10) releaseTerminalScreen();
        if (round % 50 == 30) retakeTerminalScreen();
    }
    setVideoMode(0x03);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    __atomic_store_n(&done, true, __ATOMIC_RELEASE);
    reader.join();
    dup2(savedStdout, STDOUT_FILENO);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStdout);
    close(savedStderr);
    close(slave);
    close(master);

    EXPECT_NE(received.find("no display: showing in the terminal"), std::string::npos);
    size_t first = received.find("\x1b[?1049h\x1b[?25l");
    ASSERT_NE(first, std::string::npos) << "the alternate screen was not taken";
    EXPECT_NE(received.find("\xE2\x96\x80", first), std::string::npos) << "no cells drawn";
    const std::string leave = "\x1b[0m\x1b[?25h\x1b[?1049l";
    ASSERT_GE(received.size(), leave.size());
    EXPECT_EQ(received.substr(received.size() - leave.size()), leave) << "the terminal's screen is not given back last";
}
