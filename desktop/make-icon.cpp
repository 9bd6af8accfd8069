// SPDX-License-Identifier: MIT
// make-icon SCALE OUT.png: the window's own icon (src/pc/linux/windowicon.cpp)
// as a PNG for the desktop's icon theme, each of its pixels SCALE x SCALE,
// so that the menu and the file manager show the picture the window shows.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "windowicon.h"

int main(int argc, char** argv) {
    int scale = argc == 3 ? std::atoi(argv[1]) : 0;
    if (scale < 1 || scale > 16) {
        std::fputs("Usage: make-icon SCALE OUT.png (SCALE from 1 to 16)\n", stderr);
        return 2;
    }
    uint32_t icon[iconSize * iconSize];
    drawWindowIcon(icon);
    const int size = iconSize * scale;
    std::vector<png_byte> rgba(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint32_t argb = icon[(y / scale) * iconSize + x / scale];
            png_byte* p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = png_byte(argb >> 16), p[1] = png_byte(argb >> 8), p[2] = png_byte(argb), p[3] = png_byte(argb >> 24);
        }
    FILE* out = std::fopen(argv[2], "wb");
    png_structp png = out ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, &rgba[size_t(y) * size_t(size) * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0 ? 0 : 1;
}
