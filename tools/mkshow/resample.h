// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Resampling in linear light: averaging sRGB values directly darkens fine
// detail and bright edges, so pixels go to linear light, through a
// Lanczos-3 filter (widened by the scale when shrinking, which makes it an
// area filter with sharp edges), and back to sRGB. Transparent pixels are
// laid on black, the colour of the bars.
#include <cstdint>
#include <vector>

#include "fit.h"
#include "picture.h"

float srgbToLinear(uint8_t v);
uint8_t linearToSrgb(float v);

// The `dstW` x `dstH` pixels of the placement as opaque RGBA, rows top down.
std::vector<uint8_t> resampleToScreen(const RgbaImage& image, const Placement& placement);

// The filter weights of one axis: destination pixel j takes source pixels
// first[j] .. first[j] + count[j] - 1 with weights summing to 1.
struct AxisWeights {
    std::vector<int> first, count;
    std::vector<float> weights;  // count[j] entries for each j, back to back
    std::vector<int> offset;     // where j's weights begin
};
AxisWeights axisWeights(int sourceSize, double sourceStart, double sourceLength, int destinationSize);
