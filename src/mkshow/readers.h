// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One reader a format, each through the library made for it (BMP and IFF
// are read here). A reader is handed the open file at the picture's start,
// tells the conversion the picture's shape, and gives it the rows.
#include <cstdio>
#include <string>
#include <vector>

#include "convert.h"

bool readJpeg(FILE* file, Conversion& c, std::string& why);
bool readPng(FILE* file, Conversion& c, std::string& why);
bool readGif(FILE* file, Conversion& c, std::string& why);
// A GIF frame's pixels are decoded whether or not they lie on its screen:
// why a frame of w x h (all its rows decoded, or only those down to the
// screen's foot from `top`) costs more than its screen is worth; empty when
// it does not.
std::string gifFrameRefusal(int w, int h, int top, bool allRows, int screenW, int screenH);
bool readBmp(FILE* file, Conversion& c, std::string& why);
// An animated WebP of more than one frame comes back whole, as a FORM ANIM,
// in `moving` (and no row is given).
bool readWebp(FILE* file, Conversion& c, std::vector<uint8_t>& moving, std::string& why);
bool readHeif(FILE* file, Conversion& c, std::string& why);
bool readTiff(FILE* file, Conversion& c, std::string& why);
// The FORM at `offset`: a picture the viewer shows as it is comes back whole
// in `asItIs` (and no row is given); any other is decoded in its true colours.
bool readIff(FILE* file, long long offset, Conversion& c, std::vector<uint8_t>& asItIs, std::string& why);
