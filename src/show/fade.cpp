// SPDX-License-Identifier: MIT
#include <cstring>

#include "dac.h"
#include "keys.h"
#include "pc.h"
#include "show.h"

uint8_t loadedPalette[768];
uint8_t shownPalette[768];

constexpr uint16_t msPerLevel = 60;

void setPaletteLevel(int16_t level) {
    outPort(dacIndexPort, 0);
    for (int i = 0; i < 768; ++i) outPort(dacDataPort, uint8_t(int16_t(dacFrom8Bit(shownPalette[i]) * level) / 16));
}

// Keys are looked at after every level: an Escape stops the fade where it
// stands, other keys wait for the hold.
bool fadeOut() {
    for (int16_t level = 16; level >= 0; --level) {
        setPaletteLevel(level);
        delayMs(msPerLevel);
        if (escapeTyped()) return false;
    }
    return true;
}

bool fadeIn() {
    for (int16_t level = 0; level <= 16; ++level) {
        setPaletteLevel(level);
        delayMs(msPerLevel);
        if (escapeTyped()) return false;
    }
    return true;
}

// One block move of 16-bit words; the buffer comes from the allocator, so it
// is aligned for them.
void copyToFrameBuffer(const uint8_t* picture) {
    moveWordsToFrameBuffer(reinterpret_cast<const uint16_t*>(picture), frameBufferSize / 2);
}

// The pixels change only while every DAC entry is black; the title changes
// with them.
bool presentPicture(const uint8_t* picture, const char* title) {
    if (!fadeOut()) return false;
    copyToFrameBuffer(picture);
    if (title) setShowTitle(title);
    std::memcpy(shownPalette, loadedPalette, sizeof shownPalette);
    return fadeIn();
}
