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
    // The light at which each sRGB code's rounding turns to the next: the
    // code is how many of them lie at or below v.
    static const std::array<float, 255> turns = [] {
        std::array<float, 255> t{};
        for (int i = 0; i < 255; ++i) {
            double c = (i + 0.5) / 255;
            t[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    // A coarse table gives the code near v; the turns then settle it.
    static const std::array<uint8_t, 4097> near = [] {
        std::array<uint8_t, 4097> t{};
        for (int i = 0; i <= 4096; ++i)
            t[i] = uint8_t(std::upper_bound(turns.begin(), turns.end(), float(i / 4096.0)) - turns.begin());
        return t;
    }();
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    int code = near[int(v * 4096)];
    while (code < 255 && v >= turns[code]) ++code;
    return uint8_t(code);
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

bool shrinkBegin(Shrink& s, int width, int height, double srcX, double srcY, double srcW, double srcH, int dstW,
                 int dstH) {
    s.width = width;
    s.height = height;
    s.dstW = dstW;
    s.dstH = dstH;
    s.across = axisWeights(width, srcX, srcW, dstW);
    s.down = axisWeights(height, srcY, srcH, dstH);
    s.colLo = s.across.first.front();
    s.colHi = s.across.first.back() + s.across.count.back() - 1;
    // Only the columns some filter takes are kept, from colLo on.
    s.rowLinear.assign(size_t(s.colHi - s.colLo + 1) * 3, 0.0f);
    s.narrow.assign(size_t(dstW) * 3, 0.0f);
    s.sums.assign(size_t(dstW) * dstH * 3, 0.0f);
    return true;
}

namespace {

// The destination rows whose filter takes source row y: a run, as the
// windows move down with the destination row.
std::pair<int, int> rowsTaking(const AxisWeights& down, int y) {
    // Window starts and ends are both non-decreasing: two binary searches.
    int n = int(down.first.size());
    int a = 0, b = n;
    while (a < b) {
        int m = (a + b) / 2;
        if (down.first[m] + down.count[m] <= y)
            a = m + 1;
        else
            b = m;
    }
    int lo = a;
    b = n;
    while (a < b) {
        int m = (a + b) / 2;
        if (down.first[m] <= y)
            a = m + 1;
        else
            b = m;
    }
    return {lo, a};
}

}  // namespace

void shrinkRow(Shrink& s, int y, const uint8_t* pixels, int channels, int x0, int step) {
    auto [iLo, iHi] = rowsTaking(s.down, y);
    if (iLo >= iHi) return;
    const auto& lin = linearTable();
    float* row = s.rowLinear.data();  // from column colLo on
    // A sparse row (one pass of an interlaced picture) leaves the columns of
    // other passes at zero: they add their share when their own rows come.
    bool sparse = x0 != 0 || step != 1;
    if (sparse) std::fill(s.rowLinear.begin(), s.rowLinear.end(), 0.0f);
    auto toLinear = [&](int x, const uint8_t* p) {
        float* out = row + size_t(x - s.colLo) * 3;
        if (channels == 4 && p[3] != 255) {
            // Laid on black as every viewer lays it, in sRGB: what a browser
            // shows of the picture over black.
            unsigned a = p[3];
            out[0] = lin[(p[0] * a + 127) / 255];
            out[1] = lin[(p[1] * a + 127) / 255];
            out[2] = lin[(p[2] * a + 127) / 255];
        } else {
            out[0] = lin[p[0]];
            out[1] = lin[p[1]];
            out[2] = lin[p[2]];
        }
    };
    if (sparse) {
        for (int k = 0, x = x0; x < s.width; ++k, x += step)
            if (x >= s.colLo && x <= s.colHi) toLinear(x, pixels + size_t(k) * channels);
    } else {
        // Only the columns some filter takes are brought to linear light.
        for (int x = s.colLo; x <= s.colHi; ++x) toLinear(x, pixels + size_t(x) * channels);
    }
    float* narrow = s.narrow.data();
    for (int j = 0; j < s.dstW; ++j) {
        const float* w = &s.across.weights[s.across.offset[j]];
        const float* src = row + size_t(s.across.first[j] - s.colLo) * 3;
        int n = s.across.count[j], k = 0;
        // Two taps a step, in two sums each, so the work overlaps.
        float r0 = 0, g0 = 0, b0 = 0, r1 = 0, g1 = 0, b1 = 0;
        for (; k + 1 < n; k += 2, src += 6) {
            r0 += w[k] * src[0], g0 += w[k] * src[1], b0 += w[k] * src[2];
            r1 += w[k + 1] * src[3], g1 += w[k + 1] * src[4], b1 += w[k + 1] * src[5];
        }
        if (k < n) r0 += w[k] * src[0], g0 += w[k] * src[1], b0 += w[k] * src[2];
        narrow[j * 3 + 0] = r0 + r1;
        narrow[j * 3 + 1] = g0 + g1;
        narrow[j * 3 + 2] = b0 + b1;
    }
    size_t rowFloats = size_t(s.dstW) * 3;
    for (int i = iLo; i < iHi; ++i) {
        float w = s.down.weights[size_t(s.down.offset[i]) + size_t(y - s.down.first[i])];
        float* sum = &s.sums[size_t(i) * rowFloats];
        for (size_t c = 0; c < rowFloats; ++c) sum[c] += w * narrow[c];
    }
}

std::vector<uint8_t> shrinkFinish(const Shrink& s) {
    std::vector<uint8_t> result(size_t(s.dstW) * s.dstH * 4);
    for (size_t i = 0, n = size_t(s.dstW) * s.dstH; i < n; ++i) {
        result[i * 4 + 0] = linearToSrgb(s.sums[i * 3 + 0]);
        result[i * 4 + 1] = linearToSrgb(s.sums[i * 3 + 1]);
        result[i * 4 + 2] = linearToSrgb(s.sums[i * 3 + 2]);
        result[i * 4 + 3] = 255;
    }
    return result;
}

std::vector<uint8_t> resampleToScreen(const RgbaImage& image, const Placement& p) {
    Shrink s;
    shrinkBegin(s, image.width, image.height, p.srcX, p.srcY, p.srcW, p.srcH, p.dstW, p.dstH);
    for (int y = 0; y < image.height; ++y) shrinkRow(s, y, &image.pixels[size_t(y) * image.width * 4], 4);
    return shrinkFinish(s);
}
