// SPDX-License-Identifier: GPL-3.0-or-later
#include "quantise.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include <libimagequant.h>

namespace {

struct Liq {
    liq_attr* attr = nullptr;
    liq_image* image = nullptr;
    liq_result* result = nullptr;
    ~Liq() {
        if (result) liq_result_destroy(result);
        if (image) liq_image_destroy(image);
        if (attr) liq_attr_destroy(attr);
    }
};

uint8_t shown(uint8_t v) { return dacTo8Bit(dacFrom8Bit(v)); }

// The shown value nearest to v (0 to 255).
float nearestShown(float v) {
    int d = std::clamp(int(v * 63 / 255), 0, 63);
    float lo = dacTo8Bit(uint8_t(d)), hi = dacTo8Bit(uint8_t(std::min(d + 1, 63)));
    return hi - v < v - lo ? hi : lo;
}

// The palette as shown, one array a component, padded to whole eights with
// entries no colour is near.
struct Shown {
    int count = 0, padded = 0;
    bool fixed[256] = {};
    alignas(32) float r[256], g[256], b[256];
};

// Eight floats or whole numbers, for 8-wide vector arithmetic where the
// processor has it (and two 4-wide steps where it does not). Everything on
// them is inlined, so the ABI for passing them without AVX, which GCC warns
// of (at the end of the file, for all of it), never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float F8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));

// Eight entries of the palette, for one step of 8-wide vector arithmetic.
struct Block {
    float r[8], g[8], b[8];
    int32_t index[8];
    int32_t nearest;  // no colour of the cell is nearer than this (squared) to any of the eight
};

// The nearest entry of the palette to a colour, by the sum of the squared
// differences of the components as shown (what PSNR measures). The colour
// cube is cut into cells of 16 x 16 x 16; the first time a colour falls in
// a cell, the cell gets the entries that can be nearest to some colour in
// it: those no farther from the cell than the least of the entries' farthest
// corners, nearest first. A colour is then compared with a block or two of
// eight rather than with all 256, and the answer is still exact.
struct Nearest {
    static constexpr int shift = 4, side = 256 >> shift;
    const Shown* palette = nullptr;
    std::vector<int32_t> first;  // a cell's first block in `blocks`; -1 until a colour falls in it
    std::vector<uint8_t> count;  // its number of blocks
    std::vector<Block> blocks;
    void (*fill)(Nearest& n, int cell, int cr, int cg, int cb) = nullptr;
};

void resetNearest(Nearest& n, const Shown& palette) {
    n.palette = &palette;
    n.first.assign(size_t(Nearest::side) * Nearest::side * Nearest::side, -1);
    n.count.assign(n.first.size(), 0);
    n.blocks.clear();
}

inline __attribute__((always_inline)) F8 load8(const float* p) {
    F8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline __attribute__((always_inline)) I8 load8(const int32_t* p) {
    I8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline __attribute__((always_inline)) int32_t least8(I8 v) {
    v = v < __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3)
            ? v
            : __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    v = v < __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5)
            ? v
            : __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    v = v < __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6)
            ? v
            : __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    return v[0];
}

inline __attribute__((always_inline)) F8 max8(F8 a, F8 b) { return a > b ? a : b; }

