#pragma once
// Palette and dithering by libimagequant, told that the DAC keeps only the
// upper six bits of each component, so it chooses among the colours the
// screen can show and diffuses the error of exactly those.
#include <cstdint>
#include <string>
#include <vector>

#include "fit.h"
#include "picture.h"

// What the screen shows for a stored 8-bit component.
constexpr uint8_t displayedComponent(uint8_t v) { return uint8_t((v >> 2) << 2 | v >> 6); }

// `rgba` is the placement's dstW x dstH picture; the bars around it are
// black. At most `colours` entries (2 to 256), all in displayed form.
bool quantise(const std::vector<uint8_t>& rgba, const Placement& placement, int colours, ScreenPicture& picture,
              std::string& why);
