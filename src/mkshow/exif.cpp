// SPDX-License-Identifier: GPL-3.0-or-later
#include "exif.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Walks a TIFF structure held in memory, directory by directory of 12-byte entries, for a
// picture's orientation or date. Offsets and counts come from the file, so they are compared with
// the size before they are followed, and damage ends in a default (1 or an empty string), not in
// an error. photoDateTaken finds the structure among a file's first bytes and passes it on.
unsigned get16(const uint8_t* p, bool bigEndian) { return bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]; }
uint32_t get32(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint32_t(get16(p, true)) << 16 | get16(p + 2, true)
                     : uint32_t(get16(p + 2, false)) << 16 | get16(p, false);
}

}  // namespace

int exifOrientation(const uint8_t* tiff, size_t size) {
    if (size < 8) return 1;
    bool be = tiff[0] == 'M';
    // Two equal letters give the byte order, II low byte first and MM high byte first; the 42 must
    // then read right in that order.
    if ((tiff[0] != 'M' && tiff[0] != 'I') || tiff[1] != tiff[0] || get16(tiff + 2, be) != 42) return 1;
    uint32_t ifd = get32(tiff + 4, be);
    // Compared before subtracting: size - ifd is unsigned and would wrap for an offset past the
    // end.
    if (ifd > size || size - ifd < 2) return 1;
    unsigned entries = get16(tiff + ifd, be);
    for (unsigned i = 0; i < entries; ++i) {
        size_t e = ifd + 2 + size_t(i) * 12;
        if (e + 12 > size) return 1;
        if (get16(tiff + e, be) == 0x0112 && get16(tiff + e + 2, be) == 3) {
            // A value of type 3 takes two bytes, at the front of the entry's four-byte value field
            // in either byte order.
            unsigned value = get16(tiff + e + 8, be);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

namespace {

// The entries of the IFD at `ifd`: tag 0x8769 leads to the EXIF IFD.
std::string dateIn(const uint8_t* tiff, size_t size, bool be, uint32_t ifd, int depth) {
    // The depth ends a chain of directories that leads back to itself.
    if (depth > 2 || ifd > size || size - ifd < 2) return "";
    unsigned entries = get16(tiff + ifd, be);
    std::string date, found;
    for (unsigned i = 0; i < entries; ++i) {
        size_t e = ifd + 2 + size_t(i) * 12;
        // A directory cut short still gives a date read before the cut.
        if (e + 12 > size) break;
        unsigned tag = get16(tiff + e, be), type = get16(tiff + e + 2, be);
        uint32_t count = get32(tiff + e + 4, be), value = get32(tiff + e + 8, be);
        if (tag == 0x8769) {
            if (std::string inner = dateIn(tiff, size, be, value, depth + 1); !inner.empty()) found = inner;
        } else if ((tag == 0x9003 || tag == 0x0132) && type == 2 && count >= 10 && value <= size && size - value >= 10) {
            const char* d = reinterpret_cast<const char*>(tiff + value);
            bool digits = true;
            // Only the digits are checked, not what separates them: 2025:07:14 gives 2025-07-14.
            for (int k : {0, 1, 2, 3, 5, 6, 8, 9}) digits = digits && d[k] >= '0' && d[k] <= '9';
            std::string text = std::string(d, 4) + "-" + std::string(d + 5, 2) + "-" + std::string(d + 8, 2);
            if (digits && text != "0000-00-00") (tag == 0x9003 ? found : date) = text;
        }
    }
    return found.empty() ? date : found;
}

}  // namespace

std::string exifDateTaken(const uint8_t* tiff, size_t size) {
    if (size < 8) return "";
    bool be = tiff[0] == 'M';
    if ((tiff[0] != 'M' && tiff[0] != 'I') || tiff[1] != tiff[0] || get16(tiff + 2, be) != 42) return "";
    return dateIn(tiff, size, be, get32(tiff + 4, be), 0);
}

std::string photoDateTaken(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return "";
    std::vector<uint8_t> head(256 * 1024);
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    if (head.size() >= 4 && (head[0] == 'I' || head[0] == 'M') && head[1] == head[0])
        return exifDateTaken(head.data(), head.size());
    // A JPEG's segments up to its first scan: the APP1 that holds "Exif".
    for (size_t at = 2; head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8 && at + 4 <= head.size();) {
        if (head[at] != 0xFF) break;
        uint8_t marker = head[at + 1];
        // The length counts its own two bytes, so less than 2 is damage, and the next marker is at
        // + 2 + length.
        size_t length = size_t(head[at + 2]) << 8 | head[at + 3];
        if (marker == 0xDA || length < 2) break;
        if (marker == 0xE1 && at + 2 + length <= head.size() && length >= 8 &&
            std::memcmp(&head[at + 4], "Exif\0\0", 6) == 0)
            return exifDateTaken(&head[at + 10], length - 8);
        at += 2 + length;
    }
    return "";
}