inline __attribute__((always_inline)) void fillCellBody(Nearest& n, int cell, int cr, int cg, int cb) {
    const Shown& p = *n.palette;
    // The cell holds the colours from lo to lo + 15; all values are whole
    // numbers, exact in floating point.
    constexpr float size = (1 << Nearest::shift) - 1;
    F8 loR = F8{} + float(cr << Nearest::shift), loG = F8{} + float(cg << Nearest::shift),
       loB = F8{} + float(cb << Nearest::shift);
    F8 hiR = loR + size, hiG = loG + size, hiB = loB + size, zero = {};
    float nearSq[256];
    F8 bound = F8{} + 3e38f;
    for (int i = 0; i < p.padded; i += 8) {
        F8 r = load8(p.r + i), g = load8(p.g + i), b = load8(p.b + i);
        F8 outR = max8(zero, max8(loR - r, r - hiR)), outG = max8(zero, max8(loG - g, g - hiG)),
           outB = max8(zero, max8(loB - b, b - hiB));
        F8 nearest = outR * outR + outG * outG + outB * outB;
        F8 farR = max8(r - loR, hiR - r), farG = max8(g - loG, hiG - g), farB = max8(b - loB, hiB - b);
        F8 farthest = farR * farR + farG * farG + farB * farB;
        std::memcpy(nearSq + i, &nearest, sizeof nearest);
        bound = farthest < bound ? farthest : bound;
    }
    float limit = bound[0];
    for (int k = 1; k < 8; ++k) limit = std::min(limit, bound[k]);
    // Nearest to the cell first (and on a tie the first entry): the first
    // block most often holds the answer, and a later one is looked at only if
    // it may hold a nearer entry.
    uint32_t keys[256];
    int found = 0;
    for (int i = 0; i < p.padded; ++i)
        if (nearSq[i] <= limit) keys[found++] = uint32_t(nearSq[i]) << 8 | uint32_t(i);
    std::sort(keys, keys + found);
    uint8_t list[256];
    for (int k = 0; k < found; ++k) list[k] = uint8_t(keys[k]);
    int blocks = (found + 7) / 8;
    n.first[size_t(cell)] = int32_t(n.blocks.size());
    n.count[size_t(cell)] = uint8_t(blocks);
    for (int k = 0; k < blocks; ++k) {
        Block block;
        for (int lane = 0; lane < 8; ++lane) {
            // The last block is filled up with its last entry.
            int i = list[std::min(k * 8 + lane, found - 1)];
            block.r[lane] = p.r[i], block.g[lane] = p.g[i], block.b[lane] = p.b[i], block.index[lane] = i;
        }
        block.nearest = int32_t(nearSq[list[k * 8]]);
        n.blocks.push_back(block);
    }
}

// Rare (a few hundred to a few thousand times a picture), and kept out of
// the search's way; its 8-wide steps want AVX2 too.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2,fma"), noinline)) void fillCellAvx2(Nearest& n, int cell, int cr, int cg, int cb) {
    fillCellBody(n, cell, cr, cg, cb);
}
#endif
__attribute__((noinline)) void fillCellPlain(Nearest& n, int cell, int cr, int cg, int cb) {
    fillCellBody(n, cell, cr, cg, cb);
}

// r, g and b from 0 to 255. The squared distances, whole numbers below 2^18,
// carry the entry in their lowest eight bits, so that one least value gives
// the nearest entry, and on a tie the first.
inline __attribute__((always_inline)) int nearest(Nearest& n, int r, int g, int b) {
    int cr = r >> Nearest::shift, cg = g >> Nearest::shift, cb = b >> Nearest::shift;
    int cell = (cr * Nearest::side + cg) * Nearest::side + cb;
    if (n.first[size_t(cell)] < 0) n.fill(n, cell, cr, cg, cb);
    const Block* block = &n.blocks[size_t(n.first[size_t(cell)])];
    F8 vr = F8{} + float(r), vg = F8{} + float(g), vb = F8{} + float(b);
    I8 best = I8{} + INT32_MAX;
    for (int k = n.count[size_t(cell)];; ++block) {
        F8 dr = load8(block->r) - vr, dg = load8(block->g) - vg, db = load8(block->b) - vb;
        I8 key = __builtin_convertvector(dr * dr + dg * dg + db * db, I8) << 8 | load8(block->index);
        best = key < best ? key : best;
        if (--k == 0 || block[1].nearest > least8(best) >> 8) break;
    }
    return least8(best) & 255;
}

// Each entry (but the fixed ones) moved to the shown colour nearest to the
// mean of the pixels nearest to it: what makes the least squared error of the
// picture undithered for those pixels. A third of the pixels, in a diagonal
// lattice, give the means as well as all of them do (the same PSNR on
// photos) in a third of the time.
inline __attribute__((always_inline)) void refine(Shown& palette, Nearest& n, const uint8_t* rgba, int w, int h) {
    uint32_t sum[256][4] = {};
    for (int y = 0; y < h; ++y)
        for (int x = y % 3; x < w; x += 3) {
            const uint8_t* p = rgba + (size_t(y) * w + x) * 4;
            uint32_t* s = sum[nearest(n, p[0], p[1], p[2])];
            s[0] += p[0], s[1] += p[1], s[2] += p[2], ++s[3];
        }
    for (int i = 0; i < palette.count; ++i) {
        if (palette.fixed[i] || sum[i][3] == 0) continue;
        float count = float(sum[i][3]);
        palette.r[i] = nearestShown(float(sum[i][0]) / count);
        palette.g[i] = nearestShown(float(sum[i][1]) / count);
        palette.b[i] = nearestShown(float(sum[i][2]) / count);
    }
    resetNearest(n, palette);
}

