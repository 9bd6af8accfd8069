// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Resampling in linear light: averaging sRGB values directly darkens fine
// detail and bright edges, so pixels go to linear light, through a
// Lanczos-3 filter (widened by the scale when shrinking, which makes it an
// area filter with sharp edges), and back to sRGB. Transparent pixels are
// laid on black, the colour of the bars, in sRGB as viewers do it.
#include <cstdint>
#include <vector>

#include "fit.h"
#include "picture.h"

float srgbToLinear(uint8_t v);
uint8_t linearToSrgb(float v);

// The filter weights of one axis: destination pixel j takes source pixels
// first[j] .. first[j] + count[j] - 1 with weights summing to 1.
struct AxisWeights {
    std::vector<int> first, count;
    std::vector<float> weights;  // count[j] entries for each j, back to back
    std::vector<int> offset;     // where j's weights begin
};
AxisWeights axisWeights(int sourceSize, double sourceStart, double sourceLength, int destinationSize);

// A pixel in linear light: red, green, blue and a lane kept at 0, so that a
// pixel is one step of the processor's vector arithmetic.
typedef float Light __attribute__((vector_size(16)));

// A picture reduced as its rows arrive, in any order, so that no reader needs
// the whole picture in memory: each source row is added, with its vertical
// weight, to every destination row that takes it, and each destination row
// is filtered across once it has all of its rows. Where the picture is many times the size it is reduced to, blocks of
// box x box pixels are first summed in linear light, which is cheap, and the
// filter then runs over the blocks, each standing for the mean of its pixels.
struct Shrink {
    int width = 0, height = 0, dstW = 0, dstH = 0;
    int box = 1;                  // source pixels a block takes across and down
    AxisWeights across, down;     // over blocks, each weight divided by its block's pixels
    int band = -1, bandRows = 0;  // the row of blocks being summed, and its rows so far
    // The across weights two taps at a time, each weight four times over, so
    // that one step of 8-wide vector arithmetic takes two whole pixels.
    std::vector<float> pairs;
    std::vector<int> pairOffset;   // where destination pixel j's pairs begin
    int colLo = 0, colHi = 0;      // the blocks some filter takes across
    int stride = 0;                // dstW rounded up to pairs
    int kept = 0;                  // the blocks from colLo to colHi and a spare 0, rounded up to pairs
    std::vector<Light> rowLinear;  // kept: one row of blocks
    std::vector<Light> narrow;     // stride: a row filtered across
    std::vector<Light> sums;       // stride * dstH
    // Rows of blocks are first added, with their weights down, into the
    // destination rows from `open` on (as many as take one row of blocks),
    // and each of those is filtered across once, when the rows have moved
    // past it: far less work than filtering each row of blocks across. A row
    // that comes after its destination rows were filtered (rows out of
    // order) is filtered across itself and added to them, as it is linear.
    int open = 0, window = 1;
    std::vector<Light> pending;  // window * kept, destination row i at (i % window) * kept
    std::vector<uint8_t> used;   // window: whether row i's place holds anything
};

// The source is width x height; (srcX, srcY, srcW, srcH) of it becomes dstW x dstH.
bool shrinkBegin(Shrink& s, int width, int height, double srcX, double srcY, double srcW, double srcH, int dstW,
                 int dstH);
// Row y of the source: `channels` 3 (RGB) or 4 (RGBA, laid on black). A
// sparse row holds only the pixels x0, x0 + step, ... of row y.
void shrinkRow(Shrink& s, int y, const uint8_t* pixels, int channels, int x0 = 0, int step = 1);
// The dstW x dstH result as opaque RGBA, rows top down.
std::vector<uint8_t> shrinkFinish(Shrink& s);

// The `dstW` x `dstH` pixels of the placement as opaque RGBA, rows top down.
std::vector<uint8_t> resampleToScreen(const RgbaImage& image, const Placement& placement);
