// SPDX-License-Identifier: MIT
#pragma once
// The window's icon: a small VGA monitor showing a sunset, drawn here rather
// than loaded, so the show carries it without a file.
#include <cstdint>

constexpr int iconSize = 32;
void drawWindowIcon(uint32_t pixels[iconSize * iconSize]);  // ARGB
