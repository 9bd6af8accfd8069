// SPDX-License-Identifier: MIT
// A small program on the real platform for the window and terminal tests:
// mode 0x13 with four coloured quadrants, then every key code read is
// printed on its own line until Escape. With -h a Ctrl-C handler prints
// "interrupted" and ends with status 3; without one, Ctrl-C ends it at once.
#include <cstdio>
#include <cstring>

#include "pc.h"

static void onCtrlC(int sig) {
    std::printf("interrupted %d\n", sig);
    setVideoMode(0x03);
    exitProgram(3);
}

// Quadrants: red, green, blue, and a mix whose 6-bit values show the widening
// to 8 bits (32 -> 130, 16 -> 65).
static const uint8_t probePalette[5][3] = {{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 32, 16}};

int main(int argc, char** argv) {
    startPlatform();
    if (argc > 1 && std::strcmp(argv[1], "-h") == 0) installCtrlCHandler(onCtrlC);
    setVideoMode(0x13);
    outPort(0x3C8, 0);
    for (const auto& entry : probePalette)
        for (uint8_t v : entry) outPort(0x3C9, v);
    static uint16_t words[frameBufferSize / 2];
    auto* bytes = reinterpret_cast<uint8_t*>(words);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) bytes[y * 320 + x] = uint8_t(1 + (x >= 160) + 2 * (y >= 100));
    moveWordsToFrameBuffer(words, frameBufferSize / 2);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        while (!keyAvailable()) {}
        int code = readKey();
        std::printf("code %d\n", code);
        std::fflush(stdout);
        if (code == 27) break;
    }
    setVideoMode(0x03);
    exitProgram(0);
}
