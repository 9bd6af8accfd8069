// SPDX-License-Identifier: MIT
#include "vga.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "bus.h"
#include "dac.h"

// Written only by the show's thread, always under screenMutex; the display
// thread copies under the same lock, so it sees a whole frame buffer and DAC
// (a palette may be half-written, as it would be on the hardware).
static std::mutex screenMutex;
static uint8_t frameBuffer[frameBufferSize];
static Dac dac;
static int mode = 0x03;
static TextScreen text = [] {
    TextScreen blank;
    clearTextScreen(blank);
    return blank;
}();
static uint64_t generation = 1;

bool copyScreenIfChanged(uint64_t* seen, Screen* copy) {
    std::lock_guard lock(screenMutex);
    if (*seen == generation) return false;
    copy->mode = mode;
    std::memcpy(copy->frame, frameBuffer, frameBufferSize);
    std::memcpy(copy->rgb, dac.rgb, sizeof dac.rgb);
    copy->text = text;
    *seen = generation;
    return true;
}

int videoMode() { return mode; }

void setScreenMode(int newMode) {
    std::lock_guard lock(screenMutex);
    mode = newMode;
    std::memset(frameBuffer, 0, sizeof frameBuffer);
    clearTextScreen(text);
    ++generation;
}

void writeConsole(const char* message) {
    busCatchUp();
    std::fputs(message, stdout);
    std::fflush(stdout);
    std::lock_guard lock(screenMutex);
    writeTextScreen(text, message, std::strlen(message));
    ++generation;
}

void outPort(uint16_t port, uint8_t value) {
    busCatchUp();
    std::lock_guard lock(screenMutex);
    if (writeDacPort(dac, port, value)) ++generation;
}

// Only this thread writes the frame buffer, so reading it needs no lock.
uint8_t peekFrameBuffer(int offset) { return frameBuffer[offset]; }

void pokeFrameBuffer(int offset, uint8_t value) {
    busCatchUp();
    std::lock_guard lock(screenMutex);
    frameBuffer[offset] = value;
    ++generation;
}

void moveWordsToFrameBuffer(const uint16_t* words, int count) {
    busCatchUp();
    std::lock_guard lock(screenMutex);
    std::memcpy(frameBuffer, words, size_t(count) * 2);
    ++generation;
}

void moveToFrameBuffer(int offset, const uint8_t* bytes, int count) {
    busCatchUp();
    std::lock_guard lock(screenMutex);
    std::memcpy(frameBuffer + offset, bytes, size_t(count));
    ++generation;
}
