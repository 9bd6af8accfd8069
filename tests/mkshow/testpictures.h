// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pictures written at test time: PNG, JPEG, BMP and GIF here; the
// other formats from a PNG by the Debian tools (cwebp, heif-enc, avifenc,
// pnmtotiff and tiffcp, ppmtoilbm); IFF pictures of every kind with the
// project's writer.
#include <cstdint>
#include <string>
#include <vector>

#include "iffwrite.h"

struct TestImage {
    int width, height;
    std::vector<uint8_t> rgba;  // width * height * 4
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
};

TestImage filledImage(int width, int height, uint8_t r, uint8_t g, uint8_t b);
// Quadrants of distinct colours (red, green / blue, white) with a gradient
// through them: a swapped channel, a flip, a turn or a skipped row shows.
TestImage quadrants(int width, int height);
// Red across, green down, blue along the diagonals: a photo's smooth shades.
TestImage gradient(int width, int height);

bool writePng(const std::string& path, const TestImage& image);
bool writeJpeg(const std::string& path, const TestImage& image);
std::vector<uint8_t> jpegBytes(const TestImage& image, int quality = 95);
bool writeBmp(const std::string& path, const TestImage& image);
// At most 256 distinct colours.
bool writeGif(const std::string& path, const TestImage& image);
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::string& path);

// A JPEG with an EXIF segment whose orientation tag is `orientation`.
std::vector<uint8_t> jpegWithOrientation(const TestImage& image, int orientation, bool bigEndian);

// An animated PNG (APNG) of RGBA frames on a canvas of w x h, each with
// its rectangle, delay and fcTL's dispose and blend operations; the first
// frame's data is the IDAT.
struct ApngFrame {
    TestImage image;
    uint32_t x = 0, y = 0;
    uint16_t delayNum = 1, delayDen = 10;
    uint8_t dispose = 0, blend = 0;
};
std::vector<uint8_t> apngBytes(uint32_t w, uint32_t h, const std::vector<ApngFrame>& frames);

// The same PNG with its IHDR claiming another size (its CRC made right).
std::vector<uint8_t> claimingSize(std::vector<uint8_t> png, uint32_t width, uint32_t height);

// Runs a shell command; its status.
int shell(const std::string& command);

// An ILBM FORM from its parts: chunks in the order given, BODY last.
struct IlbmParts {
    BitMapHeader bmhd{};
    Bytes cmap;
    uint32_t camg = 0;                              // no CAMG when 0
    std::vector<std::pair<uint32_t, Bytes>> extra;  // chunks before the BODY
    Bytes body;
};
Bytes ilbmFromParts(const IlbmParts& parts);
// Plane rows of w x h indices, uncompressed, `planes` planes.
Bytes planarBody(const std::vector<uint32_t>& values, int w, int h, int planes);
