// SPDX-License-Identifier: GPL-3.0-or-later
// Helper of run.sh.
//   mkshow-measure psnr REFERENCE PICTURE   PSNR in dB of what the screen shows
//   mkshow-measure resample PHOTO OUT.png   mkshow's truecolour 320 x 200, before quantising
// PICTURE is a .lbm (read with the viewer's reader) or any image stb_image
// reads; either way each 8-bit component goes through the 6-bit DAC,
// (v >> 2) << 2 | v >> 6, as the window shows it. REFERENCE may be 16-bit.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image.h>
extern "C" {
#include <stb_image_write.h>
}

#include "fit.h"
#include "iff.h"
#include "load.h"
#include "quantise.h"
#include "resample.h"

namespace {

bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

bool shownPixels(const std::string& path, std::vector<uint8_t>& rgb) {
    rgb.assign(size_t(pictureSize) * 3, 0);
    if (endsWith(path, ".lbm")) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        static ByteSource source;
        sourceOfFile(source, f, path.c_str());
        std::vector<uint8_t> pixels(pictureSize), palette(paletteCapacity);
        ReadStatus status =
            readPicture(source, pixels.data(), widthLimit, heightLimit, palette.data(), paletteCapacity);
        closeSource(source);
        if (status != ReadStatus::formRead) return false;
        for (int i = 0; i < pictureSize; ++i)
            for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = dacTo8Bit(uint8_t(palette[pixels[i] * 3 + c] >> 2));
        return true;
    }
    int w, h, n;
    uint8_t* p = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!p || w != 320 || h != 200) return false;
    for (int i = 0; i < pictureSize * 3; ++i) rgb[i] = dacTo8Bit(uint8_t(p[i] >> 2));
    stbi_image_free(p);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "psnr") == 0) {
        int w, h, n;
        uint16_t* ref = stbi_load_16(argv[2], &w, &h, &n, 3);
        std::vector<uint8_t> shown;
        if (!ref || w != 320 || h != 200 || !shownPixels(argv[3], shown)) {
            std::fprintf(stderr, "mkshow-measure: cannot compare %s with %s\n", argv[2], argv[3]);
            return 1;
        }
        double sum = 0;
        for (int i = 0; i < pictureSize * 3; ++i) {
            double d = shown[i] - ref[i] / 257.0;
            sum += d * d;
        }
        stbi_image_free(ref);
        std::printf("%.2f\n", 10 * std::log10(255.0 * 255.0 / (sum / (pictureSize * 3))));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "resample") == 0) {
        RgbaImage image;
        std::string why;
        if (!loadImage(argv[2], image, why)) {
            std::fprintf(stderr, "mkshow-measure: %s: %s\n", argv[2], why.c_str());
            return 1;
        }
        Placement p = fitToScreen(image.width, image.height, false);
        std::vector<uint8_t> rgba = resampleToScreen(image, p);
        return stbi_write_png(argv[3], p.dstW, p.dstH, 4, rgba.data(), p.dstW * 4) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: mkshow-measure psnr REFERENCE PICTURE | resample PHOTO OUT.png\n");
    return 2;
}
