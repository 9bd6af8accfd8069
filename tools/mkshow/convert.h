// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One picture file to one screen picture: load, fit, resample, quantise.
#include <string>

#include "picture.h"

struct ConvertOptions {
    bool fill = false;  // crop to the screen's shape instead of adding bars
    int colours = 256;
};

// On failure `why` completes "Cannot read PATH: why".
bool convertPicture(const char* path, const ConvertOptions& options, ScreenPicture& picture, std::string& why);
