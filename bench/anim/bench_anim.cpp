// SPDX-License-Identifier: MIT
// What a frame of an animation costs the show: advanceAnimation laying the
// next frame of the sequence on the 320 x 200 picture (its changes on the
// bitmaps, the rows that differ into the picture, its colours), frame after
// frame round the loop; and the reading of the whole animation before its
// first frame shows. Animations of each operation written here, a Large
// Page file, and the real Amiga animations where they are.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "anim.h"
#include "animfixtures.h"

namespace {

struct Sample {
    std::string name;
    Bytes file;
};

std::vector<Sample> samples;

void benchFrames(benchmark::State& state, const Sample* s) {
    static uint8_t picture[pictureSize], palette[paletteCapacity];
    static Animation a;
    static ByteSource source;
    sourceOfMemory(source, s->file.data(), s->file.size());
    readPicture(source, picture, widthLimit, heightLimit, palette, paletteCapacity, nullptr, &a);
    if (a.frameCount < 2) return state.SkipWithError("it does not move");
    int64_t rows = 0;
    for (auto _ : state) {
        FrameChange c = advanceAnimation(a, picture, widthLimit, heightLimit, palette, paletteCapacity);
        rows += c.endRow - c.firstRow;
        benchmark::DoNotOptimize(picture);
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

void benchRead(benchmark::State& state, const Sample* s) {
    static uint8_t picture[pictureSize], palette[paletteCapacity];
    static Animation a;
    static ByteSource source;
    for (auto _ : state) {
        sourceOfMemory(source, s->file.data(), s->file.size());
        readPicture(source, picture, widthLimit, heightLimit, palette, paletteCapacity, nullptr, &a);
        benchmark::DoNotOptimize(a.frameCount);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    samples.push_back({"op5-8planes", makeAnimCase({.nPlanes = 8, .frames = 8})});
    samples.push_back({"op7-long", makeAnimCase({.operation = 7, .longs = true, .frames = 8})});
    samples.push_back({"op8-short", makeAnimCase({.operation = 8, .frames = 8})});
    samples.push_back({"op0", makeAnimCase({.operation = 0, .frames = 8, .loopFrames = false})});
    samples.push_back({"large-page", makeLargePage(movingFrames(8, 320, 200, 8), 320, 200, oddPalette(256), 15, true)});
    std::filesystem::path dir = std::filesystem::path(VGASHOW_PICTURES) / "anim";
    if (std::filesystem::exists(dir)) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".anim") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            samples.push_back({entry.path().stem().string(), Bytes(std::istreambuf_iterator<char>(in), {})});
        }
    } else {
        fprintf(stderr, "bench_anim: no %s, the real animations skipped\n", dir.c_str());
    }
    for (const Sample& s : samples) {
        benchmark::RegisterBenchmark((s.name + "/frame").c_str(), benchFrames, &s)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((s.name + "/read").c_str(), benchRead, &s)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
