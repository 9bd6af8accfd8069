// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The VGA's 8 x 8 font of code page 437 (vgafont8.cpp, under its own X11
// notice), which mkshow draws captions in.
#include <cstdint>

extern const uint8_t vgaFont8[256][8];
extern const uint16_t vgaFont8Unicode[256];
