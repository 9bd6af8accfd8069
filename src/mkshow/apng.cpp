// SPDX-License-Identifier: GPL-3.0-or-later
// Animated PNG (APNG): an acTL before the first IDAT gives the number of
// frames; each frame's fcTL gives its rectangle on the canvas, its delay and
// how it is laid on the canvas and undone after, and its data follows in
// IDATs (the first frame, when its fcTL comes before them) or in fdATs.
// Debian's libpng knows nothing of APNG, so each frame's data is handed to
// it as a PNG of its own: an IHDR of the frame's size, the PLTE and tRNS,
// the data as one IDAT. The walk over the chunks stays inside the file and
// checks every chunk's CRC.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "animation.h"
#include "iff.h"
#include "iffwrite.h"

namespace {

const uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};

struct PngChunk {
    uint32_t type;
    const uint8_t* data;
    uint32_t size;
};

struct Frame {
    uint32_t w = 0, h = 0, x = 0, y = 0;
    double delayMs = 0;
    uint8_t dispose = 0, blend = 0;
    std::vector<PngChunk> data;  // the compressed pieces, in order
};

// The chunks up to IEND; false with why when one runs past the file's end
// or its CRC is wrong.
bool walkChunks(const std::vector<uint8_t>& b, std::vector<PngChunk>& chunks, std::string& why) {
    size_t at = 8;
    while (at + 12 <= b.size()) {
        uint32_t n = be32(&b[at]), type = be32(&b[at + 4]);
        if (n > b.size() - at - 12) break;
        const uint8_t* data = &b[at + 8];
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        if (uint32_t(crc32(0, &b[at + 4], n + 4)) != be32(data + n)) {
            why = "damaged PNG (a chunk's CRC is wrong)";
            return false;
        }
#endif
        chunks.push_back({type, data, n});
        if (type == fourCC("IEND")) return true;
        at += size_t(n) + 12;
    }
    why = "damaged PNG (it ends early)";
    return false;
}

void putChunk(std::vector<uint8_t>& out, uint32_t type, const std::vector<PngChunk>& pieces) {
    uint32_t n = 0;
    for (const PngChunk& p : pieces) n += p.size;
    putBE32(out, n);
    size_t from = out.size();
    putBE32(out, type);
    for (const PngChunk& p : pieces) out.insert(out.end(), p.data, p.data + p.size);
    putBE32(out, uint32_t(crc32(0, &out[from], uInt(out.size() - from))));
}

struct Reading {
    jmp_buf escape;
    std::string message;
    const uint8_t* at = nullptr;
    size_t left = 0;
};

void failed(png_structp png, png_const_charp message) {
    auto* r = static_cast<Reading*>(png_get_error_ptr(png));
    r->message = message;
    longjmp(r->escape, 1);
}

void warned(png_structp, png_const_charp) {}

void readFrom(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<Reading*>(png_get_error_ptr(png));
    if (n > r->left) png_error(png, "it ends early");
    std::memcpy(out, r->at, n);
    r->at += n;
    r->left -= n;
}

