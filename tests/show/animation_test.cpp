// SPDX-License-Identifier: MIT
// Animations in the show, on the fake PC in exact virtual time: each frame's
// rows written at the hold's start plus the holds of the frames before it,
// the screen then that frame in its colours, a pause that stops the frames,
// a key that leaves the animation, the hold that lasts at least one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "animfixtures.h"
#include "fakepc.h"
#include "pbmform.h"
#include "screenat.h"
#include "show.h"
#include "freshshow.h"

namespace {

const int64_t msNs = 1'000'000;
const int64_t fadeNs = 17 * delayNs(60);
const int64_t holdStartNs = 2 * fadeNs;  // the first picture's, after the first fade-out and its fade-in
const int64_t stepNs = delayNs(100);
const int64_t columnNs = 64 * delayNs(1);

// An animation as the test made it: the pixels and colours of each FORM
// (or Large Page record) and how long each stays on the screen.
struct Made {
    const char* name;
    Bytes file;
    std::vector<Bytes> pixels;  // a FORM's frame, 320 x 200
    uint32_t loopTo;            // the FORM that follows the last
    std::function<int64_t(uint32_t)> staysNs;
    std::function<Bytes(uint32_t form, const Bytes& before)> colours;  // the palette at a FORM, from the one before
};

int64_t ticksNs(int64_t ticks) { return ticks * 1'000'000'000 / 60; }

// The test's FORM ANIM: FORM t (t >= 1) says it comes 2 + t % 3 ticks
// after the one before; going back to the first takes the second's time.
Made animMade(const char* name, const AnimCase& c, uint32_t loopTo) {
    Made m{name, {}, {}, loopTo, {}, {}};
    m.file = makeAnimCase(c);
    std::vector<Bytes> frames = movingFrames(c.frames, c.w, c.h, c.nPlanes);
    m.pixels = frames;
    if (c.loopFrames) m.pixels.insert(m.pixels.end(), {frames[0], frames[1]});
    uint32_t n = uint32_t(m.pixels.size());
    m.staysNs = [n, loopTo](uint32_t f) {
        uint32_t next = f + 1 < n ? f + 1 : loopTo;
        return ticksNs(2 + (next == 0 ? 1 : next) % 3);
    };
    Bytes first = oddPalette(1 << c.nPlanes), later = oddPalette(1 << c.nPlanes, 1);
    first.resize(768, 0);
    later.resize(768, 0);
    int cmapAt = c.cmapAt;
    m.colours = [first, later, cmapAt](uint32_t f, const Bytes& before) {
        return f == 0 ? first : int(f) == cmapAt ? later : before;
    };
    return m;
}

// A Large Page file of 5 frames at 10 a second whose last record leads
// back to the first frame: the sequence goes on with the second.
Made largePageMade() {
    std::vector<Bytes> frames = movingFrames(5, 320, 200, 8, 1);
    Bytes palette = oddPalette(256);
    Made m{"Large Page", makeLargePage(frames, 320, 200, palette, 10, true), frames, 1, {}, {}};
    m.pixels.push_back(frames[0]);
    m.staysNs = [](uint32_t) { return int64_t(100 * msNs); };
    m.colours = [palette](uint32_t, const Bytes&) { return palette; };
    return m;
}

// Position p of the sequence played: its FORM and its moment on the hold's
// clock.
struct Position {
    uint32_t form;
    int64_t dueNs;
    Bytes colours;
};
std::vector<Position> sequence(const Made& m, int64_t untilNs) {
    std::vector<Position> out{{0, 0, m.colours(0, {})}};
    while (true) {
        const Position& last = out.back();
        uint32_t next = last.form + 1 < m.pixels.size() ? last.form + 1 : m.loopTo;
        int64_t due = last.dueNs + m.staysNs(last.form);
        if (due >= untilNs) return out;
        out.push_back({next, due, m.colours(next, last.colours)});
    }
}

int64_t onePassNs(const Made& m) {
    int64_t ns = 0;
    for (uint32_t f = 0; f < m.pixels.size(); ++f) ns += m.staysNs(f);
    return ns;
}

class ShowAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        freshShow();
        fakePc.recordFrames = true;
    }
    // An Escape that ended a show stays noted until the next show begins.
    void TearDown() override { dropKeys(); }
    void run(const Bytes& data, const ShowChoices& choices = {}) {
        std::string path = writeTempFile("animation.lbm", data);
        char* paths[] = {path.data()};
        ASSERT_EQ(runFileShow(1, paths, choices), 0);
        std::remove(path.c_str());
    }
    int64_t textModeAt() { return fakePc.modeSets.back().atNs; }
};

