// SPDX-License-Identifier: MIT
// The show plays the frames iffshot --frame N writes (which are FFmpeg's:
// tests/iff/anim_e2e_test.cpp), each at its moment: the fake PC's screen
// just after each frame's moment, in the colours the cycling ranges have
// turned to then, is iffshot's frame at that moment of the hold. Small
// animations of each operation and of the Large Page kind, and the real
// Amiga animations where they are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "animfixtures.h"
#include "fakepc.h"
#include "pbmform.h"
#include "pictures.h"
#include "screenat.h"
#include "show.h"
#include "freshshow.h"

namespace {

namespace fs = std::filesystem;

const int64_t msNs = 1'000'000;
const int64_t holdStartNs = 34 * delayNs(60);
const int64_t holdNs = 50 * delayNs(100);

Ppm iffshotAt(const Work& work, const fs::path& file, uint32_t frame, int64_t heldNs) {
    fs::path out = work.dir / "iffshot.ppm";
    char at[32];
    snprintf(at, sizeof at, "%.9f", double(heldNs) / 1e9);
    std::string cmd = std::string(IFFSHOT) + " --frame " + std::to_string(frame) + " --at " + at + " " +
                      quoted(file) + " " + quoted(out) + " 2>/dev/null";
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    return readPpm(out);
}

bool same(const ScreenAt& s, const Ppm& p) {
    if (p.w != 320 || p.h != 200) return false;
    for (size_t i = 0; i < size_t(frameBufferSize); ++i)
        for (int c = 0; c < 3; ++c)
            if (s.rgb(i, c) != p.rgb[i * 3 + size_t(c)]) return false;
    return true;
}

// Plays the file in file mode and compares the screen at the moment of
// each of its first `positions` frames (frame p of the sequence due
// dueNs(p) into the hold) with iffshot's.
void expectShowPlaysIffshotsFrames(const Work& work, const fs::path& file, uint32_t positions,
                                   const std::function<int64_t(uint32_t)>& dueNs) {
    freshShow();
    fakePc.recordFrames = true;
    std::string path = file.string();
    char* paths[] = {path.data()};
    ASSERT_EQ(runFileShow(1, paths), 0);
    ASSERT_LT(dueNs(positions - 1) + msNs, holdNs) << "a test of more frames than a hold plays";
    for (uint32_t p = 0; p < positions; ++p) {
        // Just after the frame's moment: the delay looks every millisecond.
        int64_t held = dueNs(p) + msNs;
        ScreenAt s = screenAt(holdStartNs + held);
        // A range that steps within that millisecond may have done so or not.
        bool ok = same(s, iffshotAt(work, file, p, held)) || same(s, iffshotAt(work, file, p, held - msNs));
        EXPECT_TRUE(ok) << file.filename() << ": frame " << p << ", " << held << " ns into the hold";
    }
    // Every block write is a frame's rows at its moment.
    for (const FrameWrite& w : fakePc.frameWrites) {
        if (w.atNs == fakePc.frameMoves[0]) continue;
        int64_t held = w.atNs - holdStartNs;
        bool atAMoment = false;
        for (uint32_t p = 1; dueNs(p) <= held && !atAMoment; ++p) atAMoment = held < dueNs(p) + msNs;
        EXPECT_TRUE(atAMoment) << file.filename() << ": a write " << held << " ns into the hold";
    }
}

// The test's FORM ANIMs: FORM t (from 1) comes 2 + t % 3 ticks after the one
// before; going back to the first takes the second's time; with the two
// frames back to the first two, the sequence goes on with the third.
std::function<int64_t(uint32_t)> animDue(uint32_t forms, uint32_t loopTo) {
    return [=](uint32_t p) {
        int64_t ns = 0;
        uint32_t form = 0;
        for (uint32_t i = 0; i < p; ++i) {
            form = form + 1 < forms ? form + 1 : loopTo;
            ns += int64_t(2 + (form == 0 ? 1 : form) % 3) * 1'000'000'000 / 60;
        }
        return ns;
    };
}

TEST(ShowPlaysIffshotsFrames, EachOperation) {
    Work work("show-anim-e2e");
    struct Case {
        const char* name;
        AnimCase anim;
    } cases[] = {
        {"op5", {}},
        {"op5-320x256", {.h = 256, .nPlanes = 3}},
        {"op5-200x150", {.w = 200, .h = 150, .nPlanes = 4}},
        {"op5-8planes", {.nPlanes = 8}},
        {"op5-one-back", {.interleave = 1}},
        {"op5-cmap-cycling", {.cmapAt = 3, .firstChunks = {{fourCC("CRNG"), crngData(5461, 1, 2, 7)}}}},
        {"op7-short", {.operation = 7}},
        {"op7-long", {.operation = 7, .longs = true}},
        {"op8-short", {.operation = 8}},
        {"op8-long", {.operation = 8, .longs = true}},
        {"op0", {.operation = 0, .loopFrames = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = work.write(std::string(c.name) + ".anim", makeAnimCase(c.anim));
        uint32_t forms = uint32_t(c.anim.frames + (c.anim.loopFrames ? 2 : 0));
        expectShowPlaysIffshotsFrames(work, file, forms + 3, animDue(forms, c.anim.loopFrames ? 2 : 0));
    }
}

// Every record a frame, an empty one too, at the file's frames a second;
// the last record leads back to the first frame, and the sequence goes on
// with the second. Bare, and in the FORM a show carries it in.
TEST(ShowPlaysIffshotsFrames, LargePage) {
    Work work("show-anim-e2e");
    std::vector<Bytes> frames = movingFrames(7, 320, 200, 8);
    frames[3] = frames[2];
    std::fill(frames[5].begin() + 1000, frames[5].begin() + 30000, uint8_t(77));
    Bytes lpf = makeLargePage(frames, 320, 200, oddPalette(256), 15, true, 3);
    auto due = [](uint32_t p) { return int64_t(p) * (1'000'000'000 / 15); };
    expectShowPlaysIffshotsFrames(work, work.write("lp.anm", lpf), 11, due);
    expectShowPlaysIffshotsFrames(work, work.write("lp.form", wrappedLargePage(lpf)), 11, due);
}

// Each of their FORMs comes a tick after the one before (their ANHDs say
// so, and FFmpeg's timestamps step by one of its 1/60 s from the second
// frame on); they end with two frames back to the first two.
TEST(ShowPlaysIffshotsFrames, RealAnimations) {
    fs::path dir = picturesDir() / "anim";
    if (!fs::exists(dir)) GTEST_SKIP() << "no animations at " << dir << " (they live beside the project's clone)";
    Work work("show-anim-e2e");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".anim") continue;
        SCOPED_TRACE(entry.path().filename().string());
        Bytes data = readFile(entry.path());
        uint32_t forms = 0;
        for (size_t at = 12; at + 8 <= data.size(); at += 8 + (size_t(be32(&data[at + 4])) + 1) / 2 * 2) ++forms;
        ASSERT_GE(forms, 4u);
        expectShowPlaysIffshotsFrames(work, entry.path(), forms + 3,
                                      [](uint32_t p) { return int64_t(p) * (1'000'000'000 / 60); });
        ++files;
    }
    EXPECT_EQ(files, 3);
}

}  // namespace
