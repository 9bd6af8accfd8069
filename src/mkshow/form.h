// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A screen picture as the viewer's usual pictures are stored: FORM "PBM "
// with BMHD, CMAP, an ANNO that marks it as mkshow's own, and a ByteRun1
// BODY, 320 x 200, aspect 5:6.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture.h"

std::vector<uint8_t> pbmForm(const ScreenPicture& picture);

// The first bytes of a file (a few hundred are enough) say that mkshow made it.
bool madeByMkshow(const uint8_t* head, size_t size);
