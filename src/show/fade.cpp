// SPDX-License-Identifier: MIT
#include <cstring>

#include "dac.h"
#include "keys.h"
#include "pc.h"
#include "show.h"

uint8_t loadedPalette[768];
uint8_t shownPalette[768];

constexpr int16_t levels = 17;

void setPaletteLevel(int16_t level) {
    outPort(dacIndexPort, 0);
    for (int i = 0; i < 768; ++i) outPort(dacDataPort, uint8_t(int16_t(dacFrom8Bit(shownPalette[i]) * level) / 16));
}

// The wait after the k-th of the 17 levels of a fade of ms in all: the
// designed fade's 60 ms each, and any other length shared out so that the
// waits add up to it exactly.
static uint16_t levelWait(uint32_t ms, int k) { return uint16_t((k + 1) * ms / levels - k * ms / levels); }

// Keys are looked at after every level: an Escape or a move stops the fade
// where it stands, other keys wait for the hold. A fade of 0 ms is a cut:
// its last level alone, with no wait.
static KeyAction fade(uint32_t ms, bool down) {
    if (ms == 0) {
        setPaletteLevel(down ? 0 : 16);
        return KeyAction::none;
    }
    for (int k = 0; k < levels; ++k) {
        setPaletteLevel(int16_t(down ? 16 - k : k));
        delayMs(levelWait(ms, k));
        if (KeyAction key = urgentKey(); key != KeyAction::none) return key;
    }
    return KeyAction::none;
}

KeyAction fadeOut(uint32_t ms) { return fade(ms, true); }
KeyAction fadeIn(uint32_t ms) { return fade(ms, false); }

// One block move of 16-bit words; the buffer comes from the allocator, so it
// is aligned for them.
void copyToFrameBuffer(const uint8_t* picture) {
    moveWordsToFrameBuffer(reinterpret_cast<const uint16_t*>(picture), frameBufferSize / 2);
}

// The pixels change only while every DAC entry is black; the title changes
// with them.
Presented presentPicture(const uint8_t* picture, const char* title, uint32_t fadeOutMs, uint32_t fadeInMs) {
    Presented p;
    p.stop = fadeOut(fadeOutMs);
    if (p.stop == KeyAction::next) {
        // Right while the old picture fades brings the new one at once.
        fadeOut(0);
        fadeInMs = 0;
        p.stop = KeyAction::none;
    }
    if (p.stop != KeyAction::none) return p;
    copyToFrameBuffer(picture);
    if (title) setShowTitle(title);
    std::memcpy(shownPalette, loadedPalette, sizeof shownPalette);
    p.shown = true;
    p.stop = fadeIn(fadeInMs);
    return p;
}
