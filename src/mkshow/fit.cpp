// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit.h"

#include <algorithm>
#include <cmath>

#include "picture.h"

// Compares the picture's shape as seen with the screen's and changes one axis only, centred: the
// source's with `fill`, else the screen's.
Placement fitToScreen(int width, int height, bool fill, double pixelShape) {
    Placement p{0, 0, double(width), double(height), 0, 0, screenWidth, screenHeight};
    double screenShape = screenWidth / (screenHeight * pixelAspect);  // 4:3
    double shape = double(width) * pixelShape / height;
    if (fill) {
        if (shape > screenShape) {
            // 1920 x 1080 keeps 1080 * 4/3 = 1440 columns, from column 240.
            p.srcW = height * screenShape / pixelShape;
            p.srcX = (width - p.srcW) / 2;
        } else {
            p.srcH = width * pixelShape / screenShape;
            p.srcY = (height - p.srcH) / 2;
        }
    } else if (shape > screenShape) {
        // 1920 x 1080 gives 320 / 1.778 / 1.2 = 150 rows, from row 25. The clamp leaves a very
        // long strip one row.
        p.dstH = std::clamp(int(std::lround(screenWidth / shape / pixelAspect)), 1, screenHeight);
        p.dstY = (screenHeight - p.dstH) / 2;
    } else {
        p.dstW = std::clamp(int(std::lround(screenHeight * pixelAspect * shape)), 1, screenWidth);
        p.dstX = (screenWidth - p.dstW) / 2;
    }
    return p;
}
