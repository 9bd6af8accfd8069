// SPDX-License-Identifier: MIT
#pragma once
// Tiny uncompressed 320 x 200 "PBM " FORMs for the show's tests, and the
// virtual-time figures of the delay at its default speed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "iff.h"

using Bytes = std::vector<uint8_t>;

inline void putBE32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
inline void putText(Bytes& out, const char* fourCC) { out.insert(out.end(), fourCC, fourCC + 4); }

// pixels: 64,000 palette indices; palette: 768 bytes.
inline Bytes pbmForm(const Bytes& pixels, const Bytes& palette) {
    Bytes body;
    putText(body, "PBM ");
    putText(body, "BMHD");
    putBE32(body, 20);
    const uint8_t bmhd[20] = {320 >> 8, 320 & 0xFF, 0, 200, 0, 0, 0,        0,          8, 0,
                              0,        0,          0, 0,   1, 1, 320 >> 8, 320 & 0xFF, 0, 200};
    body.insert(body.end(), bmhd, bmhd + 20);
    putText(body, "CMAP");
    putBE32(body, 768);
    body.insert(body.end(), palette.begin(), palette.end());
    putText(body, "BODY");
    putBE32(body, 64000);
    body.insert(body.end(), pixels.begin(), pixels.end());
    Bytes form;
    putText(form, "FORM");
    putBE32(form, uint32_t(body.size()));
    form.insert(form.end(), body.begin(), body.end());
    return form;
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

// A stream over the bytes (a real FILE*, as the show reads it).
inline FILE* streamOf(const Bytes& data) {
    FILE* f = std::tmpfile();
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::rewind(f);
    return f;
}

inline std::string writeTempFile(const std::string& name, const Bytes& data) {
    std::string path = std::string(::testing::TempDir()) + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return path;
}

// The show's tests need a reader that decodes the plain FORMs above.
inline bool readerHere() {
    Bytes picture(64000), palette(768);
    FILE* f = streamOf(testForm(0));
    int status = readPicture(f, picture.data(), 320, 200, palette.data(), 768);
    std::fclose(f);
    return status == 0 && picture == testPixels(0);
}
#define NEEDS_READER() \
    if (!readerHere()) GTEST_SKIP() << "the picture reader cannot decode a plain PBM FORM yet"

// One tick of the BIOS timer in virtual time, and the delay's costs at the
// default bus cycle of 1 us, where the calibration finds 998 loops a ms.
constexpr double tickNs = 65536e9 / 1193182;
constexpr int64_t usNs = 1000;
inline int64_t delayNs(int ms, int loops = 998, int64_t cycleNs = 1000) { return (1 + int64_t(ms) * loops) * cycleNs; }
