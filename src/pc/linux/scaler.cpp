// SPDX-License-Identifier: MIT
#include "scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Maps each axis of a picture onto screen pixels, then draws part of the picture through the two
// maps. mapAxis fills an AxisMap with either one picture pixel per screen pixel (singleMap) or
// shares by overlap (areaMap), then inverts it into firstShown and endShown. scalePicture uses the
// inverse to find the screen rectangle a part touches, and the forward map to colour each pixel in
// it. Blended colours go through the light tables: bytes to linear light, a weighted sum, and back
// to a byte.
struct LightTables {
    uint16_t linear[256];
    uint8_t encoded[65536];
    LightTables() {
        for (int v = 0; v < 256; ++v) {
            double c = v / 255.0;
            double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            linear[v] = uint16_t(std::lround(l * 65535));
        }
        // Each linear value to the code whose light is nearest: the bounds
        // lie halfway between two codes' lights.
        int code = 0;
        // The lights rise with the code, so code only moves forward and one pass fills the table.
        // A tie goes to the higher code: linear[0] is 0 and linear[1] is 20, so 9 encodes as 0 and
        // 10 as 1.
        for (int l = 0; l < 65536; ++l) {
            while (code < 255 && 2 * l >= linear[code] + linear[code + 1]) ++code;
            encoded[l] = uint8_t(code);
        }
    }
};

const LightTables& lightTables() {
    // Built on the first call; C++ runs this initialisation once even when threads arrive
    // together.
    static const LightTables tables;
    return tables;
}

// Screen pixel k of [0, length) covers [k * source, (k + 1) * source) and
// picture pixel i [i * length, (i + 1) * length), in parts of a
// length * source grid: the overlaps, in parts of source.
void areaMap(AxisMap& m) {
    int64_t L = m.length, S = m.source;
    for (int64_t k = 0; k < L; ++k) {
        int64_t from = k * S, to = (k + 1) * S;
        // The range is half open, hence to - 1: without it the last screen pixel would reach one
        // picture pixel past the end. With source 2 and length 3, pixel 1 covers 2 to 4, so it
        // shows picture pixels 0 and 1 with weight 1 each, and pixel 0 shows picture pixel 0 with
        // weight 2.
        int64_t i0 = from / L, i1 = (to - 1) / L;
        m.first.push_back(int(i0));
        m.count.push_back(int(i1 - i0 + 1));
        m.weightAt.push_back(int(m.weights.size()));
        for (int64_t i = i0; i <= i1; ++i) m.weights.push_back(int(std::min(to, (i + 1) * L) - std::max(from, i * L)));
    }
}

void singleMap(AxisMap& m, int64_t numerator, int64_t denominator) {
    for (int64_t k = 0; k < m.length; ++k) {
        m.first.push_back(int(k * numerator / denominator));
        m.count.push_back(1);
        m.weightAt.push_back(0);
    }
    // Every screen pixel shares this one entry (weightAt is 0 throughout), and it is the full
    // source, so the shares add up as in areaMap.
    m.weights.assign(1, m.source);
}

}  // namespace

uint16_t linearLight(uint8_t encoded) { return lightTables().linear[encoded]; }
uint8_t encodedLight(uint16_t linear) { return lightTables().encoded[linear]; }

AxisMap mapAxis(int source, int offset, int length, PictureScale scale) {
    AxisMap m;
    m.source = source;
    m.offset = offset;
    m.length = std::max(length, 0);
    int whole = source > 0 ? m.length / source : 0;
    if (scale == PictureScale::integer && whole >= 1) {
        // Source 200 in length 500 gives whole 2 and length 400, and the offset moves by 50. The
        // centring needs the length as passed in, not the reduced one.
        m.length = whole * source;
        m.offset = offset + (length - m.length) / 2;
        singleMap(m, 1, whole);
    } else if (scale == PictureScale::nearest) {
        singleMap(m, source, std::max(m.length, 1));
    } else {
        areaMap(m);
    }
    // Seeded the wrong way round so that min and max can narrow them. A picture pixel that no
    // screen pixel shows keeps firstShown >= endShown, which callers test for.
    m.firstShown.assign(size_t(source), m.offset + m.length);
    m.endShown.assign(size_t(source), m.offset);
    for (int k = 0; k < m.length; ++k)
        for (int j = 0; j < m.count[size_t(k)]; ++j) {
            int i = m.first[size_t(k)] + j;
            m.firstShown[size_t(i)] = std::min(m.firstShown[size_t(i)], m.offset + k);
            m.endShown[size_t(i)] = std::max(m.endShown[size_t(i)], m.offset + k + 1);
        }
    return m;
}

