// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The orientation tag of an EXIF block (the TIFF structure after "Exif\0\0"
// in a JPEG's APP1 segment): 1 (as stored) when there is none or it cannot
// be read.
#include <cstddef>
#include <cstdint>

int exifOrientation(const uint8_t* tiff, size_t size);
