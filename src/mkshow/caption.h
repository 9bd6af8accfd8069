// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A caption drawn into a 320 x 200 picture along its bottom edge, in the
// VGA's 8 x 8 font, in the picture's own colours nearest to white (the
// letters) and to black (an outline around them), so that every screen
// that shows the picture shows the caption the same.
#include <cstdint>
#include <string>
#include <vector>

#include "iff.h"

// The caption's lines as the font has them (code page 437, '?' for what it
// has not), broken between words to fit the width, at most three.
std::vector<std::string> captionLines(const std::string& utf8);

// The first row the caption covers (the rows from there to the bottom are
// what it changes).
int captionTop(size_t lines);

// Draws it; colours: how many palette entries the picture has, the ranges
// whose colours move being passed over. Returns the first row it covers.
int drawCaption(uint8_t* pixels, const uint8_t* palette, int colours, const CycleRange* ranges, int rangeCount,
                const std::string& utf8);
