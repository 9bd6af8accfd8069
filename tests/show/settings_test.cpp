// SPDX-License-Identifier: MIT
// The author's show: each picture's hold, fade and caption, the show's
// shuffle and once, the viewer's choices over them, and the keys that
// browse at once, in the fake PC's exact virtual time.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fakepc.h"
#include "iff.h"
#include "iffwrite.h"
#include "pbmform.h"
#include "settings.h"
#include "show.h"
#include "freshshow.h"

namespace {

const int64_t levelNs = delayNs(60);
const int64_t fadesNs = 34 * levelNs;
const int64_t stepNs = delayNs(100);
const int64_t holdNs = 50 * stepNs;
const int64_t cycleNs = fadesNs + holdNs;

// A fade of ms shared out over its 17 levels, as the show waits it.
int64_t fadeNs(uint32_t ms) {
    int64_t ns = 0;
    for (uint32_t k = 0; k < 17; ++k) ns += delayNs(int((k + 1) * ms / 17 - k * ms / 17));
    return ns;
}
// A hold of ms in steps of 100 ms and what is left.
int64_t holdOf(uint32_t ms) { return (ms / 100) * stepNs + (ms % 100 ? delayNs(int(ms % 100)) : 0); }

// Picture k with its own settings (after the BODY, where mkshow puts them
// before it: the reader takes them wherever they stand), and the show's.
Bytes formWithSettings(int k, const PictureSettings& own, const ShowSettings* showWide = nullptr) {
    Bytes pixels = testPixels(k), palette = testPalette(k);
    IffPicture pic;
    pic.pixels = pixels.data();
    pic.palette = palette.data();
    pic.compression = 0;
    std::vector<Chunk> after = {{pictureSettingsId, pictureSettingsData(own, nullptr)}};
    if (showWide) after.push_back({showSettingsId, showSettingsData(*showWide)});
    return formWith(pic, fourCC("PBM "), {}, after);
}

PictureSettings timing(uint32_t holdMs, uint32_t fadeMs, const char* caption = "") {
    PictureSettings s;
    s.flags = holdGiven | fadeGiven;
    s.holdMs = holdMs;
    s.fadeMs = fadeMs;
    std::strncpy(s.caption, caption, maxSettingsText);
    return s;
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        freshShow();
        fakePc.recordPorts = false;
        pictureAllocator = std::calloc;
    }
    int show(const Bytes& data, bool selfContained = false, const ShowChoices& choices = {}) {
        Bytes file(selfContained ? 16 : 0, 'C');
        append(file, data);
        ByteSource& source = sourceOf(file);
        seekSource(source, selfContained ? 16 : 0);
        return runSlideshow(source, selfContained, selfContained ? 16 : 0, int64_t(file.size()), choices);
    }
    std::vector<int> shown() { return {fakePc.movedFirst.begin(), fakePc.movedFirst.end()}; }
    int64_t textModeAt() { return fakePc.modeSets.back().atNs; }
};

// Each picture is held and faded as its settings say: it fades in with its
// own fade and out with it, and a fade of 0 is a cut.
TEST_F(Settings, EachPictureHasItsOwnHoldAndFade) {
    Bytes file = formWithSettings(0, timing(2000, 500));
    append(file, formWithSettings(1, timing(250, 0)));
    append(file, testForm(2));  // the designed hold and fades
    EXPECT_EQ(show(file), 0);
    ASSERT_EQ(fakePc.frameMoves.size(), 3u);
    const int64_t first = 17 * levelNs;  // the first fade-out, of no picture, is the designed one
    EXPECT_EQ(fakePc.frameMoves[0], first);
    const int64_t second = first + fadeNs(500) + holdOf(2000) + fadeNs(500);
    EXPECT_EQ(fakePc.frameMoves[1], second);
    // Cut in, held 250 ms, cut out.
    const int64_t third = second + holdOf(250);
    EXPECT_EQ(fakePc.frameMoves[2], third);
    EXPECT_EQ(textModeAt(), third + 17 * levelNs + holdNs);
    EXPECT_EQ(holdOf(250), 2 * stepNs + delayNs(50));
}

