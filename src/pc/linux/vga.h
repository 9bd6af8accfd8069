// SPDX-License-Identifier: MIT
#pragma once
// The VGA side shared by the show's thread (which writes it) and the display
// thread (which shows it): the mode 0x13 frame buffer and the DAC.
#include <cstdint>

#include "pc.h"

// Copies frame buffer and DAC when they changed since *generation (and
// updates it); false when nothing changed.
bool copyScreenIfChanged(uint64_t* generation, uint8_t frame[frameBufferSize], uint8_t rgb[768]);
