// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert.h"

#include "fit.h"
#include "load.h"
#include "quantise.h"
#include "resample.h"

// Stops at the first failing step, which fills why. The resampled pixels cover only the
// placement's rectangle, so quantise gets the placement too and can set them on the screen.
bool convertPicture(const char* path, const ConvertOptions& options, ScreenPicture& picture, std::string& why) {
    RgbaImage image;
    if (!loadImage(path, image, why)) return false;
    Placement placement = fitToScreen(image.width, image.height, options.fill);
    std::vector<uint8_t> screen = resampleToScreen(image, placement);
    return quantise(screen, placement, options.colours, picture, why);
}
