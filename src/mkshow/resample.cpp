// SPDX-License-Identifier: GPL-3.0-or-later
#include "resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

// Each component's light in a lane of its own, the others 0: a pixel is the
// sum of three loads, with no moving of values between lanes.
struct LaneTables {
    Light r[256], g[256], b[256];
};

const LaneTables& laneTables() {
    static const LaneTables tables = [] {
        LaneTables t{};
        const auto& lin = linearTable();
        for (int i = 0; i < 256; ++i) t.r[i] = Light{lin[i], 0, 0, 0}, t.g[i] = Light{0, lin[i], 0, 0},
                                       t.b[i] = Light{0, 0, lin[i], 0};
        return t;
    }();
    return tables;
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

namespace {

// Blocks so large that the filter still has at least this many of them for
// each pixel it makes: its shape then still decides the result (photos 1920
// wide, reduced in blocks of two: -0.14 to +0.08 dB of PSNR), and a photo
// six times the screen costs a quarter of the filtering.
constexpr double blocksAPixel = 3;

// The weights over blocks of `box` pixels, each divided by the pixels of its
// block (the last may have fewer), so that a block's sum stands for the mean.
AxisWeights blockWeights(int sourceSize, int box, double sourceStart, double sourceLength, int destinationSize) {
    int blocks = (sourceSize + box - 1) / box;
    AxisWeights a = axisWeights(blocks, sourceStart / box, sourceLength / box, destinationSize);
    if (box > 1)
        for (int j = 0; j < destinationSize; ++j)
            for (int k = 0; k < a.count[j]; ++k) {
                int b = a.first[j] + k;
                a.weights[size_t(a.offset[j] + k)] /= float(std::min(box, sourceSize - b * box));
            }
    return a;
}

}  // namespace

bool shrinkBegin(Shrink& s, int width, int height, double srcX, double srcY, double srcW, double srcH, int dstW,
                 int dstH) {
    s.width = width;
    s.height = height;
    s.dstW = dstW;
    s.dstH = dstH;
    s.box = std::max(1, int(std::min(srcW / dstW, srcH / dstH) / blocksAPixel));
    s.band = -1;
    s.bandRows = 0;
    s.across = blockWeights(width, s.box, srcX, srcW, dstW);
    s.down = blockWeights(height, s.box, srcY, srcH, dstH);
    s.colLo = s.across.first.front();
    s.colHi = s.across.first.back() + s.across.count.back() - 1;
    s.pairs.clear();
    s.pairOffset.clear();
    for (int j = 0; j < dstW; ++j) {
        s.pairOffset.push_back(int(s.pairs.size()));
        const float* w = &s.across.weights[size_t(s.across.offset[j])];
        int n = s.across.count[j];
        for (int k = 0; k < n; k += 2) {
            s.pairs.insert(s.pairs.end(), 4, w[k]);
            s.pairs.insert(s.pairs.end(), 4, k + 1 < n ? w[k + 1] : 0.0f);
        }
    }
    // Only the blocks some filter takes are kept, from colLo on; the spare
    // one after them is what an odd count's last pair reads beside its tap.
    s.kept = (s.colHi - s.colLo + 2 + 1) & ~1;
    s.rowLinear.assign(size_t(s.kept), Light{});
    s.stride = (dstW + 1) & ~1;
    s.narrow.assign(size_t(s.stride), Light{});
    s.sums.assign(size_t(s.stride) * dstH, Light{});
    // The most destination rows one row of blocks adds to: both ends of the
    // filters' windows move down with the destination row.
    s.window = 1;
    for (int i = 0, lo = 0; i < dstH; ++i) {
        while (s.down.first[size_t(lo)] + s.down.count[size_t(lo)] <= s.down.first[size_t(i)]) ++lo;
        s.window = std::max(s.window, i - lo + 1);
    }
    s.open = 0;
    s.pending.assign(size_t(s.window) * size_t(s.kept), Light{});
    s.used.assign(size_t(s.window), 0);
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

// Two pixels in linear light, for 8-wide vector arithmetic where the
// processor has it (and two 4-wide steps where it does not). Everything on
// them is inlined, so the ABI for passing them without AVX, which GCC warns
// of, never comes into play.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float Light2 __attribute__((vector_size(32)));

inline __attribute__((always_inline)) Light2 load2(const void* p) {
    Light2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A row of `kept` blocks filtered across into `narrow`.
inline __attribute__((always_inline)) void filterAcross(Shrink& s, const Light* row) {
    for (int j = 0; j < s.dstW; ++j) {
        const float* w = &s.pairs[size_t(s.pairOffset[j])];
        const Light* src = row + (s.across.first[j] - s.colLo);
        int pairs = (s.across.count[j] + 1) / 2, p = 0;
        // Two pairs a step, in two sums, so that the additions overlap.
        Light2 a = {}, b = {};
        for (; p + 1 < pairs; p += 2) {
            a += load2(w + p * 8) * load2(src + p * 2);
            b += load2(w + p * 8 + 8) * load2(src + p * 2 + 2);
        }
        if (p < pairs) a += load2(w + p * 8) * load2(src + p * 2);
        a += b;
        Light even, odd;
        std::memcpy(&even, &a, sizeof even);
        std::memcpy(&odd, reinterpret_cast<const char*>(&a) + sizeof even, sizeof odd);
        s.narrow[size_t(j)] = even + odd;
    }
}

// to[0 .. n) += w * from[0 .. n), n even.
inline __attribute__((always_inline)) void addWeighted(Light* to, const Light* from, float w, int n) {
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        Light2 a = load2(to + j) + w * load2(from + j), b = load2(to + j + 2) + w * load2(from + j + 2),
               c = load2(to + j + 4) + w * load2(from + j + 4), d = load2(to + j + 6) + w * load2(from + j + 6);
        std::memcpy(to + j, &a, sizeof a);
        std::memcpy(to + j + 2, &b, sizeof b);
        std::memcpy(to + j + 4, &c, sizeof c);
        std::memcpy(to + j + 6, &d, sizeof d);
    }
    for (; j < n; j += 2) {
        Light2 v = load2(to + j) + w * load2(from + j);
        std::memcpy(to + j, &v, sizeof v);
    }
}

// to[0 .. n) = w * from[0 .. n), n even.
inline __attribute__((always_inline)) void setWeighted(Light* to, const Light* from, float w, int n) {
    for (int j = 0; j < n; j += 2) {
        Light2 v = w * load2(from + j);
        std::memcpy(to + j, &v, sizeof v);
    }
}

// Destination rows [from, to) of the window filtered across into the sums,
// and their places emptied (a place's first row sets it).
inline __attribute__((always_inline)) void settle(Shrink& s, int from, int to) {
    for (int i = from; i < to; ++i) {
        size_t place = size_t(i % s.window);
        if (!s.used[place]) continue;
        Light* row = &s.pending[place * size_t(s.kept)];
        filterAcross(s, row);
        addWeighted(&s.sums[size_t(i) * size_t(s.stride)], s.narrow.data(), 1, s.stride);
        s.used[place] = 0;
    }
}

// The row of blocks being summed, added with weight `w[i]` to each
// destination row i that takes it.
inline __attribute__((always_inline)) void addBand(Shrink& s, int iLo, int iHi, int y) {
    // The window moves down to take the last of them; those it leaves are done.
    if (iHi > s.open + s.window) {
        int to = iHi - s.window;
        settle(s, s.open, std::min(to, s.open + s.window));
        s.open = to;
    }
    bool filtered = false;
    for (int i = iLo; i < iHi; ++i) {
        float w = s.down.weights[size_t(s.down.offset[i]) + size_t(y - s.down.first[i])];
        if (i >= s.open) {
            size_t place = size_t(i % s.window);
            Light* row = &s.pending[place * size_t(s.kept)];
            if (s.used[place])
                addWeighted(row, s.rowLinear.data(), w, s.kept);
            else
                setWeighted(row, s.rowLinear.data(), w, s.kept);
            s.used[place] = 1;
        } else {
            if (!filtered) filterAcross(s, s.rowLinear.data());
            filtered = true;
            addWeighted(&s.sums[size_t(i) * size_t(s.stride)], s.narrow.data(), w, s.stride);
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2,fma"))) void addBandAvx2(Shrink& s, int iLo, int iHi, int y) { addBand(s, iLo, iHi, y); }
__attribute__((target("avx2,fma"))) void settleAvx2(Shrink& s, int from, int to) { settle(s, from, to); }
void addBandPlain(Shrink& s, int iLo, int iHi, int y) { addBand(s, iLo, iHi, y); }
void settlePlain(Shrink& s, int from, int to) { settle(s, from, to); }
bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return have;
}
#endif
#pragma GCC diagnostic pop

void filterBand(Shrink& s) {
    auto [iLo, iHi] = rowsTaking(s.down, s.band);
#if defined(__x86_64__) && defined(__GNUC__)
    if (haveAvx2())
        addBandAvx2(s, iLo, iHi, s.band);
    else
        addBandPlain(s, iLo, iHi, s.band);
#else
    addBand(s, iLo, iHi, s.band);
#endif
    s.band = -1;
    s.bandRows = 0;
}

void settleAll(Shrink& s) {
    int to = std::min(s.dstH, s.open + s.window);
#if defined(__x86_64__) && defined(__GNUC__)
    if (haveAvx2())
        settleAvx2(s, s.open, to);
    else
        settlePlain(s, s.open, to);
#else
    settle(s, s.open, to);
#endif
    s.open = to;
}

}  // namespace

void shrinkRow(Shrink& s, int y, const uint8_t* pixels, int channels, int x0, int step) {
    int band = y / s.box;
    auto [iLo, iHi] = rowsTaking(s.down, band);
    if (iLo >= iHi) return;
    // The blocks of another band are done with, or (rows out of order) done
    // with for now: the filter is linear, so the rest adds on later alike.
    if (s.band >= 0 && s.band != band) filterBand(s);
    s.band = band;
    const auto& lin = linearTable();
    const LaneTables& lanes = laneTables();
    auto rgb = [&](const uint8_t* p) { return lanes.r[p[0]] + lanes.g[p[1]] + lanes.b[p[2]]; };
    Light* row = s.rowLinear.data();  // from block colLo on
    // A sparse row (one pass of an interlaced picture) leaves the columns of
    // other passes at zero: they add their share when their own rows come.
    bool sparse = x0 != 0 || step != 1;
    // A band's first dense row sets every block it keeps (but with four
    // channels in blocks, which adds); any other adds to blocks cleared here.
    bool setting = s.bandRows == 0 && !sparse && (channels == 3 || s.box == 1);
    if (!setting && (s.bandRows == 0 || (sparse && s.box == 1)))
        std::fill(s.rowLinear.begin(), s.rowLinear.end(), Light{});
    auto toLinear = [&](const uint8_t* p) {
        if (channels == 4 && p[3] != 255) {
            // Laid on black as every viewer lays it, in sRGB: what a browser
            // shows of the picture over black.
            unsigned a = p[3];
            return Light{lin[(p[0] * a + 127) / 255], lin[(p[1] * a + 127) / 255], lin[(p[2] * a + 127) / 255], 0};
        }
        return rgb(p);
    };
    // Only the columns some filter takes are brought to linear light.
    int first = s.colLo * s.box, end = std::min(s.width, (s.colHi + 1) * s.box);
    if (sparse) {
        for (int k = 0, x = x0; x < s.width; ++k, x += step)
            if (x >= first && x < end) row[x / s.box - s.colLo] += toLinear(pixels + size_t(k) * channels);
    } else if (s.box == 1 && channels == 3) {
        const uint8_t* p = pixels + size_t(first) * 3;
        for (int x = first; x < end; ++x, p += 3) row[x - first] = rgb(p);
    } else if (s.box == 1) {
        for (int x = first; x < end; ++x) row[x - first] = toLinear(pixels + size_t(x) * channels);
    } else if (channels == 3 && s.box == 2) {
        // The usual case (a photo about six times the screen), unrolled.
        const uint8_t* p = pixels + size_t(first) * 3;
        Light* block = row;
        int x = first;
        if (setting) {
            for (; x + 2 <= end; ++block, x += 2, p += 6) *block = rgb(p) + rgb(p + 3);
            if (x < end) *block = rgb(p);
        } else {
            for (; x + 2 <= end; ++block, x += 2, p += 6) *block += rgb(p) + rgb(p + 3);
            if (x < end) *block += rgb(p);
        }
    } else if (channels == 3) {
        const uint8_t* p = pixels + size_t(first) * 3;
        Light* block = row;
        int x = first;
        for (; x + s.box <= end; ++block) {
            Light sum = setting ? Light{} : *block;
            for (int k = 0; k < s.box; ++k, ++x, p += 3) sum += rgb(p);
            *block = sum;
        }
        if (x < end) {
            Light sum = setting ? Light{} : *block;
            for (; x < end; ++x, p += 3) sum += rgb(p);
            *block = sum;
        }
    } else {
        for (int x = first; x < end; ++x) row[x / s.box - s.colLo] += toLinear(pixels + size_t(x) * channels);
    }
    if (++s.bandRows == std::min(s.box, s.height - band * s.box)) filterBand(s);
}

std::vector<uint8_t> shrinkFinish(Shrink& s) {
    if (s.band >= 0) filterBand(s);
    settleAll(s);
    std::vector<uint8_t> result(size_t(s.dstW) * s.dstH * 4);
    for (int y = 0; y < s.dstH; ++y)
        for (int x = 0; x < s.dstW; ++x) {
            const Light& v = s.sums[size_t(y) * size_t(s.stride) + size_t(x)];
            uint8_t* out = &result[(size_t(y) * size_t(s.dstW) + size_t(x)) * 4];
            out[0] = linearToSrgb(v[0]);
            out[1] = linearToSrgb(v[1]);
            out[2] = linearToSrgb(v[2]);
            out[3] = 255;
        }
    return result;
}

std::vector<uint8_t> resampleToScreen(const RgbaImage& image, const Placement& p) {
    Shrink s;
    shrinkBegin(s, image.width, image.height, p.srcX, p.srcY, p.srcW, p.srcH, p.dstW, p.dstH);
    for (int y = 0; y < image.height; ++y) shrinkRow(s, y, &image.pixels[size_t(y) * image.width * 4], 4);
    return shrinkFinish(s);
}
