// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A palette by libimagequant, told that the DAC keeps only the upper six
// bits of each component, so it chooses among the colours the screen can
// show; refined here for the least squared error in exactly those colours,
// and the picture mapped to it, dithered where a flat area would band.
#include <cstdint>
#include <string>
#include <vector>

#include "dac.h"
#include "fit.h"
#include "picture.h"

// `rgba` is the placement's dstW x dstH picture; the bars around it are
// black. At most `colours` entries (2 to 256), all in displayed form (dacTo8Bit of their upper six bits).
bool quantise(const std::vector<uint8_t>& rgba, const Placement& placement, int colours, ScreenPicture& picture,
              std::string& why);
