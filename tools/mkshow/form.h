// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A screen picture as the viewer's usual pictures are stored: FORM "PBM "
// with BMHD, CMAP and a ByteRun1 BODY, 320 x 200, aspect 5:6.
#include <cstdint>
#include <vector>

#include "picture.h"

std::vector<uint8_t> pbmForm(const ScreenPicture& picture);
