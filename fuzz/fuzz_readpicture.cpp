// SPDX-License-Identifier: MIT
// Reads every FORM of the input the way the show does, into buffers of
// exactly the picture's and the palette's size so any stray write shows.
#include <memory>

#include "iff.h"
#include "memstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemStreamCookie cookie{data, size, 0};
    FILE* stream = openMemStream(cookie);
    if (!stream) return 0;
    std::unique_ptr<uint8_t[]> picture(new uint8_t[pictureSize]);
    std::unique_ptr<uint8_t[]> palette(new uint8_t[paletteCapacity]());
    // Each call moves at least 12 bytes on, so this ends; the bound only
    // guards against a reader that stops moving.
    for (size_t forms = 0; forms <= size / 12 + 1; ++forms) {
        memset(picture.get(), 0, pictureSize);
        long before = ftell(stream);
        if (readPicture(stream, picture.get(), widthLimit, heightLimit, palette.get(), paletteCapacity) != 0) break;
        if (ftell(stream) < before + 8) __builtin_trap();
    }
    fclose(stream);
    return 0;
}