// Floyd-Steinberg error diffusion, in serpentine order, in the shown colours;
// but only as much as the picture needs. Where the undithered mapping is flat
// (a pixel's neighbours take its entry) a step between entries would show as
// a band, and the error is diffused in full; where the neighbours already
// differ, detail or noise hides the steps, and diffusing the error would only
// add noise (a visible grain, and 3 dB of PSNR on photos). The share
// is the fraction of like neighbours to the fourth power.
inline __attribute__((always_inline)) void remap(const Shown& palette, Nearest& n, const uint8_t* rgba, int w, int h,
                                                 uint8_t* out) {
    // The undithered mapping, with a margin of one all round that matches no
    // entry, for counting a pixel's like neighbours without bounds.
    size_t wide = size_t(w) + 2;
    std::vector<uint16_t> plain(wide * (h + 2), 256);
    int last = -1;
    uint32_t lastColour = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = rgba + (size_t(y) * w + x) * 4;
            uint32_t colour;
            std::memcpy(&colour, p, 4);
            if (colour != lastColour || last < 0) last = nearest(n, p[0], p[1], p[2]), lastColour = colour;
            plain[(y + 1) * wide + x + 1] = uint16_t(last);
        }
    // The share for each count of like neighbours out of those there are.
    float shares[9][9] = {};
    for (int all = 1; all <= 8; ++all)
        for (int like = 0; like <= all; ++like) {
            float share = float(like) / float(all);
            shares[all][like] = share * share * share * share;
        }
    std::vector<float> errors(size_t(w + 2) * 6, 0.0f);
    float* here = errors.data();        // this row's errors, one pixel of margin each side
    float* below = here + (w + 2) * 3;  // the next row's
    for (int y = 0; y < h; ++y) {
        std::fill(below, below + (w + 2) * 3, 0.0f);
        bool forward = (y & 1) == 0;
        int step = forward ? 1 : -1;
        int rows = 3 - (y == 0) - (y == h - 1);
        for (int i = 0; i < w; ++i) {
            int x = forward ? i : w - 1 - i;
            size_t at = size_t(y) * w + x;
            const uint16_t* m = &plain[(y + 1) * wide + x + 1];
            uint16_t entry = *m;
            int like = (m[-wide - 1] == entry) + (m[-wide] == entry) + (m[-wide + 1] == entry) + (m[-1] == entry) +
                       (m[1] == entry) + (m[wide - 1] == entry) + (m[wide] == entry) + (m[wide + 1] == entry);
            int all = rows * (3 - (x == 0) - (x == w - 1)) - 1;
            float share = shares[all][like];
            const uint8_t* p = rgba + at * 4;
            float* e = here + (x + 1) * 3;
            float r = std::clamp(p[0] + e[0] * share, 0.0f, 255.0f);
            float g = std::clamp(p[1] + e[1] * share, 0.0f, 255.0f);
            float b = std::clamp(p[2] + e[2] * share, 0.0f, 255.0f);
            // Where the error moves no component to another whole number the
            // answer is the undithered one, known already.
            int ir = int(r + 0.5f), ig = int(g + 0.5f), ib = int(b + 0.5f);
            int k = ir != p[0] || ig != p[1] || ib != p[2] ? nearest(n, ir, ig, ib) : int(entry);
            out[at] = uint8_t(k);
            float er = r - palette.r[k], eg = g - palette.g[k], eb = b - palette.b[k];
            float* ahead = here + (x + 1 + step) * 3;
            float* behindBelow = below + (x + 1 - step) * 3;
            float* under = below + (x + 1) * 3;
            float* aheadBelow = below + (x + 1 + step) * 3;
            ahead[0] += er * (7 / 16.0f), ahead[1] += eg * (7 / 16.0f), ahead[2] += eb * (7 / 16.0f);
            behindBelow[0] += er * (3 / 16.0f), behindBelow[1] += eg * (3 / 16.0f), behindBelow[2] += eb * (3 / 16.0f);
            under[0] += er * (5 / 16.0f), under[1] += eg * (5 / 16.0f), under[2] += eb * (5 / 16.0f);
            aheadBelow[0] += er * (1 / 16.0f), aheadBelow[1] += eg * (1 / 16.0f), aheadBelow[2] += eb * (1 / 16.0f);
        }
        std::swap(here, below);
    }
}

