// SPDX-License-Identifier: GPL-3.0-or-later
#include "exif.h"

namespace {

unsigned get16(const uint8_t* p, bool bigEndian) { return bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]; }
uint32_t get32(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint32_t(get16(p, true)) << 16 | get16(p + 2, true)
                     : uint32_t(get16(p + 2, false)) << 16 | get16(p, false);
}

}  // namespace

int exifOrientation(const uint8_t* tiff, size_t size) {
    if (size < 8) return 1;
    bool be = tiff[0] == 'M';
    if ((tiff[0] != 'M' && tiff[0] != 'I') || tiff[1] != tiff[0] || get16(tiff + 2, be) != 42) return 1;
    uint32_t ifd = get32(tiff + 4, be);
    if (ifd > size || size - ifd < 2) return 1;
    unsigned entries = get16(tiff + ifd, be);
    for (unsigned i = 0; i < entries; ++i) {
        size_t e = ifd + 2 + size_t(i) * 12;
        if (e + 12 > size) return 1;
        if (get16(tiff + e, be) == 0x0112 && get16(tiff + e + 2, be) == 3) {
            unsigned value = get16(tiff + e + 8, be);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}
