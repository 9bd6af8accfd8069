// SPDX-License-Identifier: MIT
#include "windowicon.h"

static uint32_t argb(unsigned r, unsigned g, unsigned b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// Sky rows from deep blue at the top to orange at the horizon.
static uint32_t sky(int y, int height) {
    unsigned t = unsigned(y * 255 / (height - 1));
    return argb(40 + t * 200 / 255, 20 + t * 120 / 255, 120 - t * 100 / 255);
}

void drawWindowIcon(uint32_t pixels[iconSize * iconSize]) {
    const uint32_t clear = 0, bezel = argb(200, 200, 190), edge = argb(90, 90, 85), hill = argb(20, 60, 30),
                   sun = argb(255, 230, 90);
    for (int i = 0; i < iconSize * iconSize; ++i) pixels[i] = clear;
    // The case, rounded at the corners, and its foot.
    for (int y = 1; y < 26; ++y)
        for (int x = 1; x < 31; ++x) {
            bool corner = (y == 1 || y == 25) && (x == 1 || x == 30);
            if (!corner) pixels[y * iconSize + x] = (y == 1 || y == 25 || x == 1 || x == 30) ? edge : bezel;
        }
    for (int y = 26; y < 31; ++y)
        for (int x = 10; x < 22; ++x) pixels[y * iconSize + x] = (y == 30 || y == 26) ? edge : bezel;
    // The screen, 4:3: sky, sun on the horizon, hills.
    const int left = 4, top = 4, width = 24, height = 18;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int dx = x - 15, dy = y - 11;
            uint32_t c = sky(y, height);
            if (dx * dx + dy * dy <= 16) c = sun;
            if (y >= 11 + (x < 10 ? (x - 5) * (x - 5) / 10 : (x - 19) * (x - 19) / 16)) c = hill;
            pixels[(top + y) * iconSize + left + x] = c;
        }
}
