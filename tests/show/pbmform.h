// SPDX-License-Identifier: MIT
#pragma once
// Tiny uncompressed 320 x 200 "PBM " FORMs for the show's tests, and the
// virtual-time figures of the delay at its default speed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "iff.h"
#include "iffwrite.h"

// pixels: 64,000 palette indices; palette: 768 bytes.
inline Bytes pbmForm(const Bytes& pixels, const Bytes& palette) {
    IffPicture pic;
    pic.pixels = pixels.data();
    pic.palette = palette.data();
    pic.compression = 0;
    return makePbmForm(pic);
}

// Picture number k: every pixel k + 1 but row 0, which counts up from k, and a
// palette whose entry i is (i + k, 2i, 255 - i) mod 256, so pictures differ in
// pixels and colours.
inline Bytes testPixels(int k) {
    Bytes p(64000, uint8_t(k + 1));
    for (int x = 0; x < 320; ++x) p[x] = uint8_t(x + k);
    return p;
}
inline Bytes testPalette(int k) {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = uint8_t(i + k);
        p[3 * i + 1] = uint8_t(2 * i);
        p[3 * i + 2] = uint8_t(255 - i);
    }
    return p;
}
inline Bytes testForm(int k) { return pbmForm(testPixels(k), testPalette(k)); }

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A source over the bytes in a file, as the show reads it; the show closes
// it. The source lives as long as the test.
inline ByteSource& sourceOf(const Bytes& data, const char* name = "pictures.lbm") {
    static std::unique_ptr<ByteSource> source;
    source = std::make_unique<ByteSource>();
    FILE* f = std::tmpfile();
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::rewind(f);
    sourceOfFile(*source, f, name);
    return *source;
}

// A scratch path of this process's own, so that runs going on side by side
// on one machine never share a file.
inline std::string tempPath(const std::string& name) {
    return std::string(::testing::TempDir()) + std::to_string(getpid()) + "-" + name;
}

inline std::string writeTempFile(const std::string& name, const Bytes& data) {
    std::string path = tempPath(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return path;
}

// One tick of the BIOS timer in virtual time, and the delay's costs at the
// default bus cycle of 1 us, where the calibration finds 998 loops a ms.
constexpr double tickNs = 65536e9 / 1193182;
constexpr int64_t usNs = 1000;
inline int64_t delayNs(int ms, int loops = 998, int64_t cycleNs = 1000) { return (1 + int64_t(ms) * loops) * cycleNs; }
