// SPDX-License-Identifier: GPL-3.0-or-later
// BMP, read here (it needs no library): the Windows and OS/2 headers, 1, 4
// and 8 bits through a palette (plain or run-length), 16, 24 and 32 bits
// plain or with bit fields, rows bottom up or top down, one row at a time.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "readers.h"

namespace {

uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// One channel of a bit-field pixel scaled to 8 bits; a missing mask gives `absent`.
uint8_t field(uint32_t pixel, uint32_t mask, uint8_t absent) {
    if (!mask) return absent;
    int shift = std::countr_zero(mask);
    // The mask's bits from its lowest up; a mask with gaps is taken as if it
    // had none. In 64 bits: a mask may be all 32 of them.
    uint64_t top = (uint64_t(1) << std::min(32, 32 - std::countl_zero(mask) - shift)) - 1;
    uint64_t v = (pixel & mask) >> shift;
    return uint8_t((v * 255 + top / 2) / top);
}

// Run-length rows (8 or 4 bits), bottom up; pixels the runs skip are black.
// Only rows a run puts pixels in are given: the others are black already,
// however many the runs skip.
bool readRunLength(FILE* file, Conversion& c, int width, int height, unsigned bits, const std::vector<uint8_t>& palette,
                   std::string& why) {
    std::vector<uint8_t> rgba(size_t(width) * 4, 0);
    int row = 0, x = 0;
    bool painted = false;
    auto put = [&](unsigned index) {
        if (x < width) {
            const uint8_t* e = &palette[(index & 255) * 4];
            uint8_t* p = &rgba[size_t(x) * 4];
            p[0] = e[2], p[1] = e[1], p[2] = e[0], p[3] = 255;
            painted = true;
        }
        ++x;
    };
    auto endRow = [&] {
        if (painted && row < height) {
            addRow(c, height - 1 - row, rgba.data(), 4);
            std::fill(rgba.begin(), rgba.end(), 0);
        }
        painted = false;
        ++row, x = 0;
    };
    for (;;) {
        int n = getc(file), v = getc(file);
        if (n == EOF || v == EOF) {
            why = "damaged BMP (its runs end early)";
            return false;
        }
        if (n > 0) {
            // A run past the row's end paints nothing more.
            int paint = std::min(n, std::max(0, width - x));
            for (int i = 0; i < paint; ++i) put(bits == 8 ? unsigned(v) : i % 2 ? unsigned(v) & 15 : unsigned(v) >> 4);
            x += n - paint;
        } else if (v == 0) {
            endRow();
        } else if (v == 1) {
            endRow();
            return true;
        } else if (v == 2) {
            int dx = getc(file), dy = getc(file);
            if (dx == EOF || dy == EOF) {
                why = "damaged BMP (its runs end early)";
                return false;
            }
            for (int i = 0; i < dy && row < height; ++i) {
                int keep = x;
                endRow();
                x = keep;
            }
            x += dx;
        } else {
            // Up to 255 pixels, and the pad to a whole word.
            size_t bytes = bits == 8 ? size_t(v) : size_t(v + 1) / 2;
            uint8_t literal[256];
            if (std::fread(literal, 1, bytes + (bytes & 1), file) != bytes + (bytes & 1)) {
                why = "damaged BMP (its runs end early)";
                return false;
            }
            for (int i = 0; i < v; ++i) put(bits == 8 ? literal[i] : i % 2 ? literal[i / 2] & 15 : literal[i / 2] >> 4);
        }
        if (row >= height) return true;
    }
}

}  // namespace

