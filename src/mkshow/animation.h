// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures that move or that keep their palette: an animated GIF becomes a
// FORM ANIM of one palette for all its frames; an IFF animation that fits
// the screen goes in as it is, another is fitted in its own palette; and a
// still IFF picture of at most 256 colours whose cycling ranges move is
// fitted in its own palette, so the ranges stay true.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "convert.h"

// A GIF frame as its descriptor says.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
};

// The frames of a GIF, their pixels passed over without decoding them (up
// to `most` of them); the file is put back at its start.
std::vector<GifFrame> gifFrames(FILE* file, size_t most = SIZE_MAX);

// An animated GIF (each frame laid on the ones before as its disposal says)
// as a 320 x 200 FORM ANIM, its timing kept, quantised over all the frames.
bool readAnimatedGif(FILE* file, Conversion& c, std::vector<uint8_t>& form, std::string& why);

// A FORM ANIM or a Large Page file (bare at offset 0, or in a FORM "LPF ")
// at offset: false with an empty `why` when the FORM is neither.
bool readIffAnimation(FILE* file, long long offset, Conversion& c, std::vector<uint8_t>& form, std::string& why);

// A still FORM PBM or ILBM of palette indices whose cycling ranges move,
// fitted to the screen by choosing its own pixels; false with an empty `why`
// when it is not such a picture.
bool fitStillInOwnPalette(FILE* file, long long offset, Conversion& c, std::vector<uint8_t>& form, std::string& why);
