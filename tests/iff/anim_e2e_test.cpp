// SPDX-License-Identifier: MIT
// iffshot --cmap --frame N against FFmpeg's decoding of the same file,
// frame for frame, inside the 320 x 200 window: small animations of each
// kind written here, and the real Amiga animations where they are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>

#include "animfixtures.h"
#include "pictures.h"

namespace {

namespace fs = std::filesystem;

bool haveFfmpeg() { return system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// Every frame FFmpeg outputs, as PPMs.
std::vector<Ppm> ffmpegFrames(const Work& work, const fs::path& file) {
    fs::path out = work.dir / "ff";
    fs::remove_all(out);
    fs::create_directories(out);
    std::string cmd = "ffmpeg -v quiet -i " + quoted(file) + " -vsync 0 -pix_fmt rgb24 " + quoted(out / "%04d.ppm");
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    std::vector<Ppm> frames;
    for (int i = 1; fs::exists(out / (std::to_string(10000 + i).substr(1) + ".ppm")); ++i)
        frames.push_back(readPpm(out / (std::to_string(10000 + i).substr(1) + ".ppm")));
    return frames;
}

Ppm iffshotFrame(const Work& work, const fs::path& file, uint32_t frame, std::string* messages = nullptr) {
    fs::path out = work.dir / "ours.ppm", err = work.dir / "err.txt";
    std::string cmd = std::string(IFFSHOT) + " --cmap --frame " + std::to_string(frame) + " " + quoted(file) + " " +
                      quoted(out) + " 2>" + quoted(err);
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    if (messages) {
        Bytes e = readFile(err);
        messages->assign(e.begin(), e.end());
    }
    return readPpm(out);
}

// The pixels of the window both cover that differ.
int differing(const Ppm& ours, const Ppm& theirs) {
    if (ours.w != 320 || ours.h != 200 || theirs.w == 0) return -1;
    int n = 0;
    for (int y = 0; y < std::min(theirs.h, 200); ++y)
        for (int x = 0; x < std::min(theirs.w, 320); ++x)
            n += memcmp(&ours.rgb[(size_t(y) * 320 + x) * 3], &theirs.rgb[(size_t(y) * theirs.w + x) * 3], 3) != 0;
    return n;
}

// Our frame `ours[i]` against FFmpeg's frame i, for each i.
void expectFrames(const Work& work, const fs::path& file, const std::vector<Ppm>& theirs,
                  const std::vector<uint32_t>& ours) {
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(differing(iffshotFrame(work, file, ours[i]), theirs[i]), 0) << "frame " << ours[i];
}

std::vector<uint32_t> upTo(uint32_t n) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(i);
    return v;
}

struct Case {
    const char* name;
    AnimCase anim;
};

// FFmpeg outputs every FORM of an ANIM, the two trailing ones that lead back
// to the first two as well.
TEST(AnimAgainstFfmpeg, EachOperationFrameForFrame) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    Work work("anim-e2e");
    AnimCase big;
    big.h = 256;
    big.nPlanes = 3;
    AnimCase narrow;
    narrow.w = 200;
    narrow.h = 150;
    narrow.nPlanes = 4;
    AnimCase eight;
    eight.nPlanes = 8;
    AnimCase cmap;
    cmap.cmapAt = 3;
    AnimCase twoBack;
    twoBack.interleave = 2;
    const Case cases[] = {
        {"op5", {}},
        {"op5-320x256", big},
        {"op5-200x150", narrow},
        {"op5-8planes", eight},
        {"op5-interleave2", twoBack},
        {"op5-cmap", cmap},
        {"op7-short", {.operation = 7}},
        {"op7-long", {.operation = 7, .longs = true}},
        {"op8-short", {.operation = 8}},
        {"op8-long", {.operation = 8, .longs = true}},
        {"op0", {.operation = 0, .loopFrames = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = work.write(std::string(c.name) + ".anim", makeAnimCase(c.anim));
        std::vector<Ppm> theirs = ffmpegFrames(work, file);
        expectFrames(work, file, theirs, upTo(uint32_t(c.anim.frames + (c.anim.loopFrames ? 2 : 0))));
    }
}

// FFmpeg lays changes onto the frame two back whatever the ANHD says: one
// written for one frame back plays as FFmpeg plays the same frames
// written for two back.
TEST(AnimAgainstFfmpeg, OneBufferPlaysAsTwoBuffersOfTheSameFrames) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    Work work("anim-e2e");
    for (int op : {5, 7, 8}) {
        SCOPED_TRACE(op);
        AnimCase one{.operation = op, .interleave = 1}, two{.operation = op};
        fs::path oneFile = work.write("one.anim", makeAnimCase(one));
        fs::path twoFile = work.write("two.anim", makeAnimCase(two));
        expectFrames(work, oneFile, ffmpegFrames(work, twoFile), upTo(uint32_t(one.frames + 2)));
    }
}

// A frame that cannot be played ends the animation before it, and says so;
// the frames before it are FFmpeg's.
TEST(AnimAgainstFfmpeg, FramesBeforeADamagedOrUnknownOneStillPlay) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    Work work("anim-e2e");
    struct Stop {
        AnimCase anim;
        const char* said;
    } stops[] = {
        {{.damageAt = 3}, "a damaged frame 3; it plays the 3 frames before it"},
        {{.unknownAt = 4}, "delta operation 4 in frame 4; it plays the 4 frames before it"},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.said);
        fs::path file = work.write("stop.anim", makeAnimCase(s.anim));
        std::vector<Ppm> theirs = ffmpegFrames(work, file);
        uint32_t before = uint32_t(std::max(s.anim.damageAt, s.anim.unknownAt));
        ASSERT_GE(theirs.size(), before);
        theirs.resize(before);
        expectFrames(work, file, theirs, upTo(before));
        std::string said;
        iffshotFrame(work, file, before, &said);
        EXPECT_NE(said.find(s.said), std::string::npos) << said;
        // The sequence starts over after the last frame that plays.
        EXPECT_EQ(differing(iffshotFrame(work, file, before), theirs[0]), 0);
    }
}