bool readBmp(FILE* file, Conversion& c, std::string& why) {
    uint8_t head[14 + 124] = {};
    if (std::fread(head, 1, 18, file) != 18) {
        why = "damaged BMP (it ends in its header)";
        return false;
    }
    uint32_t dataAt = le32(head + 10), headerSize = le32(head + 14);
    if (headerSize < 12) {
        why = "damaged BMP (its header is " + std::to_string(headerSize) + " bytes)";
        return false;
    }
    size_t rest = std::min<size_t>(headerSize, 124) - 4;
    if (std::fread(head + 18, 1, rest, file) != rest) {
        why = "damaged BMP (it ends in its header)";
        return false;
    }
    const uint8_t* h = head + 14;
    long long width, height;
    unsigned bits, compression = 0, paletteSize = 0;
    size_t paletteEntry = 4;
    if (headerSize == 12) {
        width = le16(h + 4), height = int16_t(le16(h + 6)), bits = le16(h + 10), paletteEntry = 3;
    } else {
        width = int32_t(le32(h + 4)), height = int32_t(le32(h + 8)), bits = le16(h + 14), compression = le32(h + 16);
        paletteSize = le32(h + 32);
    }
    bool topDown = height < 0;
    if (topDown) height = -height;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (compression == 3 || compression == 6) {
        // In the header from version 3 on; after a 40-byte header they follow it.
        if (headerSize == 40) {
            uint8_t extra[12];
            if (std::fread(extra, 1, 12, file) != 12) {
                why = "damaged BMP (it ends in its header)";
                return false;
            }
            for (int i = 0; i < 3; ++i) masks[i] = le32(extra + 4 * i);
        } else {
            for (int i = 0; i < 4; ++i) masks[i] = le32(h + 40 + 4 * i);
        }
    } else if (!(compression == 0 || (compression == 1 && bits == 8) || (compression == 2 && bits == 4))) {
        why = "a BMP holding a JPEG or PNG, or of a compression mkshow does not read";
        return false;
    } else if (bits == 32 && headerSize >= 56) {
        masks[3] = le32(h + 52);  // a version 4 or 5 header may say where alpha is
    }
    if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        why = "damaged BMP (it says it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        why = "damaged BMP (" + std::to_string(bits) + " bits a pixel)";
        return false;
    }
    std::vector<uint8_t> palette(256 * 4, 0);
    if (bits <= 8) {
        unsigned entries = paletteSize && paletteSize <= (1u << bits) ? paletteSize : 1u << bits;
        std::vector<uint8_t> stored(entries * paletteEntry);
        if (std::fread(stored.data(), 1, stored.size(), file) != stored.size()) {
            why = "damaged BMP (it ends in its palette)";
            return false;
        }
        for (unsigned i = 0; i < entries; ++i) std::memcpy(&palette[i * 4], &stored[i * paletteEntry], 3);
    }
    double scale;
    if (!planPicture(c, SourceShape{int(width), int(height), 1, 1}, scale, why)) return false;
    size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    // Plain rows are all stored: a file that holds not one of them claims
    // what it is not (one cut short after some rows is damaged, and says so).
    bool runLength = compression == 1 || compression == 2;
    if (!runLength && (c.fileBytes < (long long)dataAt || size_t(c.fileBytes - dataAt) < stride)) {
        why = claimOf(c);
        return false;
    }
    if (!startRows(c, int(width), int(height), stride + size_t(width) * 4, why)) return false;
    if (std::fseek(file, long(dataAt), SEEK_SET) != 0) {
        why = "damaged BMP (its pixels lie past its end)";
        return false;
    }
    if (runLength)
        return readRunLength(file, c, int(width), int(height), bits, palette, why);
    std::vector<uint8_t> stored(stride), rgba(size_t(width) * 4);
    for (long long r = 0; r < height; ++r) {
        // Many files say they have alpha and leave it 0: a row with no alpha
        // at all is taken as opaque.
        bool alphaUsed = false;
        if (std::fread(stored.data(), 1, stride, file) != stride) {
            why = "damaged BMP (it ends " + std::to_string(height - r) + " rows early)";
            return false;
        }
        for (long long x = 0; x < width; ++x) {
            uint8_t* p = &rgba[size_t(x) * 4];
            if (bits <= 8) {
                size_t bit = size_t(x) * bits;
                unsigned index = (stored[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                const uint8_t* e = &palette[index * 4];
                p[0] = e[2], p[1] = e[1], p[2] = e[0], p[3] = 255;
            } else if (bits == 24) {
                const uint8_t* e = &stored[size_t(x) * 3];
                p[0] = e[2], p[1] = e[1], p[2] = e[0], p[3] = 255;
            } else {
                uint32_t v = bits == 16 ? le16(&stored[size_t(x) * 2]) : le32(&stored[size_t(x) * 4]);
                p[0] = field(v, masks[0], 0), p[1] = field(v, masks[1], 0), p[2] = field(v, masks[2], 0);
                p[3] = field(v, masks[3], 255);
                alphaUsed |= p[3] != 0;
            }
        }
        if (masks[3] && !alphaUsed)
            for (long long x = 0; x < width; ++x) rgba[size_t(x) * 4 + 3] = 255;
        addRow(c, int(topDown ? r : height - 1 - r), rgba.data(), 4);
    }
    return true;
}
