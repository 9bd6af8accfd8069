// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pictures written at test time in each format mkshow reads.
#include <cstdint>
#include <string>
#include <vector>

struct TestImage {
    int width, height;
    std::vector<uint8_t> rgba;  // width * height * 4
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
};

TestImage filledImage(int width, int height, uint8_t r, uint8_t g, uint8_t b);

bool writePng(const std::string& path, const TestImage& image);
bool writeJpeg(const std::string& path, const TestImage& image);
bool writeBmp(const std::string& path, const TestImage& image);
// At most 256 distinct colours.
bool writeGif(const std::string& path, const TestImage& image);
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::string& path);

// A JPEG with an EXIF segment whose orientation tag is `orientation`.
std::vector<uint8_t> jpegWithOrientation(const TestImage& image, int orientation, bool bigEndian);