// The screen at each position's moment, just after its rows: its frame in
// its colours. `shifted` gives the virtual time of a moment of the hold's
// clock (which a pause stops).
void expectPlayed(const Made& m, int64_t untilNs, const std::function<int64_t(int64_t)>& shifted) {
    std::vector<Position> seq = sequence(m, untilNs);
    ASSERT_GT(seq.size(), m.pixels.size()) << m.name << ": the hold does not reach the loop";
    for (size_t p = 0; p < seq.size(); ++p) {
        ScreenAt s = screenAt(shifted(seq[p].dueNs) + msNs);
        EXPECT_EQ(s.pixels, m.pixels[seq[p].form]) << m.name << ", position " << p << " (FORM " << seq[p].form << ")";
        bool colours = true;
        for (int i = 0; i < 768; ++i) colours = colours && s.dac.rgb[i] == dacFrom8Bit(seq[p].colours[size_t(i)]);
        EXPECT_TRUE(colours) << m.name << ", position " << p;
    }
    // Every write to the frame buffer after the picture's own is a frame's
    // rows at its moment, within the millisecond the delay looks in.
    for (size_t w = 1; w < fakePc.frameWrites.size(); ++w) {
        int64_t at = fakePc.frameWrites[w].atNs;
        bool atAMoment = std::any_of(seq.begin() + 1, seq.end(), [&](const Position& pos) {
            return at >= shifted(pos.dueNs) && at < shifted(pos.dueNs) + msNs;
        });
        EXPECT_TRUE(atAMoment) << m.name << ": a write at " << at << " ns";
        EXPECT_EQ(fakePc.frameWrites[w].bytes.size() % 320, 0u) << "whole rows";
    }
}

TEST_F(ShowAnimation, EachFrameAtItsMomentInItsColours) {
    const Made cases[] = {
        animMade("op5, a CMAP in FORM 3", {.cmapAt = 3}, 2),
        animMade("op7, two FORMs back", {.operation = 7, .interleave = 2}, 2),
        animMade("op8 of longs", {.operation = 8, .longs = true}, 2),
        animMade("op0, no loop frames", {.operation = 0, .frames = 4, .loopFrames = false}, 0),
        largePageMade(),
    };
    for (const Made& m : cases) {
        SetUp();
        run(m.file);
        // One FORM of a file: its hold of 5 s, longer than one pass.
        ASSERT_LT(onePassNs(m), 50 * stepNs) << m.name;
        EXPECT_EQ(fakePc.frameMoves.size(), 1u) << m.name;
        EXPECT_EQ(textModeAt(), holdStartNs + 50 * stepNs) << m.name;
        expectPlayed(m, 50 * stepNs, [](int64_t t) { return holdStartNs + t; });
    }
}

// A hold shorter than one pass lasts the pass: every frame is seen once.
TEST_F(ShowAnimation, TheHoldLastsAtLeastOnePass) {
    Made m = animMade("op5", {}, 2);
    int64_t pass = onePassNs(m);
    ASSERT_GT(pass, 100 * msNs);
    for (uint32_t holdMs : {0u, 100u}) {
        SetUp();
        ShowChoices choices;
        choices.holdGiven = true;
        choices.holdMs = holdMs;
        run(m.file, choices);
        EXPECT_GE(textModeAt(), holdStartNs + pass) << holdMs;
        EXPECT_LT(textModeAt(), holdStartNs + pass + 2 * msNs) << holdMs;
        ScreenAt last = screenAt(textModeAt() - 1);
        EXPECT_EQ(last.pixels, m.pixels.back()) << holdMs;
    }
}

