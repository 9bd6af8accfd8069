// SPDX-License-Identifier: MIT
// Colour cycling in the show, in virtual time: at every millisecond of the
// hold's waits the DAC holds the picture's palette turned by the hold time
// waited so far, written the moment it changes and no other, entries that
// changed alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fakepc.h"
#include "iffwrite.h"
#include "pbmform.h"
#include "show.h"
#include "freshshow.h"

namespace {

const int64_t fadeNs = 17 * delayNs(60);
const int64_t fadesNs = 2 * fadeNs;
const int64_t holdStepNs = delayNs(100);
const int64_t holdNs = 50 * holdStepNs;
const int64_t columnNs = 64 * delayNs(1);

// Time of a step at the rates the tests use, as the reader gives it.
constexpr int64_t rate16384Ns = 16'666'667, rate8192Ns = 33'333'333, rate5460Ns = 50'012'210;

// Picture k of the show's tests with chunks between its CMAP and its BODY.
Bytes testFormWith(int k, const std::vector<Chunk>& chunks) {
    Bytes pixels = testPixels(k), palette = testPalette(k);
    IffPicture pic;
    pic.pixels = pixels.data();
    pic.palette = palette.data();
    pic.compression = 0;
    return formWith(pic, fourCC("PBM "), chunks);
}

// A range as the test expects it to move.
struct Turn {
    int low, high;
    bool reverse;
    int64_t stepNs;
};

// The 8-bit palette after heldNs of hold: each range in turn moved by its
// whole steps, forward each colour one entry up and the top one to the
// bottom.
Bytes turned(Bytes palette, const std::vector<Turn>& turns, int64_t heldNs) {
    for (const Turn& t : turns) {
        int n = t.high - t.low + 1, s = int(heldNs / t.stepNs % n);
        Bytes from = palette;
        for (int j = 0; j < n; ++j) {
            int to = t.reverse ? (j - s + n) % n : (j + s) % n;
            for (int c = 0; c < 3; ++c) palette[3 * (t.low + to) + c] = from[3 * (t.low + j) + c];
        }
    }
    return palette;
}
Bytes dacOf(const Bytes& palette, int level = 16) {
    Bytes v(768);
    for (int i = 0; i < 768; ++i) v[i] = uint8_t((palette[i] >> 2) * level / 16);
    return v;
}

class Cycling : public ::testing::Test {
protected:
    void SetUp() override {
        freshShow();
    }
    void show(const Bytes& data) { runSlideshow(sourceOf(data), false, 0, int64_t(data.size())); }

