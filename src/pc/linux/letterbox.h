// SPDX-License-Identifier: MIT
#pragma once
// Where the 320 x 200 picture goes in a window: the largest 4:3 rectangle,
// centred, black bars around it, as a VGA monitor stretched mode 0x13.
#include <cstdint>

struct ScreenRect {
    int x, y, w, h;
};

inline ScreenRect letterbox(int windowW, int windowH) {
    if (windowW <= 0 || windowH <= 0) return {0, 0, 0, 0};
    ScreenRect r;
    if (int64_t(windowW) * 3 > int64_t(windowH) * 4) {
        r.h = windowH;
        r.w = int((int64_t(windowH) * 4 + 1) / 3);
    } else {
        r.w = windowW;
        r.h = int((int64_t(windowW) * 3 + 2) / 4);
    }
    if (r.w > windowW) r.w = windowW;
    if (r.h > windowH) r.h = windowH;
    r.x = (windowW - r.w) / 2;
    r.y = (windowH - r.h) / 2;
    return r;
}
