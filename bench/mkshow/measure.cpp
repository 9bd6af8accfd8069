// SPDX-License-Identifier: GPL-3.0-or-later
// Helper of run.sh.
//   mkshow-measure place W H                 where mkshow puts a W x H photo: "X Y WIDTH HEIGHT"
//   mkshow-measure eighths W H               the DCT scale (of 8) mkshow decodes a W x H JPEG at
//   mkshow-measure psnr REF.ppm PICTURE X Y  PSNR in dB of what the screen shows of PICTURE (a .lbm,
//                                            read with the viewer's reader) in the rectangle at X Y of
//                                            REF's size, against REF (binary PPM, 8 or 16 bits)
//   mkshow-measure jpeg W H OUT.jpg          a W x H photo-like JPEG, for the memory bench
//   mkshow-measure png W H OUT.png           the same as a PNG
//   mkshow-measure hostile KIND OUT          one of the hostile files of the tests (kinds: see below)
// Each 8-bit component of the picture goes through the 6-bit DAC, as the
// window shows it; the reference does not.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "convert.h"
#include "dac.h"
#include "hostile.h"
#include "fit.h"
#include "iff.h"
#include "source.h"

namespace {

// The next number of a PPM header, past blanks and comments.
int headerNumber(FILE* f) {
    int c;
    while ((c = std::fgetc(f)) != EOF && (std::isspace(c) || c == '#'))
        if (c == '#')
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
    int v = 0;
    for (; c != EOF && std::isdigit(c); c = std::fgetc(f)) v = v * 10 + (c - '0');
    return v;  // the one blank after the last number is taken with it
}

bool readPpm(const char* path, int& w, int& h, std::vector<double>& rgb) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fgetc(f) == 'P' && std::fgetc(f) == '6';
    w = headerNumber(f), h = headerNumber(f);
    int max = headerNumber(f);
    ok = ok && w > 0 && h > 0 && max > 0;
    if (ok) {
        size_t n = size_t(w) * h * 3;
        rgb.resize(n);
        for (size_t i = 0; i < n && ok; ++i) {
            int v = std::fgetc(f);
            if (max > 255) v = v << 8 | std::fgetc(f);
            ok = v >= 0;
            rgb[i] = v * 255.0 / max;
        }
    }
    std::fclose(f);
    return ok;
}

// A smooth landscape with fine noise: something like a photo, cheap to make.
void photoRow(int y, int w, int h, std::vector<uint8_t>& row) {
    uint32_t seed = uint32_t(y) * 2654435761u;
    for (int x = 0; x < w; ++x) {
        seed = seed * 1664525u + 1013904223u;
        int noise = int(seed >> 28) - 8;
        double u = double(x) / w, v = double(y) / h;
        row[size_t(x) * 3 + 0] = uint8_t(std::clamp(int(200 * v + 40 * std::sin(u * 20) + noise), 0, 255));
        row[size_t(x) * 3 + 1] = uint8_t(std::clamp(int(120 + 80 * std::sin(u * 7 + v * 5) + noise), 0, 255));
        row[size_t(x) * 3 + 2] = uint8_t(std::clamp(int(255 * (1 - v) + noise), 0, 255));
    }
}

int writeJpeg(int w, int h, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = JDIMENSION(w), info.image_height = JDIMENSION(h);
    info.input_components = 3, info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        photoRow(y, w, h, row);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0 ? 0 : 1;
}

int writePng(int w, int h, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        photoRow(y, w, h, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 ? 0 : 1;
}

// The hostile files the benchmark measures mkshow on.
int writeHostile(const std::string& kind, const char* path) {
    HostileBytes b;
    if (kind == "bmp-claims")
        b = bmpClaiming(50000000, 4);
    else if (kind == "bmp-runs")
        b = bmpRuns(3997733, 23, 30);
    else if (kind == "gif-frame")
        b = gifFrame(1, 1, 65535, 65535, true);
    else if (kind == "jpeg-scans")
        b = progressiveJpeg(4000, 3000, 2000);
    else if (kind == "jpeg-big")
        b = progressiveJpeg(14000, 14000, 1);
    else if (kind == "tiff-strip")
        b = tiffStrips(14000, 14000, 14000);
    else if (kind == "tiff-strips")
        b = tiffStrips(14000, 14000, 16);
    else
        return 2;
    FILE* f = std::fopen(path, "wb");
    bool ok = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
    if (f && std::fclose(f) != 0) ok = false;
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "place") == 0) {
        Placement p = fitToScreen(std::atoi(argv[2]), std::atoi(argv[3]), false);
        std::printf("%d %d %d %d\n", p.dstX, p.dstY, p.dstW, p.dstH);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "eighths") == 0) {
        // As the JPEG reader picks it: the least of 1, 2, 4 and 8 eighths
        // that gives the resampler enough.
        Conversion c;
        double scale = 1;
        std::string why;
        if (!planPicture(c, SourceShape{std::atoi(argv[2]), std::atoi(argv[3])}, scale, why)) return 1;
        int eighths = 1;
        while (eighths < 8 && eighths < 8 * scale) eighths *= 2;
        std::printf("%d\n", eighths);
        return 0;
    }
    if (argc == 6 && std::strcmp(argv[1], "psnr") == 0) {
        int w, h, x0 = std::atoi(argv[4]), y0 = std::atoi(argv[5]);
        std::vector<double> ref;
        FILE* f = std::fopen(argv[3], "rb");
        std::vector<uint8_t> pixels(pictureSize), palette(paletteCapacity);
        bool ok = f != nullptr;
        if (f) {
            auto source = std::make_unique<ByteSource>();
            sourceOfFile(*source, f, argv[3]);
            ok = readPicture(*source, pixels.data(), widthLimit, heightLimit, palette.data(), paletteCapacity) ==
                 ReadStatus::formRead;
            closeSource(*source);
        }
        if (!ok || !readPpm(argv[2], w, h, ref) || x0 + w > 320 || y0 + h > 200) {
            std::fprintf(stderr, "mkshow-measure: cannot compare %s with %s\n", argv[2], argv[3]);
            return 1;
        }
        double sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    uint8_t index = pixels[size_t(y0 + y) * 320 + x0 + x];
                    double d = dacTo8Bit(uint8_t(palette[index * 3 + c] >> 2)) - ref[(size_t(y) * w + x) * 3 + c];
                    sum += d * d;
                }
        std::printf("%.2f\n", 10 * std::log10(255.0 * 255.0 / (sum / (double(w) * h * 3))));
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "jpeg") == 0)
        return writeJpeg(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc == 5 && std::strcmp(argv[1], "png") == 0) return writePng(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "hostile") == 0 && writeHostile(argv[2], argv[3]) == 0) return 0;
    std::fprintf(stderr,
                 "usage: mkshow-measure place W H | eighths W H | psnr REF.ppm PICTURE X Y | jpeg W H OUT | png W H OUT\n"
                 "       | hostile bmp-claims|bmp-runs|gif-frame|jpeg-scans|jpeg-big|tiff-strip|tiff-strips OUT\n");
    return 2;
}