// A pause stops the frames, as it stops the colours; they go on after it
// where they stood, every moment later by the pause.
TEST_F(ShowAnimation, APauseStopsTheFrames) {
    Made m = animMade("op5", {}, 2);
    int64_t pausedAt = holdStartNs + 2 * stepNs;
    scriptKey(pausedAt - stepNs / 2, ' ');
    scriptKey(pausedAt + 3 * columnNs + 10, ' ');
    run(m.file);
    ASSERT_EQ(fakePc.keysRead.size(), 2u);
    EXPECT_EQ(fakePc.keysRead[0].atNs, pausedAt);
    int64_t resumed = fakePc.keysRead[1].atNs, paused = resumed - pausedAt;
    EXPECT_EQ(resumed, pausedAt + 4 * columnNs);
    for (const FrameWrite& w : fakePc.frameWrites)
        EXPECT_FALSE(w.atNs > pausedAt && w.atNs < resumed) << "a frame in the pause, at " << w.atNs;
    EXPECT_EQ(textModeAt(), holdStartNs + 50 * stepNs + paused);
    expectPlayed(m, 50 * stepNs, [&](int64_t t) { return holdStartNs + t + (t > 2 * stepNs ? paused : 0); });
}

// Right in the middle of an animation brings the next picture at once; no
// frame of the animation comes after it.
TEST_F(ShowAnimation, RightLeavesTheAnimationAtOnce) {
    Made m = animMade("op5", {}, 2);
    Bytes file = m.file;
    append(file, testForm(1));
    scriptKey(holdStartNs + 250 * msNs, 0);
    scriptKey(holdStartNs + 250 * msNs, 77);
    run(file);
    int64_t seen = holdStartNs + 3 * stepNs;
    ASSERT_EQ(fakePc.frameMoves.size(), 2u);
    EXPECT_EQ(fakePc.frameMoves[1], seen);
    ASSERT_GE(fakePc.frameWrites.size(), 3u) << "frames before the key";
    for (const FrameWrite& w : fakePc.frameWrites)
        if (w.offset != 0 || w.bytes.size() != size_t(frameBufferSize)) {
            EXPECT_LT(w.atNs, seen);
        }
    EXPECT_EQ(std::memcmp(fakePc.frameBuffer, testPixels(1).data(), 64000), 0);
    EXPECT_EQ(textModeAt(), seen + 50 * stepNs);
}

// A frame's colours become what the cycling ranges turn: at every moment
// the DAC holds the frame's palette with entries 4 to 9 turned one step
// every 47 ms of the hold.
TEST_F(ShowAnimation, CyclingTurnsTheColoursAFrameBrings) {
    AnimCase c{.cmapAt = 3, .firstChunks = {{fourCC("CCRT"), ccrtData(1, 4, 9, 0, 47'000)}}};
    Made m = animMade("op5 cycling", c, 2);
    run(m.file);
    const int64_t step = 47 * msNs;
    for (const Position& pos : sequence(m, 50 * stepNs)) {
        int64_t t = pos.dueNs + msNs;
        // Not where a step of the range was due within the millisecond before.
        if (t % step < msNs) continue;
        ScreenAt s = screenAt(holdStartNs + t);
        Bytes turned = pos.colours;
        int turn = int(t / step % 6);
        std::rotate(turned.begin() + 12, turned.begin() + 30 - 3 * turn, turned.begin() + 30);
        bool same = true;
        for (int i = 0; i < 768; ++i) same = same && s.dac.rgb[i] == dacFrom8Bit(turned[size_t(i)]);
        EXPECT_TRUE(same) << "at " << t << " ns of the hold, FORM " << pos.form;
    }
}

// An animation in a self-contained show plays as in a file; a still
// picture after it keeps the designed timing exactly.
TEST_F(ShowAnimation, InASelfContainedShow) {
    Made m = largePageMade();
    Bytes exe(16, 'C');
    append(exe, wrappedLargePage(m.file));
    append(exe, testForm(2));
    scriptKeyAfterMove(2, 10 * msNs, 27);
    ByteSource& source = sourceOf(exe, "/home/someone/holiday");
    seekSource(source, 16);
    EXPECT_EQ(runSlideshow(source, true, 16, int64_t(exe.size())), 0);
    ASSERT_EQ(fakePc.frameMoves.size(), 3u);
    EXPECT_EQ(fakePc.frameMoves[1], holdStartNs + 50 * stepNs + fadeNs);
    EXPECT_EQ(fakePc.frameMoves[2] - fakePc.frameMoves[1], 2 * fadeNs + 50 * stepNs);
    // The frames of its hold, all at their moments, none after it.
    fakePc.frameWrites.erase(std::remove_if(fakePc.frameWrites.begin(), fakePc.frameWrites.end(),
                                            [&](const FrameWrite& w) { return w.atNs >= fakePc.frameMoves[1]; }),
                             fakePc.frameWrites.end());
    expectPlayed(m, 50 * stepNs, [](int64_t t) { return holdStartNs + t; });
}

}  // namespace
