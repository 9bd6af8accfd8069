// SPDX-License-Identifier: GPL-3.0-or-later
#include "load.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <stb_image.h>

namespace {

// Big pictures are fine; one that would need gigabytes is refused up front
// rather than left to run the machine out of memory on all cores at once.
constexpr long long maxPixels = 200'000'000;

// Appends to bytes, so the caller passes an empty vector. An empty file is a success here;
// loadImage turns it down.
bool readWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& why) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
    bool failed = std::ferror(f);
    // The reason is taken before fclose, which may overwrite errno.
    if (failed) why = std::strerror(errno);
    std::fclose(f);
    return !failed;
}

unsigned get16(const uint8_t* p, bool bigEndian) { return bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]; }
uint32_t get32(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint32_t(get16(p, true)) << 16 | get16(p + 2, true)
                     : uint32_t(get16(p + 2, false)) << 16 | get16(p, false);
}

// The orientation tag of IFD0 in a JPEG's APP1 "Exif" segment; 1 (as
// stored) when there is none or it cannot be read.
int exifOrientation(const std::vector<uint8_t>& file) {
    // Skips the two-byte start marker FF D8, checked on the next line.
    size_t pos = 2;
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return 1;
    // Each segment is FF, a marker byte and a big-endian length that counts its own two bytes but
    // not the marker. A segment at 2 with length 16 is followed by one at 2 + 2 + 16 = 20.
    while (pos + 4 <= file.size() && file[pos] == 0xFF) {
        unsigned marker = file[pos + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // image data: no more metadata
        size_t length = get16(&file[pos + 2], true);
        // A length below 2 would make segSize wrap round, and one past the end of the file would
        // let the reads below leave the buffer.
        if (length < 2 || pos + 2 + length > file.size()) break;
        const uint8_t* seg = &file[pos + 4];
        size_t segSize = length - 2;
        // 14 bytes are the 6 of the signature and the 8 of the TIFF header, so the reads up to
        // tiff + 7 stay inside the segment.
        if (marker == 0xE1 && segSize >= 14 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            const uint8_t* tiff = seg + 6;
            size_t tiffSize = segSize - 6;
            bool be = tiff[0] == 'M';
            if ((tiff[0] != 'M' && tiff[0] != 'I') || tiff[1] != tiff[0] || get16(tiff + 2, be) != 42) return 1;
            uint32_t ifd = get32(tiff + 4, be);
            // Subtracting only once ifd is known to fit keeps a huge offset from wrapping past the
            // check.
            if (ifd > tiffSize || tiffSize - ifd < 2) return 1;
            unsigned entries = get16(tiff + ifd, be);
            for (unsigned i = 0; i < entries; ++i) {
                // Entries of 12 bytes follow the two-byte count: with ifd at 8, entry 0 is at 10
                // and entry 1 at 22.
                size_t e = ifd + 2 + size_t(i) * 12;
                if (e + 12 > tiffSize) return 1;
                if (get16(tiff + e, be) == 0x0112 && get16(tiff + e + 2, be) == 3) {
                    // A 16-bit value sits in the first two bytes of the four-byte value field in
                    // either byte order, so get16 is right for both.
                    unsigned value = get16(tiff + e + 8, be);
                    return value >= 1 && value <= 8 ? int(value) : 1;
                }
            }
            return 1;
        }
        pos += 2 + length;
    }
    return 1;
}

// Turns the stored pixels into the picture as it is meant to be seen.
void applyOrientation(RgbaImage& image, int orientation) {
    if (orientation == 1) return;
    int w = image.width, h = image.height;
    // Orientations 5 to 8 exchange rows and columns, so the output is h wide and w high.
    bool swap = orientation >= 5;
    int ow = swap ? h : w, oh = swap ? w : h;
    std::vector<uint8_t> out(image.pixels.size());
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            // Finds the stored pixel (sx, sy) that belongs at output (x, y). With orientation 6
            // and a 4 x 3 image, the output is 3 x 4 and its top left pixel comes from (0, 2), the
            // stored bottom left.
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x, sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y, sy = x; break;
            case 6: sx = y, sy = h - 1 - x; break;
            case 7: sx = w - 1 - y, sy = h - 1 - x; break;
            case 8: sx = w - 1 - y, sy = x; break;
            }
            std::memcpy(&out[(size_t(y) * ow + x) * 4], &image.pixels[(size_t(sy) * w + sx) * 4], 4);
        }
    image.pixels.swap(out);
    image.width = ow;
    image.height = oh;
}

}  // namespace

bool loadImage(const char* path, RgbaImage& image, std::string& why) {
    std::vector<uint8_t> file;
    if (!readWholeFile(path, file, why)) return false;
    int w, h, channels;
    // Only the header is parsed here, so the size can be refused before any pixels are decoded.
    if (file.empty() || !stbi_info_from_memory(file.data(), int(file.size()), &w, &h, &channels)) {
        why = "not a picture";
        return false;
    }
    if (w < 1 || h < 1) {
        why = "not a picture";
        return false;
    }
    // Multiplied as long long because 50000 x 50000 already overflows an int.
    if ((long long)w * h > maxPixels) {
        why = "too large (" + std::to_string(w) + " x " + std::to_string(h) + ")";
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds; channels still reports the file's own
    // count.
    uint8_t* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &channels, 4);
    if (!pixels) {
        why = std::string("damaged or unsupported picture (") + stbi_failure_reason() + ")";
        return false;
    }
    image.width = w;
    image.height = h;
    image.pixels.assign(pixels, pixels + size_t(w) * h * 4);
    stbi_image_free(pixels);
    // stb_image ignores the EXIF orientation, so it is read from the file's bytes and applied
    // after decoding, when width and height are already set.
    applyOrientation(image, exifOrientation(file));
    return true;
}
