// SPDX-License-Identifier: MIT
#pragma once
// Mode 0x13's frame as a sixel image for a terminal that draws them. Each
// screen pixel shows the picture pixel it starts in (nearest neighbour), so
// every one is one of the 256 DAC colours the image's colour registers hold:
// no blend needs a register of its own. Registers are given in percent, as
// sixel has them.
#include <cstdint>
#include <string>

// Appends the image: the picture scaled into w x h pixels that begin
// offsetX, offsetY pixels into the image (the rest of it left unset, so what
// is under it shows), to be drawn at the cursor.
void encodeSixel(const uint8_t frame[64000], const uint8_t rgb[768], int offsetX, int offsetY, int w, int h,
                 std::string& out);
