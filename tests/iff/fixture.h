// SPDX-License-Identifier: MIT
#pragma once
// Test streams over bytes and the plain per-pixel planar conversion the
// fast one must match.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "iff.h"
#include "iffwrite.h"

inline std::ostream& operator<<(std::ostream& os, ReadStatus s) { return os << "ReadStatus " << int(s); }

// Where a test's bytes come from: all at hand, a file that seeks, or a
// stream that cannot seek, as a pipe.
enum class Via { memory, file, pipe };
inline const char* viaName(Via v) { return v == Via::memory ? "memory" : v == Via::file ? "file" : "pipe"; }

struct Stream {
    Bytes data;
    size_t pipePos = 0;
    std::unique_ptr<ByteSource> owned = std::make_unique<ByteSource>();
    ByteSource& src = *owned;

    // block: what one refill of a file or pipe asks for, small to reach
    // the refills with few bytes.
    explicit Stream(const Bytes& bytes, Via via = Via::memory, size_t block = sourceBlock) : data(bytes) {
        if (via == Via::memory) {
            sourceOfMemory(src, data.data(), data.size());
            return;
        }
        FILE* f = nullptr;
        if (via == Via::file) {
            f = tmpfile();
            if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
            rewind(f);
        } else {
            f = fopencookie(this, "rb", cookie_io_functions_t{readPipe, nullptr, nullptr, nullptr});
        }
        sourceOfFile(src, f, viaName(via));
        src.block = block;
    }
    Stream(const Stream&) = delete;
    ~Stream() { closeSource(src); }
    long tell() const { return long(sourceTell(src)); }

    static ssize_t readPipe(void* cookie, char* buf, size_t n) {
        auto* s = static_cast<Stream*>(cookie);
        n = std::min(n, s->data.size() - s->pipePos);
        memcpy(buf, s->data.data() + s->pipePos, n);
        s->pipePos += n;
        return ssize_t(n);
    }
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
    ReadStatus status;
    long end;
    std::vector<uint8_t> picture = std::vector<uint8_t>(pictureSize, 0);
    PictureReport report;
};

inline Decoded decodeForm(const Bytes& file, uint8_t* palette, Via via = Via::memory) {
    Stream s(file, via);
    Decoded d{};
    d.status = readPicture(s.src, d.picture.data(), widthLimit, heightLimit, palette, paletteCapacity, &d.report);
    d.end = s.tell();
    return d;
}

inline Bytes be32Bytes(uint32_t v) {
    Bytes b;
    putBE32(b, v);
    return b;
}
