// SPDX-License-Identifier: MIT
// For the window and web page tests: how truly a screenshot (binary PPM)
// shows the one-pixel checkerboard (coverage.h). Prints where the picture
// is and the figures, in linear light and in 8-bit values; status 0 when
// each picture pixel's light is within LIMIT screen pixels of its share, its
// middle is exact and no two blended pixels lie side by side.
// Usage: checkerboard SCREENSHOT.ppm LIMIT
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "coverage.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: checkerboard SCREENSHOT.ppm LIMIT\n");
        return 2;
    }
    FILE* f = std::fopen(argv[1], "rb");
    int width = 0, height = 0, maxValue = 0;
    std::vector<uint8_t> rgb;
    bool ok =
        f && std::fscanf(f, "P6 %d %d %d", &width, &height, &maxValue) == 3 && maxValue == 255 && std::fgetc(f) != EOF;
    if (ok) {
        rgb.resize(size_t(width) * size_t(height) * 3);
        ok = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
    }
    if (f) std::fclose(f);
    Coverage light, values;
    if (!ok || !measureCheckerboard(rgb.data(), width, height, true, &light)) {
        std::fprintf(stderr, "checkerboard: no picture in %s\n", argv[1]);
        return 2;
    }
    measureCheckerboard(rgb.data(), width, height, false, &values);
    double limit = std::atof(argv[2]);
    std::printf(
        "picture %dx%d at %d,%d: light off its share by up to %.2f px in columns, %.2f in rows "
        "(8-bit values: %.2f, %.2f); %d middles off; blends up to %d side by side\n",
        light.w, light.h, light.x, light.y, light.columnError, light.rowError, values.columnError, values.rowError,
        light.centresOff, light.longestBlend);
    bool good =
        light.columnError <= limit && light.rowError <= limit && light.centresOff == 0 && light.longestBlend <= 1;
    return good ? 0 : 1;
}
