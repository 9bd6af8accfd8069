// SPDX-License-Identifier: MIT
#include "coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct Screen {
    const uint8_t* rgb;
    int width;
    bool linear;
    const uint8_t* at(int x, int y) const { return rgb + (size_t(y) * size_t(width) + size_t(x)) * 3; }
    // White's share of the pixel, 0 to 1.
    double light(int x, int y) const {
        const uint8_t* p = at(x, y);
        double v = (p[0] + p[1] + p[2]) / (3 * 255.0);
        if (!linear) return v;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    bool pure(int x, int y) const {
        const uint8_t* p = at(x, y);
        return (p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255);
    }
};

// One axis: picture pixel i covers [i * size / count, (i + 1) * size / count)
// of the `size` screen pixels. Along a line of screen pixels (light(k), k
// from 0), the most a picture pixel's light is off its share, when pixel i
// is white where (i + phase) is even.
template <typename Light>
double lineError(int count, int size, int phase, Light light) {
    double due = double(size) / count, worst = 0;
    for (int i = 0; i < count; ++i) {
        // The screen pixels that overlap the picture pixel.
        int first = int(int64_t(i) * size / count);
        int end = int((int64_t(i + 1) * size + count - 1) / count);
        bool white = (i + phase) % 2 == 0;
        double share = 0;
        for (int k = first; k < end; ++k) share += white ? light(k) : 1 - light(k);
        worst = std::max(worst, std::abs(share - due));
    }
    return worst;
}

// Screen pixel k of `size` lies inside picture pixel i alone.
bool inside(int k, int count, int size, int* i) {
    *i = int(int64_t(k) * count / size);
    return int64_t(k + 1) * count <= int64_t(*i + 1) * size;
}

}  // namespace

bool measureCheckerboard(const uint8_t* rgb, int width, int height, bool linearLight, Coverage* c) {
    Screen s{rgb, width, linearLight};
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = s.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (x1 < 0) return false;
    *c = Coverage{};
    c->x = x0, c->y = y0, c->w = x1 - x0 + 1, c->h = y1 - y0 + 1;
    int w = c->w, h = c->h;
    for (int k = 0; k < h; ++k) {
        int row;
        if (!inside(k, 200, h, &row)) continue;
        c->columnError =
            std::max(c->columnError, lineError(320, w, row, [&](int x) { return s.light(x0 + x, y0 + k); }));
        int run = 0;
        for (int x = 0; x < w; ++x)
            c->longestBlend = std::max(c->longestBlend, run = s.pure(x0 + x, y0 + k) ? 0 : run + 1);
    }
    for (int k = 0; k < w; ++k) {
        int column;
        if (!inside(k, 320, w, &column)) continue;
        c->rowError = std::max(c->rowError, lineError(200, h, column, [&](int y) { return s.light(x0 + k, y0 + y); }));
        int run = 0;
        for (int y = 0; y < h; ++y)
            c->longestBlend = std::max(c->longestBlend, run = s.pure(x0 + k, y0 + y) ? 0 : run + 1);
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t* p = s.at(x0 + int((2 * int64_t(x) + 1) * w / 640), y0 + int((2 * int64_t(y) + 1) * h / 400));
            uint8_t want = (x + y) % 2 == 0 ? 255 : 0;
            if (p[0] != want || p[1] != want || p[2] != want) ++c->centresOff;
        }
    return true;
}