// No hold and no fades: the keys are still looked at once a picture, so
// Escape ends the show.
TEST_F(Settings, AShowOfNoHoldsAndNoFadesCanBeEnded) {
    Bytes file;
    for (int k = 0; k < 2; ++k) append(file, testForm(k));
    ShowChoices none;
    none.holdGiven = none.fadeGiven = true;
    // Each picture costs a bus cycle or two: a microsecond of the machine.
    const int64_t escapeAt = 17 * levelNs + 100'000;
    scriptKey(escapeAt, 27);
    EXPECT_EQ(show(file, true, none), 0);
    EXPECT_GT(fakePc.frameMoves.size(), 20u);
    EXPECT_LE(textModeAt() - escapeAt, 10'000);
}

// The viewer's --hold and --fade win over each picture's own; without
// settings anywhere a show is the designed one to the nanosecond.
TEST_F(Settings, TheViewersChoicesWinOverThePictures) {
    Bytes file = formWithSettings(0, timing(2000, 500));
    append(file, testForm(1));
    ShowChoices choices;
    choices.holdGiven = choices.fadeGiven = true;
    choices.holdMs = 1000;
    choices.fadeMs = 170;
    show(file, false, choices);
    ASSERT_EQ(fakePc.frameMoves.size(), 2u);
    EXPECT_EQ(fakePc.frameMoves[1] - fakePc.frameMoves[0], fadeNs(170) + holdOf(1000) + fadeNs(170));
    EXPECT_EQ(fadeNs(170), 17 * delayNs(10));

    SetUp();
    Bytes designed = testForm(0);
    append(designed, testForm(1));
    show(designed);
    EXPECT_EQ(fakePc.frameMoves[1] - fakePc.frameMoves[0], cycleNs);
    EXPECT_EQ(textModeAt(), 2 * cycleNs);
}

// Once: a self-contained show plays its pictures once and ends, as file
// mode does; Left from the first still goes round to the last.
TEST_F(Settings, OnceEndsAfterTheLastPicture) {
    Bytes file;
    for (int k = 0; k < 3; ++k) append(file, testForm(k));
    ShowChoices once;
    once.once = true;
    EXPECT_EQ(show(file, true, once), 0);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(textModeAt(), 3 * cycleNs);

    SetUp();
    scriptKeyAfterMove(0, 1'500'000'000, 0);
    scriptKeyAfterMove(0, 1'500'000'000, 75);  // Left
    show(file, true, once);
    EXPECT_EQ(shown(), (std::vector<int>{0, 2}));
}

// Shuffled, every round is every picture once, in a new order, and a round
// never begins with the picture the last one ended on. The seed is the
// platform's: the test's fixes it.
TEST_F(Settings, ShuffleRounds) {
    const int pictures = 5, rounds = 6;
    Bytes file;
    for (int k = 0; k < pictures; ++k) append(file, testForm(k));
    ShowChoices shuffle;
    shuffle.shuffle = true;
    // Quick pictures (cut in, held 0.1 s), many rounds.
    ShowChoices quick = shuffle;
    quick.holdGiven = quick.fadeGiven = true;
    quick.holdMs = 100;
    const int64_t quickNs = stepNs;
    std::set<std::vector<int>> orders;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SetUp();
        fakePc.randomSeed = seed;
        // In the last picture's hold: the first fade-out before it.
        scriptKey(17 * levelNs + rounds * pictures * quickNs - 10, 27);
        show(file, true, quick);
        std::vector<int> seen = shown();
        ASSERT_EQ(seen.size(), size_t(rounds * pictures)) << seed;
        for (int r = 0; r < rounds; ++r) {
            std::vector<int> round(seen.begin() + r * pictures, seen.begin() + (r + 1) * pictures);
            EXPECT_EQ(std::set<int>(round.begin(), round.end()).size(), size_t(pictures)) << seed << " round " << r;
            orders.insert(round);
        }
        for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << seed << " at " << i;
    }
    // A new order each round, not one order over again.
    EXPECT_GT(orders.size(), 100u);

    // The designed timing, shuffled as in order.
    SetUp();
    scriptKey(2 * pictures * cycleNs - 10, 27);
    show(file, true, shuffle);
    ASSERT_EQ(fakePc.frameMoves.size(), size_t(2 * pictures));
    for (size_t i = 0; i < fakePc.frameMoves.size(); ++i)
        EXPECT_EQ(fakePc.frameMoves[i], int64_t(i) * cycleNs + 17 * levelNs);

    // The same seed, the same show.
    std::vector<int> first, again;
    for (std::vector<int>* run : {&first, &again}) {
        SetUp();
        fakePc.randomSeed = 7;
        scriptKey(2 * pictures * cycleNs - 10, 27);
        show(file, true, shuffle);
        *run = shown();
    }
    EXPECT_EQ(first, again);

    // Shuffled once, a file mode show: one round, then the end.
    SetUp();
    fakePc.randomSeed = 3;
    show(file, false, shuffle);
    std::vector<int> one = shown();
    EXPECT_EQ(std::set<int>(one.begin(), one.end()).size(), size_t(pictures));
    EXPECT_EQ(one.size(), size_t(pictures));
}

// Browsing in a shuffled show goes along the round's order.
TEST_F(Settings, KeysInAShuffledShow) {
    Bytes file;
    for (int k = 0; k < 4; ++k) append(file, testForm(k));
    ShowChoices shuffle;
    shuffle.shuffle = true;
    fakePc.randomSeed = 11;
    scriptKey(5 * cycleNs - 10, 27);
    show(file, true, shuffle);
    std::vector<int> order = shown();
    SetUp();
    fakePc.randomSeed = 11;
    scriptKeyAfterMove(0, 1'500'000'000, 0);
    scriptKeyAfterMove(0, 1'500'000'000, 79);  // End: the round's last
    scriptKeyAfterMove(1, 1'500'000'000, 0);
    scriptKeyAfterMove(1, 1'500'000'000, 75);  // Left: the one before it
    scriptKeyAfterMove(2, 1'500'000'000, 0);
    scriptKeyAfterMove(2, 1'500'000'000, 71);  // Home: the round's first
    scriptKeyAfterMove(3, 1'500'000'000, 27);
    show(file, true, shuffle);
    EXPECT_EQ(shown(), (std::vector<int>{order[0], order[3], order[2], order[0]}));
}

// Right, Left, Page Up and Down, Home and End show their picture the
// moment the key is seen, a cut, not the fades; q ends the show as Escape.
TEST_F(Settings, KeysBrowseAtOnce) {
    Bytes file;
    for (int k = 0; k < 4; ++k) append(file, testForm(k));
    struct Case {
        const char* name;
        std::vector<int> codes;
        int shown;
    } cases[] = {{"Right", {0, 77}, 1}, {"Page Down", {0, 81}, 1}, {"End", {0, 79}, 3},
                 {"Left", {0, 75}, 3},  {"Page Up", {0, 73}, 3},   {"Home", {0, 71}, 0}};
    for (const Case& c : cases) {
        SetUp();
        // Home goes back from the second picture.
        int from = c.shown == 0 ? 1 : 0;
        if (from) {
            scriptKeyAfterMove(0, 1'000'000'000, 0);
            scriptKeyAfterMove(0, 1'000'000'000, 77);
        }
        const int64_t typedAfter = 1'234'000'000;
        for (int code : c.codes) scriptKeyAfterMove(from, typedAfter, code);
        scriptKeyAfterMove(from + 1, 500'000'000, 'q');
        show(file, true);
        ASSERT_EQ(fakePc.frameMoves.size(), size_t(from + 2)) << c.name;
        EXPECT_EQ(fakePc.movedFirst.back(), c.shown) << c.name;
        // Seen at the end of the hold step it came in, and up at once.
        int64_t typed = fakePc.frameMoves[size_t(from)] + typedAfter;
        // A picture cut to is held from the cut on.
        int64_t holdStart = fakePc.frameMoves[size_t(from)] + (from ? 0 : 17 * levelNs);
        int64_t seen = holdStart + ((typed - holdStart) / stepNs + 1) * stepNs;
        EXPECT_EQ(fakePc.frameMoves.back(), seen) << c.name;
        EXPECT_LE(fakePc.frameMoves.back() - typed, 350'000'000) << c.name;
        // q, half a second on, ends it at the next hold step.
        int64_t q = fakePc.frameMoves.back() + 500'000'000;
        EXPECT_EQ(textModeAt(), seen + ((q - seen) / stepNs + 1) * stepNs) << c.name;
    }
}

// Presses add up: three Rights in quick succession are three pictures on,
// the ones passed on the way not shown, reached within 0.7 s of the last.
TEST_F(Settings, QuickPressesAddUp) {
    Bytes file;
    for (int k = 0; k < 5; ++k) append(file, testForm(k));
    const int64_t holdStart = 17 * levelNs + 17 * levelNs;
    // In one hold step, then two more in the next.
    const int64_t at[] = {holdStart + 410'000'000, holdStart + 520'000'000, holdStart + 560'000'000};
    for (int64_t t : at) {
        scriptKey(t, 0);
        scriptKey(t, 77);
    }
    scriptKey(holdStart + 3'000'000'000, 27);
    show(file, true);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(fakePc.movedFirst.back(), 3);
    EXPECT_LE(fakePc.frameMoves.back() - at[2], 700'000'000);
    EXPECT_EQ(fakePc.frameMoves[1], holdStart + 5 * stepNs);
    // Each picture passed on the way costs a key test with no bus cycle
    // before it: a slice of the bus, 1 ms.
    EXPECT_EQ(fakePc.frameMoves[2], holdStart + 6 * stepNs + 1'000'000);

    // Typed in the fade-in: three Rights, seen after its sixth level, are
    // the fourth picture, the two on the way passed (a slice each, and one
    // for the last look).
    SetUp();
    for (int i = 0; i < 3; ++i) {
        scriptKey(17 * levelNs + 5 * levelNs + 10, 0);
        scriptKey(17 * levelNs + 5 * levelNs + 10, 77);
    }
    scriptKey(5'000'000'000, 27);
    show(file, true);
    EXPECT_EQ(shown(), (std::vector<int>{0, 3}));
    EXPECT_EQ(fakePc.frameMoves[1], 17 * levelNs + 6 * levelNs + 3'000'000);
}

// Right while the old picture fades out cuts to the new one; Left there
// brings back the one that was fading.
TEST_F(Settings, KeysDuringTheFadeOut) {
    Bytes file;
    for (int k = 0; k < 3; ++k) append(file, testForm(k));
    const int64_t fadeOutStart = cycleNs;  // of picture 0, to picture 1
    scriptKey(fadeOutStart + 3 * levelNs + 10, 0);
    scriptKey(fadeOutStart + 3 * levelNs + 10, 77);
    scriptKey(fadeOutStart + 3'000'000'000, 27);
    show(file, true);
    ASSERT_EQ(shown(), (std::vector<int>{0, 1}));
    EXPECT_EQ(fakePc.frameMoves[1], fadeOutStart + 4 * levelNs);

    SetUp();
    scriptKey(fadeOutStart + 3 * levelNs + 10, 0);
    scriptKey(fadeOutStart + 3 * levelNs + 10, 75);
    scriptKey(fadeOutStart + 2'000'000'000, 27);
    show(file, true);
    EXPECT_EQ(shown(), (std::vector<int>{0, 0}));
    EXPECT_EQ(fakePc.frameMoves[1], fadeOutStart + 4 * levelNs + 1'000'000);  // and a look for more keys
}

// The caption follows the picture's name in the window's title.
TEST_F(Settings, TheCaptionIsInTheTitle) {
    Bytes file = formWithSettings(0, timing(1000, 0, "Beach at dawn"));
    append(file, testForm(1));
    show(file);
    ASSERT_EQ(fakePc.titles.size(), 2u);
    EXPECT_EQ(fakePc.titles[0].text, "pictures.lbm \u2014 1 of 2 \u2014 Beach at dawn");
    EXPECT_EQ(fakePc.titles[1].text, "pictures.lbm \u2014 2 of 2");
}

// The show's settings are read ahead from its first FORM, also from an
// animation's first frame, and the source is left where it was.
TEST_F(Settings, TheShowsSettingsAreReadAhead) {
    ShowSettings wide;
    wide.flags = shuffleShow | showOnce;
    std::strcpy(wide.title, "Sommer in K\u00f6ln");
    Bytes file(16, 'C');
    append(file, formWithSettings(0, timing(1000, 0), &wide));
    append(file, testForm(1));
    ByteSource& source = sourceOf(file);
    seekSource(source, 16);
    ShowSettings read;
    ASSERT_TRUE(readShowSettingsAhead(source, read));
    EXPECT_EQ(read.flags, shuffleShow | showOnce);
    EXPECT_STREQ(read.title, "Sommer in K\u00f6ln");
    EXPECT_EQ(sourceTell(source), 16);

    // A second FORM's settings are not the show's.
    Bytes later = testForm(0);
    append(later, formWithSettings(1, timing(1000, 0), &wide));
    ByteSource& other = sourceOf(later);
    EXPECT_FALSE(readShowSettingsAhead(other, read));
}

}  // namespace