inline __attribute__((always_inline)) void mapToPalette(Shown& palette, const uint8_t* rgba, int w, int h, uint8_t* out,
                                                        decltype(Nearest::fill) fill) {
    auto n = std::make_unique<Nearest>();
    n->fill = fill;
    resetNearest(*n, palette);
    // Two rounds give most of what more would: 0.4 dB of PSNR on photos
    // over the palette as libimagequant leaves it, a third 0.02 dB.
    for (int round = 0; round < 2; ++round) refine(palette, *n, rgba, w, h);
    remap(palette, *n, rgba, w, h, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2,fma"), noinline)) void mapAvx2(Shown& palette, const uint8_t* rgba, int w, int h,
                                                       uint8_t* out) {
    mapToPalette(palette, rgba, w, h, out, fillCellAvx2);
}
__attribute__((noinline)) void mapPlain(Shown& palette, const uint8_t* rgba, int w, int h, uint8_t* out) {
    mapToPalette(palette, rgba, w, h, out, fillCellPlain);
}
#endif

}  // namespace

bool quantise(const std::vector<uint8_t>& rgba, const Placement& p, int colours, ScreenPicture& picture,
              std::string& why) {
    Liq q;
    q.attr = liq_attr_create();
    // libimagequant makes the palette; the mapping below refines it and
    // maps the picture to it. Speed 7 makes it in a third of the time of 5,
    // and the refinement makes up the difference (within 0.06 dB of PSNR on
    // photos); at 8 one photo loses 0.2 dB.
    if (!q.attr || liq_set_speed(q.attr, 7) != LIQ_OK || liq_set_max_colors(q.attr, colours) != LIQ_OK ||
        liq_set_min_posterization(q.attr, 2) != LIQ_OK) {
        why = "cannot set up the quantiser";
        return false;
    }
    q.image = liq_image_create_rgba(q.attr, rgba.data(), p.dstW, p.dstH, 0);
    if (!q.image) {
        why = "cannot set up the quantiser";
        return false;
    }
    // Every pixel counts alike in the palette. Left to itself libimagequant
    // weighs each by how flat the picture is about it (a step between
    // entries shows in flat parts), which is two thirds of its time; the
    // dithering below already hides those steps, and PSNR on photos is the
    // same without it.
    std::vector<uint8_t> alike(size_t(p.dstW) * p.dstH, 255);
    if (liq_image_set_importance_map(q.image, alike.data(), alike.size(), LIQ_COPY_PIXELS) != LIQ_OK) {
        why = "cannot set up the quantiser";
        return false;
    }
    bool bars = p.dstW < screenWidth || p.dstH < screenHeight;
    // The bars are left out of the picture the palette is made for (they
    // would pull an entry to black at the cost of the picture), and black is
    // then kept as an entry of its own for them.
    if (bars) liq_image_add_fixed_color(q.image, liq_color{0, 0, 0, 255});
    if (liq_image_quantize(q.image, q.attr, &q.result) != LIQ_OK) {
        why = "cannot make a palette";
        return false;
    }
    const liq_palette* pal = liq_get_palette(q.result);
    auto palette = std::make_unique<Shown>();
    palette->count = int(pal->count);
    palette->padded = (palette->count + 7) & ~7;
    for (int i = 0; i < palette->padded; ++i) {
        bool real = i < palette->count;
        palette->r[i] = real ? shown(pal->entries[i].r) : 1e6f;
        palette->g[i] = real ? shown(pal->entries[i].g) : 1e6f;
        palette->b[i] = real ? shown(pal->entries[i].b) : 1e6f;
        palette->fixed[i] = bars && real && palette->r[i] + palette->g[i] + palette->b[i] == 0;
    }
    std::vector<uint8_t> indices(size_t(p.dstW) * p.dstH);
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    (avx2 ? mapAvx2 : mapPlain)(*palette, rgba.data(), p.dstW, p.dstH, indices.data());
#else
    mapToPalette(*palette, rgba.data(), p.dstW, p.dstH, indices.data(), fillCellPlain);
#endif
    std::memset(picture.palette, 0, sizeof picture.palette);
    int black = 0;
    for (int i = 0; i < palette->count; ++i) {
        picture.palette[i * 3 + 0] = uint8_t(palette->r[i]);
        picture.palette[i * 3 + 1] = uint8_t(palette->g[i]);
        picture.palette[i * 3 + 2] = uint8_t(palette->b[i]);
        if (palette->r[i] + palette->g[i] + palette->b[i] == 0) black = i;
    }
    picture.colours = palette->count;
    std::memset(picture.pixels, black, sizeof picture.pixels);
    for (int y = 0; y < p.dstH; ++y)
        std::memcpy(&picture.pixels[(p.dstY + y) * screenWidth + p.dstX], &indices[size_t(y) * p.dstW], p.dstW);
    return true;
}
