// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The orientation tag of an EXIF block (the TIFF structure after "Exif\0\0"
// in a JPEG's APP1 segment): 1 (as stored) when there is none or it cannot
// be read.
#include <cstddef>
#include <cstdint>
#include <string>

int exifOrientation(const uint8_t* tiff, size_t size);

// The date the photo was taken (DateTimeOriginal, else DateTime) as
// "2025-07-14"; empty when there is none.
std::string exifDateTaken(const uint8_t* tiff, size_t size);

// The same from a JPEG's or a TIFF file's own EXIF; empty when it has none.
std::string photoDateTaken(const char* path);
