// SPDX-License-Identifier: MIT
#include "settings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "iff.h"
#include "source.h"

// The text of a chunk, cut at its first 0 byte, 0-terminated.
static void copyText(const uint8_t* from, size_t n, char* to) {
    std::memcpy(to, from, n);
    // The destination needs room for n + 1 bytes. All n are copied; a 0 among them ends the text
    // for whoever reads it.
    to[n] = '\0';
}

bool readPictureSettings(const uint8_t* data, size_t size, PictureSettings& settings) {
    settings = PictureSettings{};
    // The fixed head is 11 bytes, the last being the caption's length. Settings were reset first,
    // so a refusal leaves the defaults.
    if (size < 11 || data[0] != settingsVersion) return false;
    size_t n = data[10];
    if (11 + n > size) return false;
    settings.flags = data[1] & (holdGiven | fadeGiven);
    settings.holdMs = be32(data + 2);
    settings.fadeMs = be32(data + 6);
    copyText(data + 11, n, settings.caption);
    // With a 5-byte caption the row number is at offset 16 and the packed rows start at 17.
    if (11 + n < size && data[11 + n] < heightLimit) {
        settings.firstRow = data[11 + n];
        settings.rowsAt = 12 + n;
    }
    return true;
}

bool readShowSettings(const uint8_t* data, size_t size, ShowSettings& settings) {
    settings = ShowSettings{};
    if (size < 3 || data[0] != settingsVersion) return false;
    size_t n = data[2];
    if (3 + n > size) return false;
    settings.flags = data[1] & (shuffleShow | showOnce);
    copyText(data + 3, n, settings.title);
    return true;
}

bool restoreRowsUnderCaption(const uint8_t* data, size_t size, const PictureSettings& settings, uint8_t* picture) {
    // rowsAt counts from the chunk's first byte, so data must start where it did for
    // readPictureSettings.
    if (settings.firstRow >= heightLimit || settings.rowsAt > size) return false;
    auto s = std::make_unique<ByteSource>();  // its buffer is large for a thread's stack
    sourceOfMemory(*s, data + settings.rowsAt, size - settings.rowsAt);
    for (int y = settings.firstRow; y < heightLimit; ++y) {
        uint8_t* row = picture + y * widthLimit;
        unpackByteRun1(*s, widthLimit, row, widthLimit, exactRowEdge);
        // Rows unpacked before the data ran out stay changed in the picture.
        if (s->eof) return false;
    }
    return true;
}

bool secondsToMs(const char* text, double most, uint32_t& ms) {
    char* end;
    double s = std::strtod(text, &end);
    // The negated range test also refuses NaN. "2.5s" fails on *end, and ms is left untouched.
    if (end == text || *end || !(s >= 0 && s <= most)) return false;
    // "2.5" becomes 2500. The limit times 1000 must fit a long, which has 32 bits on some
    // platforms.
    ms = uint32_t(std::lround(s * 1000));
    return true;
}
