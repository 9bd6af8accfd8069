// SPDX-License-Identifier: GPL-3.0-or-later
#include "form.h"

#include "iffwrite.h"

std::vector<uint8_t> pbmForm(const ScreenPicture& picture) {
    IffPicture pic;
    pic.pixels = picture.pixels;
    pic.palette = picture.palette;
    // The byte count covers the whole palette, however few colours the picture was limited to.
    pic.paletteBytes = sizeof picture.palette;
    return makePbmForm(pic);
}
