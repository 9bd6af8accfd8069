// SPDX-License-Identifier: MIT
#include "vga.h"

#include <cstring>
#include <mutex>

#include "bus.h"
#include "dac.h"
#include "window.h"

// Written only by the show's thread, always under screenMutex; the display
// thread copies under the same lock, so it sees a whole frame buffer and DAC
// (a palette may be half-written, as it would be on the hardware).
static std::mutex screenMutex;
static uint8_t frameBuffer[frameBufferSize];
static Dac dac;
static uint64_t generation = 1;

bool copyScreenIfChanged(uint64_t* seen, uint8_t frame[frameBufferSize], uint8_t rgb[768]) {
    std::lock_guard lock(screenMutex);
    if (*seen == generation) return false;
    std::memcpy(frame, frameBuffer, frameBufferSize);
    std::memcpy(rgb, dac.rgb, sizeof dac.rgb);
    *seen = generation;
    return true;
}

void setVideoMode(int mode) {
    busCatchUp();
    if (mode == 0x13) {
        {
            std::lock_guard lock(screenMutex);
            std::memset(frameBuffer, 0, sizeof frameBuffer);
            ++generation;
        }
        openDisplay();
    } else if (mode == 0x03) {
        closeDisplay();
    }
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
