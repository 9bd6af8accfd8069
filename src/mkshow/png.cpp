// SPDX-License-Identifier: GPL-3.0-or-later
// PNG through libpng, row by row: 16-bit, grey, palette and low bit depths
// expanded to 8-bit RGB or RGBA (alpha is laid on black later). An
// interlaced picture comes as its seven passes, each row of a pass given as
// the sparse row it is, so no picture is held whole.
#include <csetjmp>
#include <vector>

#include <png.h>

#include "readers.h"

namespace {

struct Failure {
    jmp_buf escape;
    std::string message;
    png_bytep row = nullptr;  // here, not in a register, for after the jump
};

void failed(png_structp png, png_const_charp message) {
    auto* f = static_cast<Failure*>(png_get_error_ptr(png));
    f->message = message;
    longjmp(f->escape, 1);
}

void warned(png_structp, png_const_charp) {}

}  // namespace

bool readPng(FILE* file, Conversion& c, std::string& why) {
    Failure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, failed, warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "too large for the memory available";
        return false;
    }
    if (setjmp(failure.escape)) {
        png_free(png, failure.row);
        png_destroy_read_struct(&png, &info, nullptr);
        // libpng's own reader says "Read Error" when the file ends.
        if (failure.message == "Read Error" && std::feof(file)) failure.message = "it ends early";
        why = failure.message.find("memory") != std::string::npos ? "too large for the memory available"
                                                                  : "damaged PNG (" + failure.message + ")";
        return false;
    }
    png_init_io(png, file);
    // The pixel limit is mkshow's own; libpng's default would refuse wider
    // pictures before mkshow could say why.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, info);
    png_uint_32 width, height;
    int depth, colour, interlace;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    SourceShape shape{int(std::min<png_uint_32>(width, 0x7FFFFFFF)), int(std::min<png_uint_32>(height, 0x7FFFFFFF)), 1,
                      1};
    double scale;
    if (!planPicture(c, shape, scale, why)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Deflate makes at most 1032 bytes of 1, and every row begins with a
    // byte of its own: a file that could not hold its rows claims what it is not.
    double rowBytes = double(png_get_rowbytes(png, info)) + 1;
    if (rowBytes * height / 1032 > double(c.fileBytes)) {
        why = claimOf(c);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_scale_16(png);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    int channels = png_get_channels(png, info);
    size_t expandedRow = png_get_rowbytes(png, info);
    if (!startRows(c, int(width), int(height), expandedRow * 3, why)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_bytep row = failure.row = static_cast<png_bytep>(png_malloc(png, expandedRow));
    if (interlace == PNG_INTERLACE_NONE) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row, nullptr);
            addRow(c, int(y), row, channels);
        }
    } else {
        // Without png_set_interlace_handling libpng gives each pass's rows
        // as they are stored: the pass's own pixels, packed.
        for (int pass = 0; pass < 7; ++pass) {
            if (PNG_PASS_COLS(width, pass) == 0) continue;
            png_uint_32 rows = PNG_PASS_ROWS(height, pass);
            for (png_uint_32 i = 0; i < rows; ++i) {
                png_read_row(png, row, nullptr);
                int y = int(PNG_PASS_START_ROW(pass) + (i << PNG_PASS_ROW_SHIFT(pass)));
                addRow(c, y, row, channels, int(PNG_PASS_START_COL(pass)), 1 << PNG_PASS_COL_SHIFT(pass));
            }
        }
    }
    png_read_end(png, nullptr);
    png_free(png, row);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
