// SPDX-License-Identifier: MIT
// Playing animations through the reader's API: the frames against the
// frames they were written from, from memory and through a pipe alike, the
// rows each step reports, the loop, the timing and what is said.
#include <gtest/gtest.h>

#include "anim.h"
#include "animfixtures.h"
#include "fixture.h"

namespace {

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes stillForm() {
    static Bytes pixels = testPixels(320, 200);
    IffPicture pic;
    pic.pixels = pixels.data();
    return makePbmForm(pic);
}

struct Played {
    ReadStatus status;
    PictureReport report;
    std::vector<Bytes> pictures;  // the window after each step, frame 0 first
    std::vector<FrameChange> changes;
    long end;
};

Played play(const Bytes& data, uint32_t steps, Via via = Via::memory, Animation* kept = nullptr) {
    Stream s(data, via, 97);
    Animation local;
    Animation& a = kept ? *kept : local;
    Played p;
    Bytes picture(pictureSize, 0);
    uint8_t palette[768] = {};
    p.status = readPicture(s.src, picture.data(), widthLimit, heightLimit, palette, 768, &p.report, &a);
    p.end = s.tell();
    p.pictures.push_back(picture);
    for (uint32_t i = 0; i < steps; ++i) {
        p.changes.push_back(advanceAnimation(a, picture.data(), widthLimit, heightLimit, palette, 768));
        p.pictures.push_back(picture);
    }
    return p;
}

// The window of a w x h frame of palette indices, as the screen shows it.
Bytes window(const Bytes& frame, uint16_t w, uint16_t h) {
    Bytes out(pictureSize, 0);
    for (uint32_t y = 0; y < std::min<uint32_t>(h, 200); ++y)
        memcpy(&out[y * 320], &frame[size_t(y) * w], std::min<uint32_t>(w, 320) & ~7u);
    return out;
}

TEST(Animation, PlaysTheFramesItWasWrittenFromAndLoops) {
    for (AnimCase c : {AnimCase{}, AnimCase{.interleave = 1}, AnimCase{.operation = 7, .longs = true},
                       AnimCase{.operation = 8}, AnimCase{.operation = 0}, AnimCase{.h = 256, .nPlanes = 3}}) {
        SCOPED_TRACE(testing::Message() << "operation " << c.operation << " interleave " << int(c.interleave));
        std::vector<Bytes> frames;
        Bytes file = makeAnimCase(c, &frames);
        uint32_t n = uint32_t(frames.size());
        for (Via via : {Via::memory, Via::pipe}) {
            SCOPED_TRACE(viaName(via));
            Animation a;
            Played p = play(file, 2 * n, via, &a);
            ASSERT_EQ(p.status, ReadStatus::formRead);
            EXPECT_EQ(p.end, long(file.size()));
            EXPECT_EQ(a.frameCount, n);
            EXPECT_EQ(p.report.animationFrames, n);
            // The two trailing frames are the first two again: the loop goes on with the third.
            EXPECT_EQ(a.loopFrame, 2u);
            for (uint32_t i = 0; i <= 2 * n; ++i) {
                uint32_t frame = i < n ? i : 2 + (i - n) % (n - 2);
                EXPECT_EQ(p.pictures[i], window(frames[frame], c.w, c.h)) << "step " << i;
            }
            EXPECT_EQ(pictureMessage("x", 0, p.status, p.report), "");
        }
    }
}

// What a step says it wrote is where the picture changed, no more.
TEST(Animation, AStepReportsTheRowsThatChanged) {
    Played p = play(makeAnimCase({}), 12);
    for (size_t i = 0; i < p.changes.size(); ++i) {
        SCOPED_TRACE(i);
        int first = -1, end = -1;
        for (int y = 0; y < 200; ++y)
            if (memcmp(&p.pictures[i][y * 320], &p.pictures[i + 1][y * 320], 320) != 0) {
                if (first < 0) first = y;
                end = y + 1;
            }
        if (first < 0) {
            EXPECT_EQ(p.changes[i].endRow, p.changes[i].firstRow);
        } else {
            EXPECT_EQ(p.changes[i].firstRow, first);
            EXPECT_EQ(p.changes[i].endRow, end);
        }
        EXPECT_FALSE(p.changes[i].palette);
    }
}

TEST(Animation, AFrameWithColoursOfItsOwnBringsThem) {
    AnimCase c{.cmapAt = 3};
    Stream s(makeAnimCase(c));
    Animation a;
    Bytes picture(pictureSize);
    uint8_t palette[768] = {};
    readPicture(s.src, picture.data(), widthLimit, heightLimit, palette, 768, nullptr, &a);
    Bytes first(palette, palette + 96), later = oddPalette(32, 1);
    EXPECT_EQ(first, oddPalette(32));
    for (int frame = 1; frame <= 3; ++frame) {
        FrameChange ch = advanceAnimation(a, picture.data(), widthLimit, heightLimit, palette, 768);
        EXPECT_EQ(ch.palette, frame == 3);
    }
    EXPECT_EQ(Bytes(palette, palette + 96), later);
}

TEST(Animation, TimingFromTheAnhdAndTheLargePageRate) {
    Animation a;
    play(makeAnimCase({}), 0, Via::memory, &a);
    // Frame t's ANHD gives 2 + t % 3 sixtieths of a second since the frame before.
    for (uint32_t t = 0; t + 1 < a.frameCount; ++t)
        EXPECT_EQ(frameHoldNs(a, t), (2 + (t + 1) % 3) * 1'000'000'000ull / 60) << t;
    EXPECT_EQ(frameHoldNs(a, a.frameCount - 1), (2 + 2 % 3) * 1'000'000'000ull / 60) << "on to frame 2";
    Animation lp;
    play(makeLargePage(movingFrames(3, 320, 200, 8), 320, 200, oddPalette(256), 8, false), 0, Via::memory, &lp);
    EXPECT_EQ(frameHoldNs(lp, 1), 125'000'000u);
    EXPECT_EQ(lp.loopFrame, 0u);
}

// Without an Animation the first frame is read as any picture, and the
// rest passed over.
TEST(Animation, ReadForItsFirstFrameOnly) {
    std::vector<Bytes> frames;
    Bytes file = makeAnimCase({}, &frames);
    Bytes lpf = makeLargePage(movingFrames(3, 320, 200, 8), 320, 200, oddPalette(256), 8, true, 2);
    Bytes both = file;
    append(both, wrappedLargePage(lpf));
    for (Via via : {Via::memory, Via::pipe}) {
        Stream s(both, via, 97);
        Bytes picture(pictureSize, 0);
        uint8_t palette[768];
        ASSERT_EQ(readPicture(s.src, picture.data(), widthLimit, heightLimit, palette, 768), ReadStatus::formRead);
        EXPECT_EQ(picture, window(frames[0], 320, 200));
        EXPECT_EQ(s.tell(), long(file.size()));
        ASSERT_EQ(readPicture(s.src, picture.data(), widthLimit, heightLimit, palette, 768), ReadStatus::formRead);
        EXPECT_EQ(picture, movingFrames(1, 320, 200, 8)[0]);
        EXPECT_EQ(s.tell(), long(both.size()));
    }
}

// A still picture read into an Animation leaves nothing to play.
TEST(Animation, AStillPictureHasNoFrames) {
    Animation a;
    play(makeAnimCase({}), 0, Via::memory, &a);
    ASSERT_GT(a.frameCount, 1u);
    Played p = play(stillForm(), 3, Via::memory, &a);
    EXPECT_EQ(a.frameCount, 0u);
    EXPECT_EQ(a.kind, AnimationKind::none);
    EXPECT_EQ(p.pictures[3], p.pictures[0]);
}

// Where it stops, and what is said: the frames before still play.
TEST(Animation, WhatStopsItIsNamed) {
    Bytes cut = makeAnimCase({});
    cut.resize(cut.size() - 700);
    Bytes badInterleave = makeAnimCase({});
    // The fourth FORM's ANHD interleave byte: FORM ANIM, then three frames in.
    {
        Stream s(badInterleave);
        size_t at = 12;
        for (int f = 0; f < 3; ++f) at += 8 + be32(&badInterleave[at + 4]);
        badInterleave[at + 12 + 8 + 18] = 3;
    }
    struct Case {
        const char* name;
        Bytes file;
        uint32_t frames;
        const char* said;
    } cases[] = {
        {"damaged", makeAnimCase({.damageAt = 3}), 3, "x, FORM 0: a damaged frame 3; it plays the 3 frames before it"},
        {"unknown", makeAnimCase({.unknownAt = 2}), 2,
         "x, FORM 0: delta operation 4 in frame 2; it plays the 2 frames before it"},
        {"interleave", badInterleave, 3, "x, FORM 0: interleave 3 in frame 3; it plays the 3 frames before it"},
        {"cut", cut, 0, nullptr},
        {"first only", makeAnimCase({.damageAt = 1}), 1, "x, FORM 0: a damaged frame 1; it shows its first frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Animation a;
        Played p = play(c.file, 0, Via::memory, &a);
        EXPECT_EQ(p.status, ReadStatus::formRead);
        std::string said = pictureMessage("x", 0, p.status, p.report);
        if (c.said) {
            EXPECT_EQ(a.frameCount, c.frames);
            EXPECT_EQ(said, c.said);
        } else {
            EXPECT_EQ(p.report.animationStop, AnimationStop::cutShort);
            EXPECT_EQ(said, "x, FORM 0: cut short in frame " + std::to_string(a.frameCount) + "; it plays the " +
                                std::to_string(a.frameCount) + " frames before it");
        }
    }
}

// Bitmaps past what an animation may hold: its first frame shows, as a
// picture's would, and that is said.
TEST(Animation, TooLargeToPlayShowsItsFirstFrame) {
    // 4000 x 6000 in 8 planes: three bitmaps of 24 MB. Each row of all
    // bits set, in runs.
    BitMapHeader bmhd{};
    bmhd.w = 4000;
    bmhd.h = 6000;
    bmhd.nPlanes = 8;
    bmhd.compression = 1;
    Bytes row;
    for (int i = 0; i < 31; ++i) row.insert(row.end(), {0x81, 0xFF});
    row.insert(row.end(), {0xE1, 0xFF});
    Bytes body;
    for (int y = 0; y < bmhd.h; ++y) append(body, row);
    Bytes ilbm = beginForm(fourCC("ILBM"));
    appendChunk(ilbm, fourCC("BMHD"), bitMapHeaderBytes(bmhd));
    appendChunk(ilbm, fourCC("BODY"), body);
    finishForm(ilbm);
    Bytes form = beginForm(fourCC("ANIM"));
    append(form, ilbm);
    finishForm(form);
    Animation a;
    Played p = play(form, 1, Via::memory, &a);
    EXPECT_EQ(a.frameCount, 0u);
    EXPECT_EQ(p.pictures[0], Bytes(pictureSize, 255));
    EXPECT_EQ(pictureMessage("x", 0, p.status, p.report),
              "x, FORM 0: more than 64 MiB of animation from frame 1 on; it shows its first frame");
}

TEST(LargePage, BareAtTheStartOnly) {
    Bytes lpf = makeLargePage(movingFrames(2, 320, 200, 8), 320, 200, oddPalette(256), 8, false);
    Played bare = play(lpf, 0);
    EXPECT_EQ(bare.status, ReadStatus::formRead);
    Bytes behind = stillForm();
    append(behind, lpf);
    Stream s(behind);
    Bytes picture(pictureSize);
    uint8_t palette[768];
    ASSERT_EQ(readPicture(s.src, picture.data(), widthLimit, heightLimit, palette, 768), ReadStatus::formRead);
    EXPECT_EQ(readPicture(s.src, picture.data(), widthLimit, heightLimit, palette, 768), ReadStatus::notPicture);
}

TEST(LargePage, PaletteAndCyclingFromItsHeader) {
    Bytes pal = oddPalette(256);
    Bytes lpf = makeLargePage(movingFrames(2, 320, 200, 8), 320, 200, pal, 8, false);
    // A range of entries 16 to 31 at 60 steps a second, little-endian.
    uint8_t cycle[8] = {0, 0, 0x00, 0x40, 1, 0, 16, 31};
    memcpy(&lpf[128], cycle, 8);
    Stream s(lpf);
    Bytes picture(pictureSize);
    uint8_t palette[768];
    PictureReport r;
    readPicture(s.src, picture.data(), widthLimit, heightLimit, palette, 768, &r);
    EXPECT_EQ(Bytes(palette, palette + 768), pal);
    ASSERT_EQ(r.rangeCount, 1);
    EXPECT_EQ(r.ranges[0].low, 16);
    EXPECT_EQ(r.ranges[0].high, 31);
    EXPECT_EQ(r.ranges[0].stepNs, 16'666'667u);
}

}  // namespace
