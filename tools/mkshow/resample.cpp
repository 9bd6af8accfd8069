// SPDX-License-Identifier: GPL-3.0-or-later
#include "resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int lobes = 3;

double lanczos(double x) {
    x = std::fabs(x);
    if (x < 1e-9) return 1;
    if (x >= lobes) return 0;
    double px = std::numbers::pi * x;
    return lobes * std::sin(px) * std::sin(px / lobes) / (px * px);
}

const std::array<float, 256>& linearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            t[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

}  // namespace

float srgbToLinear(uint8_t v) { return linearTable()[v]; }

uint8_t linearToSrgb(float v) {
    double c = std::clamp(double(v), 0.0, 1.0);
    c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return uint8_t(std::lround(c * 255));
}

AxisWeights axisWeights(int sourceSize, double sourceStart, double sourceLength, int destinationSize) {
    AxisWeights a;
    double scale = sourceLength / destinationSize;
    double stretch = std::max(scale, 1.0);
    double support = lobes * stretch;
    for (int j = 0; j < destinationSize; ++j) {
        double centre = sourceStart + (j + 0.5) * scale;
        int lo = std::max(0, int(std::floor(centre - support)));
        int hi = std::min(sourceSize - 1, int(std::ceil(centre + support)));
        size_t begin = a.weights.size();
        double sum = 0;
        for (int i = lo; i <= hi; ++i) {
            double w = lanczos((i + 0.5 - centre) / stretch);
            a.weights.push_back(float(w));
            sum += w;
        }
        // Edge pixels lose the taps beyond the picture; renormalising keeps a
        // flat colour flat right up to the border.
        for (size_t k = begin; k < a.weights.size(); ++k) a.weights[k] = float(a.weights[k] / sum);
        a.first.push_back(lo);
        a.count.push_back(hi - lo + 1);
        a.offset.push_back(int(begin));
    }
    return a;
}

std::vector<uint8_t> resampleToScreen(const RgbaImage& image, const Placement& p) {
    AxisWeights across = axisWeights(image.width, p.srcX, p.srcW, p.dstW);
    AxisWeights down = axisWeights(image.height, p.srcY, p.srcH, p.dstH);
    int rowLo = down.first.front();
    int rowHi = down.first.back() + down.count.back() - 1;
    int colLo = across.first.front();
    int colHi = across.first.back() + across.count.back() - 1;
    const auto& lin = linearTable();

    // Pass 1: every source row the vertical filter needs, filtered across.
    std::vector<float> rowLinear(size_t(colHi - colLo + 1) * 3);
    std::vector<float> narrow(size_t(rowHi - rowLo + 1) * p.dstW * 3);
    for (int y = rowLo; y <= rowHi; ++y) {
        const uint8_t* src = &image.pixels[(size_t(y) * image.width + colLo) * 4];
        for (int x = 0; x <= colHi - colLo; ++x, src += 4) {
            float alpha = src[3] / 255.0f;
            rowLinear[x * 3 + 0] = lin[src[0]] * alpha;
            rowLinear[x * 3 + 1] = lin[src[1]] * alpha;
            rowLinear[x * 3 + 2] = lin[src[2]] * alpha;
        }
        float* out = &narrow[size_t(y - rowLo) * p.dstW * 3];
        for (int j = 0; j < p.dstW; ++j) {
            const float* w = &across.weights[across.offset[j]];
            const float* s = &rowLinear[size_t(across.first[j] - colLo) * 3];
            float r = 0, g = 0, b = 0;
            for (int k = 0; k < across.count[j]; ++k, s += 3) {
                r += w[k] * s[0];
                g += w[k] * s[1];
                b += w[k] * s[2];
            }
            out[j * 3 + 0] = r;
            out[j * 3 + 1] = g;
            out[j * 3 + 2] = b;
        }
    }

    // Pass 2: down, then back to sRGB.
    std::vector<uint8_t> result(size_t(p.dstW) * p.dstH * 4);
    std::vector<float> acc(size_t(p.dstW) * 3);
    for (int i = 0; i < p.dstH; ++i) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* w = &down.weights[down.offset[i]];
        for (int k = 0; k < down.count[i]; ++k) {
            const float* s = &narrow[size_t(down.first[i] + k - rowLo) * p.dstW * 3];
            for (size_t c = 0; c < acc.size(); ++c) acc[c] += w[k] * s[c];
        }
        uint8_t* out = &result[size_t(i) * p.dstW * 4];
        for (int j = 0; j < p.dstW; ++j) {
            out[j * 4 + 0] = linearToSrgb(acc[j * 3 + 0]);
            out[j * 4 + 1] = linearToSrgb(acc[j * 3 + 1]);
            out[j * 4 + 2] = linearToSrgb(acc[j * 3 + 2]);
            out[j * 4 + 3] = 255;
        }
    }
    return result;
}