// FFmpeg gives a frame for every record but an empty one (a frame like the
// one before), the last record that leads back to the first frame too;
// iffshot counts every record.
TEST(AnimAgainstFfmpeg, LargePageFramesForRecords) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    Work work("anim-e2e");
    std::vector<Bytes> frames = movingFrames(7, 320, 200, 8);
    frames[3] = frames[2];  // an empty record
    // Long runs, skips and dumps.
    std::fill(frames[5].begin() + 1000, frames[5].begin() + 30000, uint8_t(77));
    for (size_t i = 40000; i < 41000; ++i) frames[6][i] = uint8_t(i * 13);
    Bytes palette = oddPalette(256);
    for (uint32_t perPage : {1000u, 3u}) {
        SCOPED_TRACE(perPage);
        Bytes lpf = makeLargePage(frames, 320, 200, palette, 15, true, perPage);
        fs::path file = work.write("lp.anm", lpf);
        std::vector<Ppm> theirs = ffmpegFrames(work, file);
        expectFrames(work, file, theirs, {0, 1, 2, 4, 5, 6, 7});
        // Frame 7, the last record, is the first frame again; then the second.
        EXPECT_EQ(differing(iffshotFrame(work, file, 7), theirs[0]), 0);
        EXPECT_EQ(differing(iffshotFrame(work, file, 8), theirs[1]), 0);
        // As a show carries it: inside a FORM of type "LPF ".
        fs::path wrapped = work.write("lp.form", wrappedLargePage(lpf));
        expectFrames(work, wrapped, theirs, {0, 1, 2, 4, 5, 6, 7});
    }
}

TEST(AnimAgainstFfmpeg, RealAnimationsFrameForFrame) {
    fs::path dir = picturesDir() / "anim";
    if (!fs::exists(dir)) GTEST_SKIP() << "no animations at " << dir << " (they live beside the project's clone)";
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    Work work("anim-e2e");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".anim") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<Ppm> theirs = ffmpegFrames(work, entry.path());
        ASSERT_GE(theirs.size(), 4u);
        expectFrames(work, entry.path(), theirs, upTo(uint32_t(theirs.size())));
        // They end with two frames back to the first two: the loop goes on with the third.
        EXPECT_EQ(differing(iffshotFrame(work, entry.path(), uint32_t(theirs.size())), theirs[2]), 0);
        ++files;
    }
    EXPECT_EQ(files, 3);
}

}  // namespace