ScreenRect scalePicture(const AxisMap& columns, const AxisMap& rows, const uint32_t* picture, int stride,
                        PictureRect part, uint32_t* screen, int screenStride) {
    if (part.x0 >= part.x1 || part.y0 >= part.y1 || columns.length == 0 || rows.length == 0) return {0, 0, 0, 0};
    // Picture pixels no screen pixel shows (a picture larger than the
    // rectangle, nearest) add nothing to the range.
    auto shown = [](const AxisMap& m, int from, int to, int* first, int* end) {
        *first = m.offset + m.length;
        *end = m.offset;
        for (int i = from; i < to; ++i) {
            *first = std::min(*first, m.firstShown[size_t(i)]);
            *end = std::max(*end, m.endShown[size_t(i)]);
        }
        *end = std::max(*end, *first);
    };
    int left, right, top, bottom;
    // The range takes in screen pixels that the part shares with its neighbours, and those are
    // blended again from both sides. The picture must therefore be valid beyond the part too. A
    // part with nothing shown gives left == right, and the loops do not run.
    shown(columns, part.x0, part.x1, &left, &right);
    shown(rows, part.y0, part.y1, &top, &bottom);
    const LightTables& light = lightTables();
    const int64_t whole = int64_t(columns.source) * rows.source;
    for (int sy = top; sy < bottom; ++sy) {
        size_t ky = size_t(sy - rows.offset);
        uint32_t* out = screen + size_t(sy) * size_t(screenStride);
        int ry = rows.first[ky], ny = rows.count[ky];
        // A row that shows the same picture row alone as the one above it
        // is a copy of it.
        if (sy > top && ny == 1 && rows.count[ky - 1] == 1 && rows.first[ky - 1] == ry) {
            // The row above was drawn in this same call over the same columns, which sy > top
            // ensures.
            std::memcpy(out + left, out - screenStride + left, size_t(right - left) * 4);
            continue;
        }
        const int* wy = rows.weights.data() + rows.weightAt[ky];
        for (int sx = left; sx < right; ++sx) {
            size_t kx = size_t(sx - columns.offset);
            int rx = columns.first[kx], nx = columns.count[kx];
            const uint32_t* at = picture + size_t(ry) * size_t(stride) + size_t(rx);
            if (nx == 1 && ny == 1) {
                // Copied bit for bit, top byte included, while a blend sets the top byte to 0xFF.
                out[sx] = *at;
                continue;
            }
            const int* wx = columns.weights.data() + columns.weightAt[kx];
            // A line between two picture pixels, the most of the blends:
            // two colours by their shares, or the one they both have.
            if (nx + ny == 3) {
                uint32_t a = at[0], b = nx == 2 ? at[1] : at[stride];
                if (a == b) {
                    out[sx] = a;
                    continue;
                }
                // The axis with two pixels supplies both weights; the other has a single pixel and
                // would scale both alike.
                uint32_t wa = uint32_t(nx == 2 ? wx[0] : wy[0]), wb = uint32_t(nx == 2 ? wx[1] : wy[1]);
                uint32_t total = wa + wb;
                auto mix = [&](int shift) {
                    // The sum can reach total * 65535, so 32 bits hold it, rounding included,
                    // while that axis's source is at most 65536. Black and white in equal shares
                    // come to light 32768, which encodes as 188, not 128.
                    uint32_t l = wa * light.linear[a >> shift & 0xFF] + wb * light.linear[b >> shift & 0xFF];
                    return uint32_t(light.encoded[(l + total / 2) / total]) << shift;
                };
                out[sx] = 0xFF000000u | mix(16) | mix(8) | mix(0);
                continue;
            }
            int64_t sum[3] = {0, 0, 0};
            for (int j = 0; j < ny; ++j) {
                const uint32_t* from = picture + size_t(ry + j) * size_t(stride) + size_t(rx);
                // An axis with one pixel gives it the full source, so the weights of a block add
                // up to whole.
                int64_t w = ny == 1 ? rows.source : wy[j];
                for (int i = 0; i < nx; ++i) {
                    uint32_t c = from[i];
                    int64_t weight = w * (nx == 1 ? columns.source : wx[i]);
                    sum[0] += weight * light.linear[c >> 16 & 0xFF];
                    sum[1] += weight * light.linear[c >> 8 & 0xFF];
                    sum[2] += weight * light.linear[c & 0xFF];
                }
            }
            // Adding half of whole rounds to nearest; since the weights add up to whole, the
            // quotient stays within the table's 65536 entries.
            auto channel = [&](int64_t s) { return uint32_t(light.encoded[(s + whole / 2) / whole]); };
            out[sx] = 0xFF000000u | channel(sum[0]) << 16 | channel(sum[1]) << 8 | channel(sum[2]);
        }
    }
    return {left, top, right - left, bottom - top};
}
