// SPDX-License-Identifier: MIT
#pragma once
// Test streams over bytes and the plain per-pixel planar conversion the
// fast one must match.
#include <cstdio>
#include <vector>

#include "iff.h"
#include "iffwrite.h"

struct Stream {
    FILE* f;
    explicit Stream(const Bytes& bytes) : f(tmpfile()) {
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        rewind(f);
    }
    ~Stream() { fclose(f); }
    long tell() const { return ftell(f); }
};

inline void referencePlanarToChunky(const uint8_t* row, uint8_t* dest, int nPlanes, uint32_t planeRowBytes,
                                    uint32_t width) {
    static const uint8_t masks[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    for (uint32_t x = 0; x < width; ++x) {
        uint8_t index = 0;
        for (int k = 0; k < nPlanes; ++k)
            if (k < 8 && (row[k * planeRowBytes + x / 8] & masks[x % 8])) index |= uint8_t(1 << k);
        dest[x] = index;
    }
}

// Distinct values a pixel, so swapped or skipped pixels show.
inline std::vector<uint8_t> testPixels(int w, int h, int bits = 8) {
    std::vector<uint8_t> p(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = uint8_t((x * 7 + y * 13 + (x * y >> 3)) & ((1 << bits) - 1));
    return p;
}

inline std::vector<uint8_t> testPalette(size_t n = 768, uint8_t salt = 0) {
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(i * 5 + salt);
    return p;
}

// The 320 x 200 window a w x h picture leaves in a zero-filled buffer.
inline std::vector<uint8_t> windowOf(const std::vector<uint8_t>& pixels, int w, int h) {
    std::vector<uint8_t> out(pictureSize, 0);
    for (int y = 0; y < h && y < heightLimit; ++y)
        for (int x = 0; x < w && x < widthLimit; ++x) out[size_t(y) * widthLimit + x] = pixels[size_t(y) * w + x];
    return out;
}

struct Decoded {
    int status;
    long end;
    std::vector<uint8_t> picture = std::vector<uint8_t>(pictureSize, 0);
};

inline Decoded decodeForm(const Bytes& file, uint8_t* palette) {
    Stream s(file);
    Decoded d{};
    d.status = readPicture(s.f, d.picture.data(), widthLimit, heightLimit, palette, paletteCapacity);
    d.end = s.tell();
    return d;
}
