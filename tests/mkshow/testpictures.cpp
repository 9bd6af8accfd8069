// SPDX-License-Identifier: GPL-3.0-or-later
#include "testpictures.h"

#include <cstdio>
#include <map>

extern "C" {
#include <stb_image_write.h>
}

void TestImage::set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

TestImage filledImage(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    TestImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.set(x, y, r, g, b);
    return image;
}

bool writePng(const std::string& path, const TestImage& i) {
    return stbi_write_png(path.c_str(), i.width, i.height, 4, i.rgba.data(), i.width * 4);
}
bool writeJpeg(const std::string& path, const TestImage& i) {
    return stbi_write_jpg(path.c_str(), i.width, i.height, 4, i.rgba.data(), 95);
}
bool writeBmp(const std::string& path, const TestImage& i) {
    return stbi_write_bmp(path.c_str(), i.width, i.height, 4, i.rgba.data());
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

// LZW without compression: every pixel its own 9-bit code, with a clear
// code often enough that the decoder's code size never grows.
bool writeGif(const std::string& path, const TestImage& image) {
    std::map<uint32_t, int> index;
    std::vector<uint8_t> palette(768), pixels;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        uint32_t c = image.rgba[i] << 16 | image.rgba[i + 1] << 8 | image.rgba[i + 2];
        auto [it, fresh] = index.try_emplace(c, int(index.size()));
        if (fresh) {
            if (it->second > 255) return false;
            palette[it->second * 3] = image.rgba[i], palette[it->second * 3 + 1] = image.rgba[i + 1];
            palette[it->second * 3 + 2] = image.rgba[i + 2];
        }
        pixels.push_back(uint8_t(it->second));
    }
    std::vector<uint8_t> codes;
    uint32_t bits = 0;
    int bitCount = 0;
    auto put = [&](unsigned code) {
        bits |= code << bitCount;
        for (bitCount += 9; bitCount >= 8; bitCount -= 8, bits >>= 8) codes.push_back(uint8_t(bits));
    };
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 250 == 0) put(256);
        put(pixels[i]);
    }
    put(257);
    if (bitCount) codes.push_back(uint8_t(bits));

    std::vector<uint8_t> f{'G', 'I', 'F', '8', '9', 'a'};
    auto le16 = [&](int v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
    le16(image.width), le16(image.height);
    f.insert(f.end(), {0xF7, 0, 0});
    f.insert(f.end(), palette.begin(), palette.end());
    f.push_back(0x2C);
    le16(0), le16(0), le16(image.width), le16(image.height);
    f.insert(f.end(), {0, 8});
    for (size_t i = 0; i < codes.size(); i += 255) {
        size_t n = std::min<size_t>(255, codes.size() - i);
        f.push_back(uint8_t(n));
        f.insert(f.end(), codes.begin() + long(i), codes.begin() + long(i + n));
    }
    f.insert(f.end(), {0, 0x3B});
    return writeBytes(path, f);
}

std::vector<uint8_t> jpegWithOrientation(const TestImage& i, int orientation, bool be) {
    std::vector<uint8_t> jpeg;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(ctx);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &jpeg, i.width, i.height, 4, i.rgba.data(), 95);
    auto w16 = [be](std::vector<uint8_t>& v, unsigned x) {
        if (be)
            v.insert(v.end(), {uint8_t(x >> 8), uint8_t(x)});
        else
            v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)});
    };
    auto w32 = [&](std::vector<uint8_t>& v, unsigned x) {
        w16(v, be ? x >> 16 : x & 0xFFFF);
        w16(v, be ? x & 0xFFFF : x >> 16);
    };
    std::vector<uint8_t> tiff{uint8_t(be ? 'M' : 'I'), uint8_t(be ? 'M' : 'I')};
    w16(tiff, 42), w32(tiff, 8);  // IFD0 right after the header
    w16(tiff, 2);                 // two entries: Make, then Orientation
    w16(tiff, 0x010F), w16(tiff, 2), w32(tiff, 2), w16(tiff, 'x'), w16(tiff, 0);
    w16(tiff, 0x0112), w16(tiff, 3), w32(tiff, 1), w16(tiff, unsigned(orientation)), w16(tiff, 0);
    w32(tiff, 0);  // no next IFD
    std::vector<uint8_t> app1{0xFF, 0xE1};
    size_t length = 2 + 6 + tiff.size();
    app1.insert(app1.end(), {uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}
