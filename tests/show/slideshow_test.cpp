// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "animfixtures.h"
#include "fakepc.h"
#include "iff.h"
#include "iffwrite.h"
#include "pbmform.h"
#include "show.h"
#include "freshshow.h"

namespace {

// Virtual-time landmarks of a show whose delay is already calibrated.
const int64_t fadesNs = 34 * delayNs(60);
const int64_t stepNs = delayNs(100);
const int64_t holdNs = 50 * stepNs;
const int64_t columnNs = 64 * delayNs(1);
const int64_t cycleNs = fadesNs + holdNs;  // one picture, read to the end of its hold

class Show : public ::testing::Test {
protected:
    void SetUp() override {
        freshShow();
        fakePc.recordPorts = false;
        pictureAllocator = std::calloc;
    }
    void TearDown() override { pictureAllocator = std::calloc; }

    int show(const Bytes& data, bool selfContained = false, int64_t coreLength = 0) {
        ByteSource& source = sourceOf(data);
        seekSource(source, coreLength);
        return runSlideshow(source, selfContained, coreLength, int64_t(data.size()));
    }
    bool frameIs(int k) { return std::memcmp(fakePc.frameBuffer, testPixels(k).data(), 64000) == 0; }
    bool modesWere(std::initializer_list<int> modes) {
        std::vector<int> seen;
        for (auto& m : fakePc.modeSets) seen.push_back(m.value);
        return seen == std::vector<int>(modes);
    }
    int64_t textModeAt() { return fakePc.modeSets.back().atNs; }
};

TEST_F(Show, FileModeShowsEachFormOnceAndLeavesTheLastUp) {
    for (int n : {1, 3}) {
        SetUp();
        fakePc.recordPorts = true;
        Bytes file;
        for (int k = 0; k < n; ++k) append(file, testForm(k));
        EXPECT_EQ(show(file), 0);
        EXPECT_TRUE(modesWere({0x13, 0x03}));
        ASSERT_EQ(fakePc.frameMoves.size(), size_t(n));
        for (int k = 0; k < n; ++k) EXPECT_EQ(fakePc.frameMoves[k], k * cycleNs + 17 * delayNs(60));
        EXPECT_TRUE(frameIs(n - 1));
        // No fade after the last hold: text mode replaces the picture.
        EXPECT_EQ(fakePc.portWrites.size(), size_t(n) * 34 * 769);
        EXPECT_EQ(textModeAt(), n * cycleNs);
        // A key test after each fade level and each hold step.
        EXPECT_EQ(fakePc.keyTests.size(), size_t(n) * (34 + 50));
    }
}

// The machine stopped for half a second (SIGSTOP, Ctrl-Z, a busy host) in
// the calibration, or in the fade after it: the show stands still over the
// stop and goes on as it was, its delay calibrated as without it. On the
// real clock it ends later by the stop, less the part of it the show was
// waiting anyway and the 100 ms it catches up without waiting.
TEST_F(Show, AStallLeavesTheShowItsTiming) {
    auto run = [&](int64_t stallAtNs) {
        SetUp();
        loopsPerMs = 0;
        if (stallAtNs >= 0) fakePc.stalls.push_back({stallAtNs, 500'000'000});
        EXPECT_EQ(show(testForm(0)), 0);
        return std::pair{textModeAt(), fakePc.realNs};
    };
    auto [endNs, realEndNs] = run(-1);
    EXPECT_EQ(loopsPerMs, 998);
    for (int64_t atMs : {30, 60, 80, 100, 130, 1000}) {
        auto [stalledEndNs, stalledRealEndNs] = run(atMs * 1'000'000);
        EXPECT_EQ(loopsPerMs, 998) << atMs;
        EXPECT_EQ(stalledEndNs, endNs) << atMs;
        EXPECT_GT(stalledRealEndNs, realEndNs + 300'000'000) << atMs;
        EXPECT_LE(stalledRealEndNs, realEndNs + 400'000'000) << atMs;
    }
}

TEST_F(Show, NoPictureSwitchesToGraphicsAndStraightBack) {
    Bytes notIff(100, 'x');
    Bytes otherForm = testForm(0);
    std::memcpy(&otherForm[8], "PBMX", 4);
    Bytes core(16, 'C');  // self-contained with nothing appended
    struct Case {
        Bytes data;
        bool selfContained;
        int32_t core;
    } cases[] = {{notIff, false, 0}, {otherForm, false, 0}, {{}, false, 0}, {core, true, 16}};
    for (auto& c : cases) {
        SetUp();
        fakePc.recordPorts = true;
        EXPECT_EQ(show(c.data, c.selfContained, c.core), 0);
        EXPECT_TRUE(modesWere({0x13, 0x03}));
        EXPECT_TRUE(fakePc.portWrites.empty());
        EXPECT_TRUE(fakePc.frameMoves.empty());
        EXPECT_EQ(textModeAt(), 0);
    }
}

// Escape in a fade ends the show at the next level, where the fade stands;
// any other key typed in a fade acts after the first hold step, as designed.
TEST_F(Show, KeysDuringTheFade) {
    for (int64_t at : {int64_t(10), int64_t(1'000'000'000), fadesNs - 10}) {
        SetUp();
        fakePc.recordPorts = true;
        scriptKey(at, 27);
        show(testForm(0));
        int64_t level = delayNs(60);
        int64_t seen = (at + level - 1) / level * level;  // the first level's end after the key
        EXPECT_EQ(fakePc.keysRead.at(0).atNs, seen) << at;
        EXPECT_EQ(textModeAt(), seen) << at;
        EXPECT_EQ(fakePc.portWrites.size(), size_t(seen / level) * 769) << at;
        EXPECT_EQ(fakePc.frameMoves.size(), at < 17 * level ? 0u : 1u) << at;
    }

    SetUp();
    scriptKey(1'000'000'000, 'a');
    scriptKey(fadesNs + stepNs + 10, 'b');
    show(testForm(0));
    ASSERT_FALSE(fakePc.pokes.empty());
    EXPECT_EQ(fakePc.pokes[0].atNs, fadesNs + stepNs);  // the pause began there
    EXPECT_EQ(fakePc.keysRead.at(1).atNs, fadesNs + stepNs + columnNs);
}

// A pause begun in hold step k leaves 49 - k steps after it.
TEST_F(Show, PauseInStepKLeavesTheRestOfTheHold) {
    for (int k : {0, 17, 49}) {
        SetUp();
        int64_t pauseStart = fadesNs + (k + 1) * stepNs;
        scriptKey(pauseStart - stepNs / 2, ' ');
        scriptKey(pauseStart + 3 * columnNs + 10, ' ');  // seen after column 3
        show(testForm(0));
        ASSERT_EQ(fakePc.keysRead.size(), 2u);
        EXPECT_EQ(fakePc.keysRead[0].atNs, pauseStart) << k;
        int64_t resumed = pauseStart + 4 * columnNs;
        EXPECT_EQ(fakePc.keysRead[1].atNs, resumed) << k;
        EXPECT_EQ(textModeAt(), resumed + (49 - k) * stepNs) << k;
        EXPECT_EQ(fakePc.pokes.size(), 4u * 65);
    }
}

TEST_F(Show, TwoQuickKeysPauseAndResumeAfterColumnZero) {
    scriptKey(fadesNs + 250'000'000, 'x');
    scriptKey(fadesNs + 260'000'000, 'y');
    show(testForm(0));
    int64_t pauseStart = fadesNs + 3 * stepNs;
    ASSERT_EQ(fakePc.keysRead.size(), 2u);
    EXPECT_EQ(fakePc.keysRead[0].atNs, pauseStart);
    EXPECT_EQ(fakePc.keysRead[1].atNs, pauseStart + columnNs);
    ASSERT_EQ(fakePc.pokes.size(), 65u);
    for (auto& p : fakePc.pokes) EXPECT_EQ(p.port, 0);
    EXPECT_TRUE(frameIs(0));
    EXPECT_EQ(textModeAt(), pauseStart + columnNs + 47 * stepNs);
}

TEST_F(Show, EscapeInThePauseRestoresThePixelThenEnds) {
    scriptKey(fadesNs + 10, 'p');
    scriptKey(fadesNs + stepNs + 5 * columnNs + 10, 27);  // seen after column 5
    Bytes file = testForm(0);
    append(file, testForm(1));
    EXPECT_EQ(show(file), 0);
    ASSERT_EQ(fakePc.pokes.size(), 6u * 65);
    const PortWrite& restore = fakePc.pokes.back();
    EXPECT_EQ(restore.port, 5);
    EXPECT_EQ(restore.value, testPixels(0)[5]);
    EXPECT_TRUE(frameIs(0));
    EXPECT_EQ(fakePc.frameMoves.size(), 1u);
    EXPECT_EQ(textModeAt(), fakePc.keysRead.back().atNs);
    EXPECT_TRUE(modesWere({0x13, 0x03}));
}

TEST_F(Show, IndicatorSweepsRowZeroBackAndForth) {
    const int columns = 700;
    scriptKey(fadesNs + 10, 'p');
    scriptKey(fadesNs + stepNs + (columns - 1) * columnNs + 10, 'p');
    show(testForm(0));
    ASSERT_EQ(fakePc.pokes.size(), size_t(columns) * 65);
    std::vector<int> path, expected;
    for (int x = 0; x <= 319; ++x) expected.push_back(x);
    for (int x = 318; x >= 0; --x) expected.push_back(x);
    for (int x = 1; int(expected.size()) < columns; ++x) expected.push_back(x);
    Bytes row0 = testPixels(0);
    for (int c = 0; c < columns; ++c) {
        const PortWrite* group = &fakePc.pokes[size_t(c) * 65];
        int x = group[0].port;
        path.push_back(x);
        for (int v = 0; v < 64; ++v) {
            ASSERT_EQ(group[v].port, x);
            ASSERT_EQ(group[v].value, 4 * v);
            if (v) {
                ASSERT_EQ(group[v].atNs - group[v - 1].atNs, delayNs(1));
            }
        }
        ASSERT_EQ(group[64].port, x);
        ASSERT_EQ(group[64].value, row0[x]);
    }
    EXPECT_EQ(path, expected);
}

// Self-contained: after the last FORM the stream goes back to the first one
// when fewer than 4 bytes are left (or the FORM ran past the end); 4 bytes
// that begin no picture end the show.
TEST_F(Show, SelfContainedEndOfData) {
    struct Case {
        const char* name;
        Bytes tail;
        int cut;  // bytes taken off the last FORM
        bool loops;
    } cases[] = {{"ends at dataEnd", {}, 0, true},
                 {"1 byte more", {0}, 0, true},
                 {"3 bytes more", {1, 2, 3}, 0, true},
                 {"4 bytes more", {'J', 'U', 'N', 'K'}, 0, false},
                 {"last FORM cut short", {}, 10, true}};
    for (auto& c : cases) {
        SetUp();
        Bytes file(16, 'C');
        append(file, testForm(0));
        append(file, testForm(1));
        file.resize(file.size() - size_t(c.cut));
        append(file, c.tail);
        // Escape in the first hold step of the third picture.
        scriptKey(2 * cycleNs + fadesNs + 10, 27);
        EXPECT_EQ(show(file, true, 16), 0) << c.name;
        EXPECT_EQ(fakePc.frameMoves.size(), c.loops ? 3u : 2u) << c.name;
        EXPECT_TRUE(frameIs(c.loops ? 0 : 1)) << c.name;
        EXPECT_EQ(fakePc.keysRead.size(), c.loops ? 1u : 0u) << c.name;
    }
}

// A FORM that cannot be shown as painted is shown as it decodes, and named
// once on stderr: in a self-contained show not again on every round.
TEST_F(Show, SaysOnceWhatAFormCannotShow) {
    Bytes pix = testPixels(0), pal = testPalette(0);
    IffPicture p;
    p.pixels = pix.data();
    p.palette = pal.data();
    p.nPlanes = 6;
    Bytes ham = formWith(p, fourCC("ILBM"), {{fourCC("CAMG"), Bytes{0, 0, 0x08, 0}}});
    const std::string said = "pictures.lbm, FORM 1: HAM6 colours; it cannot be shown as painted, mkshow converts it\n";

    Bytes file = testForm(0);
    append(file, ham);
    append(file, testForm(2));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(show(file), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), said);
    EXPECT_EQ(fakePc.frameMoves.size(), 3u);

    SetUp();
    Bytes exe(16, 'C');
    append(exe, testForm(0));
    append(exe, ham);
    scriptKey(5 * cycleNs + fadesNs + 10, 27);  // in the sixth picture's hold
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(show(exe, true, 16), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), said);
    EXPECT_EQ(fakePc.frameMoves.size(), 6u);
}

// Positions past 2 GiB: a self-contained show with a picture of 2.3 GB in
// it (a sparse file) shows the pictures after it and then starts over.
TEST_F(Show, SelfContainedShowOver2GiBLoops) {
    const uint32_t big = 2'300'000'000u;
    Bytes second = testForm(1);
    putBE32(second, fourCC("ANNO"));
    putBE32(second, big);
    uint32_t size = uint32_t(second.size() - 8) + big;
    for (int i = 0; i < 4; ++i) second[4 + i] = uint8_t(size >> (24 - 8 * i));
    std::string path = tempPath("sparse-show");
    FILE* f = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    Bytes head(16, 'C');
    append(head, testForm(0));
    append(head, second);
    std::fwrite(head.data(), 1, head.size(), f);
    ASSERT_EQ(fseeko(f, off_t(head.size()) + big, SEEK_SET), 0);
    Bytes third = testForm(2);
    std::fwrite(third.data(), 1, third.size(), f);
    int64_t dataEnd = int64_t(ftello(f));
    ASSERT_GT(dataEnd, int64_t(1) << 31);
    std::fclose(f);
    // Escape in the hold of the n-th picture shown leaves that one up.
    const int expected[] = {0, 1, 2, 0, 1};
    for (int n = 0; n < 5; ++n) {
        SetUp();
        auto source = std::make_unique<ByteSource>();
        sourceOfFile(*source, std::fopen(path.c_str(), "rb"), path.c_str());
        ASSERT_TRUE(seekSource(*source, 16));
        scriptKey(n * cycleNs + fadesNs + 10, 27);
        EXPECT_EQ(runSlideshow(*source, true, 16, dataEnd), 0);
        EXPECT_EQ(fakePc.frameMoves.size(), size_t(n + 1));
        EXPECT_TRUE(frameIs(expected[n])) << "picture " << n << " shown";
    }
    std::remove(path.c_str());
}

// A read error ends the data where it happens, and is named once.
TEST_F(Show, AReadErrorIsNamed) {
    static Bytes file;
    file = testForm(0);
    append(file, testForm(1));
    static size_t at;
    at = 0;
    auto failingRead = [](void*, char* buf, size_t n) -> ssize_t {
        if (at >= 100000) {
            errno = EIO;
            return -1;
        }
        n = std::min(n, 100000 - at);
        std::memcpy(buf, file.data() + at, n);
        at += n;
        return ssize_t(n);
    };
    FILE* f = fopencookie(nullptr, "rb", cookie_io_functions_t{failingRead, nullptr, nullptr, nullptr});
    auto source = std::make_unique<ByteSource>();
    sourceOfFile(*source, f, "pictures.lbm");
    ::testing::internal::CaptureStderr();
    runSlideshow(*source, false, 0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot read pictures.lbm: Input/output error\n");
    EXPECT_EQ(fakePc.frameMoves.size(), 2u) << "the second, cut short, is shown as far as it came";
}

// The keys that move through the pictures, in a self-contained show of
// three pictures and in a file of three FORMs; every key comes in the hold of
// the picture that a frame move brought, ms after that move.
struct KeyPress {
    int move;
    int64_t afterMs;
    std::vector<int> codes;
};
struct KeyCase {
    const char* name;
    bool selfContained;
    std::vector<KeyPress> keys;
    std::vector<int> shown;  // the pictures, in the order they came
    bool paused;
    bool atOnce;  // each picture after the first came straight after a key: cut to at once
};
const std::vector<int> right = {0, 77}, left = {0, 75}, pageDown = {0, 81}, pageUp = {0, 73}, home = {0, 71},
                       f1 = {0, 59}, up = {0, 72}, escape = {27};
const KeyCase keyCases[] = {
    {"Right goes on, after the last to the first",
     true,
     {{0, 1500, right}, {1, 1500, right}, {2, 1500, right}, {3, 1500, escape}},
     {0, 1, 2, 0},
     false,
     true},
    {"Page Down and Page Up",
     true,
     {{0, 1500, pageDown}, {1, 1500, pageUp}, {2, 1500, escape}},
     {0, 1, 0},
     false,
     true},
    {"Left: before the first comes the last",
     true,
     {{0, 1500, left}, {1, 1500, left}, {2, 1500, escape}},
     {0, 2, 1},
     false,
     true},
    {"Home", true, {{0, 1500, right}, {1, 1500, right}, {2, 1500, home}, {3, 1500, escape}}, {0, 1, 2, 0}, false, true},
    {"Home on the first stays", true, {{0, 1500, home}, {0, 3000, escape}}, {0}, false, false},
    {"an extended key pauses, and the one that resumes is read whole",
     false,
     {{0, 1500, f1}, {0, 2500, up}},
     {0, 1, 2},
     true,
     false},
    {"Right in the pause goes on", false, {{0, 1500, {'p'}}, {0, 2500, right}, {1, 1500, escape}}, {0, 1}, true, true},
    {"Left on the first picture of a file stays", false, {{0, 1500, left}}, {0, 1, 2}, false, false},
    {"Right on the last picture of a file ends the show",
     false,
     {{0, 1500, right}, {1, 1500, right}, {2, 1500, right}},
     {0, 1, 2},
     false,
     true},
    {"Left in a file",
     false,
     {{0, 1500, right}, {1, 1500, right}, {2, 1500, left}, {3, 1500, escape}},
     {0, 1, 2, 1},
     false,
     true},
};

TEST_F(Show, KeysThatMove) {
    for (const KeyCase& c : keyCases) {
        SetUp();
        Bytes file(c.selfContained ? 16 : 0, 'C');
        for (int k = 0; k < 3; ++k) append(file, testForm(k));
        size_t codes = 0;
        for (const KeyPress& k : c.keys) {
            for (int code : k.codes) scriptKeyAfterMove(k.move, k.afterMs * 1'000'000, code);
            codes += k.codes.size();
        }
        EXPECT_EQ(show(file, c.selfContained, c.selfContained ? 16 : 0), 0) << c.name;
        EXPECT_EQ(std::vector<int>(fakePc.movedFirst.begin(), fakePc.movedFirst.end()), c.shown) << c.name;
        EXPECT_EQ(fakePc.keysRead.size(), codes) << c.name;  // every code read, none left
        EXPECT_EQ(!fakePc.pokes.empty(), c.paused) << c.name;
        EXPECT_TRUE(frameIs(c.shown.back())) << c.name;
        if (c.atOnce) {
            // A cut, not the fades: the pixels go up the moment the key is
            // read, at most a hold step (or, paused, a column) after it came.
            for (size_t i = 1; i < fakePc.frameMoves.size(); ++i) {
                int64_t keyAt = 0;
                for (auto& k : fakePc.keysRead)
                    if (k.atNs <= fakePc.frameMoves[i]) keyAt = k.atNs;
                EXPECT_EQ(fakePc.frameMoves[i], keyAt) << c.name << ", move " << i;
            }
        }
    }
    // A key that stays changes nothing of the hold.
    SetUp();
    Bytes file;
    for (int k = 0; k < 2; ++k) append(file, testForm(k));
    scriptKeyAfterMove(0, 1'500'000'000, 0);
    scriptKeyAfterMove(0, 1'500'000'000, 75);
    show(file);
    ASSERT_EQ(fakePc.frameMoves.size(), 2u);
    EXPECT_EQ(fakePc.frameMoves[1] - fakePc.frameMoves[0], cycleNs);
}

// The window's title names the file and the picture on the screen, from
// the moment its pixels go up, and says "paused" during a pause.
TEST_F(Show, TitleSaysWhatIsGoingOn) {
    Bytes file;
    for (int k = 0; k < 3; ++k) append(file, testForm(k));
    scriptKeyAfterMove(1, 1'500'000'000, 'p');
    scriptKeyAfterMove(1, 2'500'000'000, 'p');
    show(file);
    const std::string dash = " \u2014 ";
    std::vector<std::string> titles;
    for (auto& t : fakePc.titles) titles.push_back(t.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"pictures.lbm" + dash + "1 of 3", "pictures.lbm" + dash + "2 of 3",
                                                "pictures.lbm" + dash + "2 of 3" + dash + "paused",
                                                "pictures.lbm" + dash + "2 of 3", "pictures.lbm" + dash + "3 of 3"}));
    ASSERT_EQ(fakePc.titles.size(), 5u);
    EXPECT_EQ(fakePc.titles[0].atNs, fakePc.frameMoves[0]);
    EXPECT_EQ(fakePc.titles[4].atNs, fakePc.frameMoves[2]);
    EXPECT_EQ(fakePc.titles[2].atNs, fakePc.pokes.front().atNs);

    // In file mode, each file by its own name; in a show, the show's.
    SetUp();
    Bytes two = testForm(0);
    append(two, testForm(1));
    std::string a = writeTempFile("title-a.lbm", two), b = writeTempFile("title-b.lbm", testForm(2));
    char* paths[] = {a.data(), b.data()};
    runFileShow(2, paths);
    titles.clear();
    for (auto& t : fakePc.titles) titles.push_back(t.text);
    std::string nameA = a.substr(a.rfind('/') + 1), nameB = b.substr(b.rfind('/') + 1);
    EXPECT_EQ(titles,
              (std::vector<std::string>{nameA + dash + "1 of 2", nameA + dash + "2 of 2", nameB + dash + "1 of 1"}));
    SetUp();
    Bytes exe(16, 'C');
    append(exe, two);
    scriptKeyAfterMove(2, 1'500'000'000, 27);
    ByteSource& source = sourceOf(exe, "/home/someone/holiday");
    seekSource(source, 16);
    runSlideshow(source, true, 16, int64_t(exe.size()));
    EXPECT_EQ(fakePc.titles.back().text, "holiday" + dash + "1 of 2");
}

// An animation is one picture of the show, whatever its frames (they play
// in its hold: animation_test.cpp). A bare Large Page file is one too.
TEST_F(Show, AnAnimationIsOnePictureOfTheShow) {
    Bytes anim = makeAnimCase({});
    std::vector<Bytes> frames = movingFrames(3, 320, 200, 8);
    Bytes lpf = makeLargePage(frames, 320, 200, oddPalette(256), 10, false);
    Bytes file = testForm(0);
    append(file, anim);
    append(file, wrappedLargePage(lpf));
    append(file, testForm(1));
    std::string a = writeTempFile("anim-show.lbm", file), b = writeTempFile("anim-show.anm", lpf);
    char* paths[] = {a.data(), b.data()};
    EXPECT_EQ(runFileShow(2, paths), 0);
    const std::string dash = " \u2014 ";
    std::vector<std::string> titles;
    for (auto& t : fakePc.titles) titles.push_back(t.text);
    std::string nameA = a.substr(a.rfind('/') + 1), nameB = b.substr(b.rfind('/') + 1);
    EXPECT_EQ(titles, (std::vector<std::string>{nameA + dash + "1 of 4", nameA + dash + "2 of 4", nameA + dash + "3 of 4",
                                                nameA + dash + "4 of 4", nameB + dash + "1 of 1"}));
    // The bare file's frames are the last picture on the screen.
    EXPECT_EQ(fakePc.frameMoves.size(), 5u);
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const Bytes& f) {
        return std::memcmp(fakePc.frameBuffer, f.data(), pictureSize) == 0;
    }));
}

// Files given in file mode are one show: the keys move across them. A file
// that failed is passed over, and said once; a pipe cannot be gone back into.
TEST_F(Show, KeysThatMoveAcrossFiles) {
    Bytes twoForms = testForm(0);
    append(twoForms, testForm(1));
    Bytes laterTwo = testForm(3);
    append(laterTwo, testForm(4));
    const std::string a = writeTempFile("across-a.lbm", twoForms), b = writeTempFile("across-b.lbm", testForm(2)),
                      c = writeTempFile("across-c.lbm", laterTwo), missing = "/nonexistent/missing.lbm";
    const std::string pipe = tempPath("across-pipe");
    const std::string cannotOpen = "Cannot open " + missing + ": No such file or directory\n";
    const std::string cannotGoBack = "Cannot go back in " + pipe + ": a pipe cannot be read again\n";
    const std::string noPicture = pipe + ": not an IFF picture (FORM PBM or ILBM); mkshow converts photos\n";
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<KeyPress> keys;
        std::vector<int> shown;
        std::string err;
        Bytes piped = {};
        std::string lastTitle = {};
    } cases[] = {
        {"Right through every file, and past the last the show ends",
         {a, b, c},
         {{0, 1500, right}, {1, 1500, right}, {2, 1500, right}, {3, 1500, right}, {4, 1500, right}},
         {0, 1, 2, 3, 4},
         ""},
        {"Left back across files; on the first picture it stays",
         {a, b, c},
         {{0, 1500, right},
          {1, 1500, right},
          {2, 1500, right},
          {3, 1500, left},
          {4, 1500, left},
          {5, 1500, left},
          {6, 1500, left},
          {6, 3000, escape}},
         {0, 1, 2, 3, 2, 1, 0},
         ""},
        {"Home from the last file",
         {a, b, c},
         {{0, 1500, right}, {1, 1500, right}, {2, 1500, home}, {3, 1500, escape}},
         {0, 1, 2, 0},
         ""},
        {"a file that failed is passed over both ways, and said once",
         {a, missing, b},
         {{0, 1500, right}, {1, 1500, right}, {2, 1500, left}, {3, 1500, right}, {4, 1500, escape}},
         {0, 1, 2, 1, 2},
         cannotOpen},
        {"no going back in a pipe, nor out of it",
         {a, pipe},
         {{0, 1500, right}, {1, 1500, right}, {2, 1500, left}, {2, 3000, right}, {3, 1500, left}, {3, 3000, escape}},
         {0, 1, 3, 4},
         cannotGoBack + cannotGoBack,
         laterTwo,
         pipe.substr(pipe.rfind('/') + 1) + " \u2014 2"},  // a pipe's pictures are not counted ahead
        // Known only when it is read.
        {"a pipe that holds no picture", {a, pipe}, {}, {0, 1}, noPicture, Bytes(300, 'x')},
    };
    // The show may close the pipe before the writer is done.
    auto oldSigpipe = signal(SIGPIPE, SIG_IGN);
    for (const Case& k : cases) {
        SetUp();
        unlink(pipe.c_str());
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        // The pipe's writer: two FORMs, then the end.
        std::thread writer([&] {
            FILE* f = std::fopen(pipe.c_str(), "wb");
            if (!f) return;
            if (!k.piped.empty()) std::fwrite(k.piped.data(), 1, k.piped.size(), f);
            std::fclose(f);
        });
        if (k.files.back() != pipe) {  // nobody opens it: let the writer go
            FILE* f = std::fopen(pipe.c_str(), "rb");
            std::fclose(f);
        }
        for (const KeyPress& p : k.keys)
            for (int code : p.codes) scriptKeyAfterMove(p.move, p.afterMs * 1'000'000, code);
        std::vector<char*> paths;
        for (const std::string& f : k.files) paths.push_back(const_cast<char*>(f.c_str()));
        ::testing::internal::CaptureStderr();
        int status = runFileShow(int(paths.size()), paths.data());
        std::string err = ::testing::internal::GetCapturedStderr();
        writer.join();
        EXPECT_EQ(status, k.err.empty() || k.err.find("Cannot go back") == 0 ? 0 : 1) << k.name;
        EXPECT_EQ(modesWere({0x13, 0x03}), true) << k.name;
        EXPECT_EQ(std::vector<int>(fakePc.movedFirst.begin(), fakePc.movedFirst.end()), k.shown) << k.name;
        EXPECT_EQ(err, k.err) << k.name;
        EXPECT_TRUE(fakePc.scriptedKeys.empty()) << k.name;
        if (!k.lastTitle.empty()) {
            EXPECT_EQ(fakePc.titles.back().text, k.lastTitle) << k.name;
        }
    }
    unlink(pipe.c_str());
    signal(SIGPIPE, oldSigpipe);
}

// Allocation outcomes are given in order; the last one repeats.
std::string allocationScript;
size_t allocationCalls;
void* scriptedAllocator(size_t count, size_t size) {
    char outcome = allocationScript[std::min(allocationCalls++, allocationScript.size() - 1)];
    return outcome == '+' ? std::calloc(count, size) : nullptr;
}

TEST_F(Show, AllocationFailures) {
    struct Case {
        const char* script;
        int forms;
        size_t shown;
        int messages;
        size_t calls;
    } cases[] = {
        {"-", 2, 0, 1, 1},    // before the first picture: the show ends
        {"+-+", 2, 2, 1, 4},  // after one: the next cycle tries again
        {"+--+", 2, 2, 2, 5},
        {"+-", 2, 1, 3, 4},  // failing for good ends the show after three
    };
    for (auto& c : cases) {
        SetUp();
        allocationScript = c.script;
        allocationCalls = 0;
        pictureAllocator = scriptedAllocator;
        Bytes file;
        for (int k = 0; k < c.forms; ++k) append(file, testForm(k));
        ::testing::internal::CaptureStderr();
        int status = show(file);
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string expected;
        for (int i = 0; i < c.messages; ++i) expected += "Cannot Allocate temporary buffer\n";
        EXPECT_EQ(status, 0) << c.script;
        EXPECT_EQ(err, expected) << c.script;
        EXPECT_EQ(fakePc.frameMoves.size(), c.shown) << c.script;
        EXPECT_EQ(allocationCalls, c.calls) << c.script;
        EXPECT_TRUE(modesWere({0x13, 0x03})) << c.script;
    }
}

}  // namespace
