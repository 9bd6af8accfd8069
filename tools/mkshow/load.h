// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "picture.h"

// Reads a PNG, JPEG, GIF (its first frame) or BMP file. A JPEG's EXIF
// orientation is applied, so a photo stands the way the camera held it.
// On failure returns false with `why` for "Cannot read PATH: why".
bool loadImage(const char* path, RgbaImage& image, std::string& why);
