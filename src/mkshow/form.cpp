// SPDX-License-Identifier: GPL-3.0-or-later
#include "form.h"

#include <cstring>

#include "iffwrite.h"

namespace {

// Readers skip an ANNO; mkshow finds it to know a .lbm it may replace.
const char mark[] = "Made by mkshow";

}  // namespace

std::vector<uint8_t> pbmForm(const ScreenPicture& picture) {
    IffPicture pic;
    pic.pixels = picture.pixels;
    pic.palette = picture.palette;
    pic.paletteBytes = sizeof picture.palette;
    return formWith(pic, fourCC("PBM "), {{fourCC("ANNO"), Bytes(mark, mark + sizeof mark - 1)}});
}

bool madeByMkshow(const uint8_t* head, size_t size) {
    // An animation carries the mark in its first frame.
    if (size >= 24 && std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "ANIM", 4) == 0 &&
        std::memcmp(head + 12, "FORM", 4) == 0 && std::memcmp(head + 20, "ILBM", 4) == 0) {
        head += 12;
        size -= 12;
    } else if (size < 12 || std::memcmp(head, "FORM", 4) != 0 || std::memcmp(head + 8, "PBM ", 4) != 0) {
        return false;
    }
    for (size_t at = 12; at + 8 <= size;) {
        uint32_t ck = be32(head + at), n = be32(head + at + 4);
        if (ck == fourCC("BODY")) return false;
        if (ck == fourCC("ANNO") && n == sizeof mark - 1 && at + 8 + n <= size &&
            std::memcmp(head + at + 8, mark, n) == 0)
            return true;
        at += 8 + (size_t(n) + 1) / 2 * 2;
    }
    return false;
}
