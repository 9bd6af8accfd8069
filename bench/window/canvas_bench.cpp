// SPDX-License-Identifier: MIT
// What drawing the picture into the window costs: a whole frame (a new
// palette: each step of a fade) and the pause indicator's one pixel, sharp
// and nearest, at the window's first size, full HD and 4K full screen.
#include <benchmark/benchmark.h>

#include <vector>

#include "canvas.h"

namespace {

void drawFrame(benchmark::State& state) {
    int w = int(state.range(0)), h = int(state.range(1));
    auto scale = PictureScale(state.range(2));
    bool onePixel = state.range(3);
    std::vector<uint32_t> picture(frameBufferSize);
    unsigned seed = 1;
    for (auto& p : picture) p = 0xFF000000u | ((seed = seed * 1103515245 + 12345) >> 8);
    Canvas c;
    resizeCanvas(c, w, h, 320, 200, scale);
    drawPicture(c, picture.data(), {0, 0, 320, 200});
    PictureRect part = onePixel ? PictureRect{100, 0, 101, 1} : PictureRect{0, 0, 320, 200};
    for (auto _ : state) {
        drawPicture(c, picture.data(), part);
        benchmark::DoNotOptimize(c.pixels.data());
    }
}

}  // namespace

BENCHMARK(drawFrame)
    ->ArgNames({"w", "h", "scale", "onePixel"})
    ->ArgsProduct({{960}, {720}, {0, 2}, {0, 1}})
    ->ArgsProduct({{1920}, {1080}, {0, 2}, {0, 1}})
    ->ArgsProduct({{3840}, {2160}, {0, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
