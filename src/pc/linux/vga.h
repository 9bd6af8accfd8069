// SPDX-License-Identifier: MIT
#pragma once
// The VGA side shared by the show's thread (which writes it) and the display
// thread (which shows it): the mode, the mode 0x13 frame buffer and DAC, and
// the text screen of mode 0x03.
#include <cstdint>

#include "pc.h"
#include "textscreen.h"

struct Screen {
    int mode;
    uint8_t frame[frameBufferSize];
    uint8_t rgb[768];
    TextScreen text;
};

// Copies the screen when it changed since *generation (and updates it);
// false when nothing changed.
bool copyScreenIfChanged(uint64_t* generation, Screen* copy);
// The mode last set (show thread).
int videoMode();
