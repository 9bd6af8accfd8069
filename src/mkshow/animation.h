// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures that move or that keep their palette: an animated GIF, WebP or
// PNG becomes a FORM ANIM of one palette for all its frames; an IFF
// animation that fits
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

// The same of an animated WebP (the whole file's bytes; libwebp's
// WebPAnimDecoder lays its frames; one of a single frame gives its rows as
// a still's) and of an animated PNG (APNG, read here: Debian's libpng
// decodes each frame's data, knowing nothing of APNG).
bool readAnimatedWebp(const std::vector<uint8_t>& bytes, Conversion& c, std::vector<uint8_t>& form, std::string& why);
bool readAnimatedPng(FILE* file, Conversion& c, std::vector<uint8_t>& form, std::string& why);
// Whether a PNG is animated: an acTL of more than one frame before its
// first IDAT. The file is put back at its start.
bool pngMoves(FILE* file);

// The frames of a picture that moves, each the whole canvas in RGBA as the
// format lays it, on their way to the screen: after planPicture, startMoving
// refuses more than maxPixels in all and holds the memory (decoderBytes,
// what the decoder holds, besides the canvas, its copy and each frame's
// reduction and screen picture); addMovingFrame reduces each frame as it
// comes; finishMoving quantises them to one palette and writes the FORM ANIM.
struct MovingFrames {
    int w = 0, h = 0;
    std::vector<std::vector<uint8_t>> shrunk;
    std::vector<uint16_t> delays;  // in 1/60 s
};
bool startMoving(Conversion& c, MovingFrames& m, int w, int h, size_t frames, size_t decoderBytes, std::string& why);
void addMovingFrame(Conversion& c, MovingFrames& m, const uint8_t* rgba, uint16_t ticks);
bool finishMoving(Conversion& c, MovingFrames& m, std::vector<uint8_t>& form, std::string& why);

// A frame's delay in ms to the 1/60 s of an ANHD, as browsers show them: a
// delay of 10 ms or less is a tenth of a second.
uint16_t ticksOfMs(double ms);

// A FORM ANIM or a Large Page file (bare at offset 0, or in a FORM "LPF ")
// at offset: false with an empty `why` when the FORM is neither.
bool readIffAnimation(FILE* file, long long offset, Conversion& c, std::vector<uint8_t>& form, std::string& why);

// A still FORM PBM or ILBM of palette indices whose cycling ranges move,
// fitted to the screen by choosing its own pixels; false with an empty `why`
// when it is not such a picture.
bool fitStillInOwnPalette(FILE* file, long long offset, Conversion& c, std::vector<uint8_t>& form, std::string& why);
