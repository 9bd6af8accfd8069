// SPDX-License-Identifier: MIT
// Colour cycling ranges, as three generations of paint programs stored them.
#include "iff.h"

namespace {

// A rate of 16,384 is 60 steps a second.
uint64_t stepNsOfRate(uint16_t rate) {
    if (rate == 0) return 0;
    const uint64_t num = 16384ull * 1'000'000'000ull, den = 60ull * rate;
    return (num + den / 2) / den;
}

constexpr uint16_t rangeActive = 1;
constexpr uint16_t crngReverse = 2;

// pad1, rate, flags, low, high.
bool crng(const uint8_t* d, uint32_t size, CycleRange& r) {
    if (size < 8) return false;
    uint16_t flags = be16(d + 4);
    r = {d[6], d[7], (flags & crngReverse) != 0, (flags & rangeActive) ? stepNsOfRate(be16(d + 2)) : 0};
    return true;
}

// direction (0 none, 1 forward, -1 backward), start, end, then the time of
// a step in seconds and microseconds.
bool ccrt(const uint8_t* d, uint32_t size, CycleRange& r) {
    if (size < 12) return false;
    auto direction = int16_t(be16(d));
    uint64_t ns = uint64_t(be32(d + 4)) * 1'000'000'000ull + uint64_t(be32(d + 8)) * 1000ull;
    r = {d[2], d[3], direction < 0, direction ? ns : 0};
    return true;
}

// min, max, rate, flags, ntrue, nregs, then ntrue cells of a colour of their
// own (cell, r, g, b) and nregs cells that name a palette entry (cell,
// index). The range's entries are min to max unless the cells name entries
// other than those: then, when those entries are themselves one run in
// order, the run is the range.
bool drng(const uint8_t* d, uint32_t size, CycleRange& r) {
    if (size < 8) return false;
    uint16_t flags = be16(d + 4);
    r = {d[0], d[1], false, (flags & rangeActive) ? stepNsOfRate(be16(d + 2)) : 0};
    unsigned ntrue = d[6], nregs = d[7];
    if (ntrue != 0 || nregs == 0 || size < 8 + 2 * nregs || r.low >= r.high) return true;
    int index[256];
    for (int& i : index) i = -1;
    for (unsigned k = 0; k < nregs; ++k) index[d[8 + 2 * k]] = d[9 + 2 * k];
    int first = index[r.low];
    if (first < 0 || first + (r.high - r.low) > 255) return true;
    for (int cell = r.low; cell <= r.high; ++cell)
        if (index[cell] != first + (cell - r.low)) return true;
    r.high = uint8_t(first + (r.high - r.low));
    r.low = uint8_t(first);
    return true;
}

}  // namespace

bool cycleRangeOf(uint32_t ckID, const uint8_t* data, uint32_t size, CycleRange& range) {
    bool read = false;
    switch (ckID) {
    case fourCC("CRNG"): read = crng(data, size, range); break;
    case fourCC("CCRT"): read = ccrt(data, size, range); break;
    case fourCC("DRNG"): read = drng(data, size, range); break;
    }
    return read && range.low < range.high;
}