// One frame's PNG into w x h RGBA; false with why.
bool decodeFrame(const std::vector<uint8_t>& png, uint32_t w, uint32_t h, std::vector<uint8_t>& rgba,
                 std::string& why) {
    Reading r;
    r.at = png.data();
    r.left = png.size();
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, failed, warned);
    png_infop info = p ? png_create_info_struct(p) : nullptr;
    if (!info) {
        png_destroy_read_struct(&p, nullptr, nullptr);
        why = "too large for the memory available";
        return false;
    }
    if (setjmp(r.escape)) {
        png_destroy_read_struct(&p, &info, nullptr);
        why = "damaged PNG (a frame: " + r.message + ")";
        return false;
    }
    png_set_read_fn(p, nullptr, readFrom);
    png_set_user_limits(p, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(p, 64u << 20);
    png_read_info(p, info);
    int colour = png_get_color_type(p, info);
    png_set_scale_16(p);
    png_set_expand(p);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(p);
    png_set_add_alpha(p, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(p);
    png_read_update_info(p, info);
    if (png_get_rowbytes(p, info) != size_t(w) * 4) png_error(p, "rows of another size");
    rgba.assign(size_t(w) * h * 4, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < h; ++y) png_read_row(p, &rgba[size_t(y) * w * 4], nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    return true;
}

// The frame's pixels laid on the canvas: in place of what is under them,
// or over it by their alpha.
void lay(const Frame& f, const std::vector<uint8_t>& rgba, std::vector<uint8_t>& canvas, uint32_t canvasW) {
    for (uint32_t y = 0; y < f.h; ++y) {
        const uint8_t* s = &rgba[size_t(y) * f.w * 4];
        uint8_t* d = &canvas[(size_t(f.y + y) * canvasW + f.x) * 4];
        if (f.blend == 0) {
            std::memcpy(d, s, size_t(f.w) * 4);
            continue;
        }
        for (uint32_t x = 0; x < f.w; ++x, s += 4, d += 4) {
            uint32_t a = s[3], under = d[3] * (255 - a);  // in 255ths of 255ths
            uint32_t out = a * 255 + under;
            if (a == 255 || out == 0) {
                std::memcpy(d, s, 4);
                continue;
            }
            for (int k = 0; k < 3; ++k) d[k] = uint8_t((s[k] * a * 255 + d[k] * under + out / 2) / out);
            d[3] = uint8_t((out + 127) / 255);
        }
    }
}

uint32_t rowBytesOf(uint32_t w, uint8_t depth, uint8_t colour) {
    uint32_t samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    return uint32_t((uint64_t(w) * samples * depth + 7) / 8);
}

}  // namespace

bool pngMoves(FILE* file) {
    uint8_t head[8];
    bool moves = false;
    if (std::fread(head, 1, 8, file) == 8 && std::memcmp(head, signature, 8) == 0) {
        for (;;) {
            uint8_t h[8], actl[8];
            if (std::fread(h, 1, 8, file) != 8) break;
            uint32_t n = be32(h), type = be32(h + 4);
            if (type == fourCC("IDAT") || type == fourCC("IEND")) break;
            if (type == fourCC("acTL")) {
                moves = n >= 8 && std::fread(actl, 1, 8, file) == 8 && be32(actl) > 1;
                break;
            }
            if (fseeko(file, off_t(n) + 4, SEEK_CUR) != 0) break;
        }
    }
    std::rewind(file);
    return moves;
}

bool readAnimatedPng(FILE* file, Conversion& c, std::vector<uint8_t>& form, std::string& why) {
    size_t size = size_t(std::max(0LL, c.fileBytes));
    if (!holdMemory(c, size, why)) return false;
    std::vector<uint8_t> bytes(size);
    if (std::fread(bytes.data(), 1, size, file) != size) {
        why = "damaged PNG (it ends early)";
        return false;
    }
    std::vector<PngChunk> chunks;
    if (!walkChunks(bytes, chunks, why)) return false;
    if (chunks.empty() || chunks[0].type != fourCC("IHDR") || chunks[0].size != 13) {
        why = "damaged PNG (no IHDR first)";
        return false;
    }
    const uint8_t* ihdr = chunks[0].data;
    uint32_t canvasW = be32(ihdr), canvasH = be32(ihdr + 4);
    uint8_t depth = ihdr[8], colour = ihdr[9];
    // The frames, their data and what each frame's PNG takes besides it.
    uint32_t frameCount = 0;
    std::vector<PngChunk> shared;
    std::vector<Frame> frames;
    bool inImage = false, firstIsImage = false;
    for (const PngChunk& k : chunks) {
        switch (k.type) {
        case fourCC("acTL"):
            if (k.size >= 8 && frames.empty()) frameCount = be32(k.data);
            break;
        case fourCC("PLTE"):
        case fourCC("tRNS"):
            if (!inImage) shared.push_back(k);
            break;
        case fourCC("fcTL"):
            if (k.size < 26 || frames.size() >= frameCount) break;
            frames.emplace_back();
            frames.back().w = be32(k.data + 4);
            frames.back().h = be32(k.data + 8);
            frames.back().x = be32(k.data + 12);
            frames.back().y = be32(k.data + 16);
            frames.back().delayMs = 1000.0 * be16(k.data + 20) / (be16(k.data + 22) ? be16(k.data + 22) : 100);
            frames.back().dispose = k.data[24];
            frames.back().blend = k.data[25];
            if (!inImage) firstIsImage = true;
            break;
        case fourCC("IDAT"):
            // The image is the first frame only when its fcTL came before it.
            if (firstIsImage && frames.size() == 1) frames[0].data.push_back(k);
            inImage = true;
            break;
        case fourCC("fdAT"):
            if (k.size > 4 && !frames.empty() && !(firstIsImage && frames.size() == 1))
                frames.back().data.push_back({k.type, k.data + 4, k.size - 4});
            break;
        }
    }
    if (frames.empty() || frames[0].data.empty()) {
        why = "damaged PNG (an animation without frames)";
        return false;
    }
    double scale, decoded = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (f.w == 0 || f.h == 0 || f.x > canvasW || f.w > canvasW - f.x || f.y > canvasH || f.h > canvasH - f.y ||
            f.data.empty() || f.dispose > 2 || f.blend > 1) {
            why = "damaged PNG (frame " + std::to_string(i) + " lies outside its canvas or has no data)";
            return false;
        }
        decoded += (double(rowBytesOf(f.w, depth, colour)) + 1) * f.h;
    }
    SourceShape shape{int(std::min<uint32_t>(canvasW, 0x7FFFFFFF)), int(std::min<uint32_t>(canvasH, 0x7FFFFFFF)), 1,
                      1};
    if (!planPicture(c, shape, scale, why)) return false;
    // Deflate makes at most 1032 bytes of one: a file that could not hold
    // its frames claims what it is not.
    if (decoded / 1032 > double(c.fileBytes)) {
        why = claimOf(c);
        return false;
    }
    MovingFrames moving;
    size_t largest = 0;
    for (const Frame& f : frames) largest = std::max(largest, size_t(f.w) * f.h);
    // The file, a frame's PNG and its pixels.
    if (!startMoving(c, moving, int(canvasW), int(canvasH), frames.size(), size * 2 + largest * 4, why)) return false;
    std::vector<uint8_t> canvas(size_t(canvasW) * canvasH * 4, 0), saved, png, rgba;
    for (size_t i = 0; i < frames.size(); ++i) {
        Frame& f = frames[i];
        png.assign(signature, signature + 8);
        std::vector<uint8_t> header(ihdr, ihdr + 13);
        for (int k = 0; k < 4; ++k) {
            header[size_t(k)] = uint8_t(f.w >> (24 - 8 * k));
            header[size_t(4 + k)] = uint8_t(f.h >> (24 - 8 * k));
        }
        putChunk(png, fourCC("IHDR"), {{0, header.data(), 13}});
        for (const PngChunk& k : shared) putChunk(png, k.type, {k});
        putChunk(png, fourCC("IDAT"), f.data);
        putChunk(png, fourCC("IEND"), {});
        if (!decodeFrame(png, f.w, f.h, rgba, why)) return false;
        // The first frame has nothing before it to go back to.
        if (f.dispose == 2 && i == 0) f.dispose = 1;
        if (f.dispose == 2) saved = canvas;
        lay(f, rgba, canvas, canvasW);
        addMovingFrame(c, moving, canvas.data(), ticksOfMs(f.delayMs));
        if (f.dispose == 1)
            for (uint32_t y = f.y; y < f.y + f.h; ++y)
                std::memset(&canvas[(size_t(y) * canvasW + f.x) * 4], 0, size_t(f.w) * 4);
        else if (f.dispose == 2)
            canvas.swap(saved);
    }
    return finishMoving(c, moving, form, why);
}
