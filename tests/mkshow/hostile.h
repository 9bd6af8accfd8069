// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hostile files, made at test time (the benchmark makes them too): small
// files that claim enormous pictures, or cost far more than their size, and
// the odd corners of the formats that readers get wrong.
#include <cstdint>
#include <vector>

using HostileBytes = std::vector<uint8_t>;

// A BMP of a 40-byte header; masks (red, green, blue) follow it when given.
HostileBytes bmpFile(int w, int h, int bits, int compression, const HostileBytes& palette, const HostileBytes& pixels,
                     const std::vector<uint32_t>& masks = {});
// width x height, 8 bits run-length: one literal run of 255 pixels, then the end.
HostileBytes bmpLongLiteral(int width, int height);
// w x h of 32 bits, every pixel `pixel`, through the three masks.
HostileBytes bmpMasked(int w, int h, uint32_t red, uint32_t green, uint32_t blue, uint32_t pixel);
// A 1-bit BMP of w x h holding 64 bytes of pixels: 126 bytes in all.
HostileBytes bmpClaiming(int w, int h);
// An 8-bit run-length BMP of w x h whose rows are runs of 255 pixels, `runs`
// of them a row.
HostileBytes bmpRuns(int w, int h, int runs);

// A grey progressive JPEG of w x h, all its coefficients 0: a DC scan, then
// `acScans` scans of every AC coefficient at the lowest precision (13 bits
// short), each a few bytes for the whole picture.
HostileBytes progressiveJpeg(int w, int h, int acScans);

// A GIF of a screenW x screenH screen with one frame of frameW x frameH at
// 0, 0, every pixel 0, coded as tightly as LZW allows (65535 x 65535: 3 MB).
HostileBytes gifFrame(int screenW, int screenH, int frameW, int frameH, bool interlaced);

// An RGB TIFF of w x h, every pixel black, Deflate, rowsPerStrip a strip.
HostileBytes tiffStrips(int w, int h, int rowsPerStrip);