    // Replays the DAC writes through the hold whose 50 waits begin at
    // waitStarts (millisecond m of a wait ends delayNs(m) after its start),
    // expecting at each millisecond the palette turned by the hold time
    // waited until then.
    void expectCycling(const Bytes& palette, const std::vector<Turn>& turns, const std::vector<int64_t>& waitStarts) {
        const auto& writes = fakePc.portWrites;
        Dac dac;
        size_t w = 0;
        for (; w < writes.size() && writes[w].atNs <= waitStarts[0]; ++w)
            writeDacPort(dac, writes[w].port, writes[w].value);
        Bytes before = dacOf(palette);
        ASSERT_EQ(Bytes(dac.rgb, dac.rgb + 768), before) << "the hold begins from the picture's own CMAP";
        for (size_t h = 0; h < waitStarts.size(); ++h)
            for (int m = 1; m <= 100; ++m) {
                int64_t at = waitStarts[h] + delayNs(m);
                Bytes now = dacOf(turned(palette, turns, int64_t(h) * holdStepNs + delayNs(m)));
                SCOPED_TRACE("hold step " + std::to_string(h) + ", ms " + std::to_string(m));
                if (now != before) {
                    int first = 0, last = 255;
                    while (std::memcmp(&now[3 * first], &before[3 * first], 3) == 0) ++first;
                    while (std::memcmp(&now[3 * last], &before[3 * last], 3) == 0) --last;
                    size_t count = 1 + 3 * size_t(last - first + 1);
                    ASSERT_LE(w + count, writes.size());
                    ASSERT_EQ(writes[w].atNs, at);
                    ASSERT_EQ(writes[w].port, 0x3C8);
                    ASSERT_EQ(writes[w].value, first);
                    for (size_t i = w; i < w + count; ++i) {
                        ASSERT_EQ(writes[i].atNs, at);
                        writeDacPort(dac, writes[i].port, writes[i].value);
                    }
                    w += count;
                    ASSERT_EQ(Bytes(dac.rgb, dac.rgb + 768), now);
                }
                bool holdEnds = h + 1 == waitStarts.size() && m == 100;
                if (!holdEnds && w < writes.size()) {
                    ASSERT_GT(writes[w].atNs, at) << "a write with no step";
                }
                before = now;
            }
    }
};

std::vector<int64_t> waitsFrom(int64_t start, int n = 50) {
    std::vector<int64_t> v;
    for (int h = 0; h < n; ++h) v.push_back(start + h * holdStepNs);
    return v;
}

// The hold lasts what it always did, its key tests where they always were
// (after the 34 of the fade levels).
void expectHoldAsDesigned() {
    ASSERT_EQ(fakePc.keyTests.size(), 34u + 50u);
    for (int h = 0; h < 50; ++h) EXPECT_EQ(fakePc.keyTests[34 + h], fadesNs + (h + 1) * holdStepNs);
    EXPECT_EQ(fakePc.modeSets.back().atNs, fadesNs + holdNs);
}

TEST_F(Cycling, ARangeAtRate16384StepsEverySixtiethOfASecond) {
    show(testFormWith(0, {{fourCC("CRNG"), crngData(16384, 1, 10, 25)}}));
    expectCycling(testPalette(0), {{10, 25, false, rate16384Ns}}, waitsFrom(fadesNs));
    // A step is due every 16,666,667 ns: each is written at the first
    // millisecond that ends after it, 299 of them in the 4.99 s.
    std::vector<int64_t> steps;
    for (const PortWrite& p : fakePc.portWrites)
        if (p.port == 0x3C8 && p.atNs >= fadesNs) steps.push_back(p.atNs - fadesNs);
    ASSERT_EQ(steps.size(), 299u);
    EXPECT_EQ(steps[0], delayNs(17));
    EXPECT_EQ(steps[1], delayNs(34));
    EXPECT_EQ(steps[298], 49 * holdStepNs + delayNs(94));  // 299 * 16,666,667 = 4,983,333,433 ns
    expectHoldAsDesigned();
}

TEST_F(Cycling, EachKindOfRangeAtItsOwnRate) {
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
        std::vector<Turn> turns;
    } cases[] = {
        {"CRNG reverse", {{fourCC("CRNG"), crngData(8192, 3, 32, 47)}}, {{32, 47, true, rate8192Ns}}},
        {"the raytraced picture's range", {{fourCC("CRNG"), crngData(5460, 1, 1, 16)}}, {{1, 16, false, rate5460Ns}}},
        {"two ranges at different rates",
         {{fourCC("CRNG"), crngData(16384, 1, 10, 13)}, {fourCC("CRNG"), crngData(8192, 3, 100, 120)}},
         {{10, 13, false, rate16384Ns}, {100, 120, true, rate8192Ns}}},
        {"CCRT backward, 0.1 s a step",
         {{fourCC("CCRT"), ccrtData(-1, 200, 255, 0, 100000)}},
         {{200, 255, true, 100'000'000}}},
        {"moving, inactive and rate-0 ranges",
         {{fourCC("CRNG"), crngData(16384, 0, 40, 50)},
          {fourCC("CRNG"), crngData(16384, 1, 60, 61)},
          {fourCC("CRNG"), crngData(0, 1, 70, 80)}},
         {{60, 61, false, rate16384Ns}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        show(testFormWith(0, c.chunks));
        expectCycling(testPalette(0), c.turns, waitsFrom(fadesNs));
        expectHoldAsDesigned();
    }
}

TEST_F(Cycling, RangesThatDoNotMoveWriteNothing) {
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
    } cases[] = {
        {"CRNG inactive", {{fourCC("CRNG"), crngData(16384, 0, 10, 25)}}},
        {"CRNG rate 0", {{fourCC("CRNG"), crngData(0, 1, 10, 25)}}},
        {"CCRT direction 0", {{fourCC("CCRT"), ccrtData(0, 10, 25, 0, 16667)}}},
        {"all of them",
         {{fourCC("CRNG"), crngData(16384, 0, 10, 25)},
          {fourCC("CRNG"), crngData(0, 1, 30, 40)},
          {fourCC("CCRT"), ccrtData(0, 10, 25, 0, 1)}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        show(testFormWith(0, c.chunks));
        EXPECT_EQ(fakePc.portWrites.size(), 34u * 769);
        for (int i = 0; i < 768; ++i) ASSERT_EQ(fakePc.dac.rgb[i], testPalette(0)[i] >> 2);
        expectHoldAsDesigned();
    }
}

// A pause after hold step 20 stops the colours where they stand; they go on
// from there when it ends, and the 29 steps left follow.
TEST_F(Cycling, APauseFreezesTheColoursAndTheyGoOnFromThere) {
    int64_t pauseStart = fadesNs + 21 * holdStepNs;
    scriptKey(pauseStart - holdStepNs / 2, ' ');
    scriptKey(pauseStart + 3 * columnNs + 10, ' ');
    show(testFormWith(0, {{fourCC("CRNG"), crngData(16384, 1, 10, 25)}}));
    int64_t resumed = pauseStart + 4 * columnNs;
    ASSERT_EQ(fakePc.keysRead.size(), 2u);
    ASSERT_EQ(fakePc.keysRead[1].atNs, resumed);
    std::vector<int64_t> starts = waitsFrom(fadesNs, 21), after = waitsFrom(resumed, 29);
    starts.insert(starts.end(), after.begin(), after.end());
    expectCycling(testPalette(0), {{10, 25, false, rate16384Ns}}, starts);
    EXPECT_EQ(fakePc.modeSets.back().atNs, resumed + 29 * holdStepNs);
}

// The fade-out starts from the colours as the hold left them; the next
// picture fades in and cycles from its own CMAP.
TEST_F(Cycling, TheFadeOutStartsFromTheTurnedPaletteTheNextPictureFromItsOwn) {
    std::vector<Turn> turns = {{10, 25, false, rate16384Ns}};
    Bytes file = testFormWith(0, {{fourCC("CRNG"), crngData(16384, 1, 10, 25)}});
    append(file, testFormWith(1, {{fourCC("CRNG"), crngData(16384, 1, 10, 25)}}));
    show(file);
    Bytes left = turned(testPalette(0), turns, holdNs);
    ASSERT_NE(left, testPalette(0));
    int64_t holdEnd = fadesNs + holdNs;
    const auto& writes = fakePc.portWrites;
    size_t firstFade = 0;
    while (writes[firstFade].atNs < holdEnd) ++firstFade;
    for (int k = 0; k < 34; ++k) {
        SCOPED_TRACE(k);
        size_t at = firstFade + size_t(k) * 769;
        ASSERT_EQ(writes[at].atNs, holdEnd + k * delayNs(60));
        ASSERT_EQ(writes[at].port, 0x3C8);
        ASSERT_EQ(writes[at].value, 0);
        Bytes expected = k < 17 ? dacOf(left, 16 - k) : dacOf(testPalette(1), k - 17);
        for (int i = 0; i < 768; ++i) ASSERT_EQ(writes[at + 1 + i].value, expected[i]) << i;
    }
    expectCycling(testPalette(1), turns, waitsFrom(holdEnd + fadesNs));
}

}  // namespace
