// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a picture goes on the screen. A VGA monitor shows the 320 x 200
// mode 4:3, so each pixel is 1.2 times as tall as wide: a picture of square
// pixels covers 320 x (200 * 1.2) of its own units. `srcX`..`srcH` is the
// part of the source that is shown (all of it, or a centred crop with
// `fill`), in source pixels; `dstX`..`dstH` the screen pixels it covers,
// the rest being black bars.

struct Placement {
    double srcX, srcY, srcW, srcH;
    int dstX, dstY, dstW, dstH;
};

constexpr double pixelAspect = 1.2;  // height / width of one screen pixel

// `pixelShape` is the width / height of one source pixel (1 for photos; an
// IFF picture's xAspect / yAspect).
Placement fitToScreen(int width, int height, bool fill, double pixelShape = 1);
