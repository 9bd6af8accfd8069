// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "driver.h"
#include "fakepc.h"
#include "iff.h"
#include "pbmform.h"
#include "selfexe.h"
#include "show.h"
#include "iffwrite.h"
#include "settings.h"
#include "usage.h"

namespace {

const std::string intro =
    "This demo requires a VGA video card.\n\n"
    "To pause and unpause during the slideshow, press any key.\n"
    "To exit, type ESCAPE or CONTROL-C.\n\n"
    "Press any key to begin.";

// A bare MZ core of 64 bytes: one page, 64 bytes in it.
Bytes mzCore() {
    Bytes core(64, 0xCC);
    const uint8_t header[] = {'M', 'Z', 64, 0, 1, 0};
    std::memcpy(core.data(), header, sizeof header);
    return core;
}

struct Outcome {
    int status;
    std::string out, err;
};

class Driver : public ::testing::Test {
protected:
    std::string name(const char* what) {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + what;
    }
    void SetUp() override {
        resetFakePc();
        fakePc.recordPorts = false;
        loopsPerMs = 0;
        pictureAllocator = std::calloc;
        std::memset(loadedPalette, 0, 768);
        fakePc.exePath = writeTempFile(name("exe"), mzCore());
    }
    // As main does: the entry's result goes to exitProgram.
    Outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), "vgashow");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = -1000;
        try {
            exitProgram(vgashowMain(int(args.size()), argv.data()));
        } catch (const FakeExit& e) {
            status = e.status;
        }
        std::string out = ::testing::internal::GetCapturedStdout();
        return {status, out, ::testing::internal::GetCapturedStderr()};
    }
    std::vector<int> modes() {
        std::vector<int> seen;
        for (auto& m : fakePc.modeSets) seen.push_back(m.value);
        return seen;
    }
};

TEST_F(Driver, MissingPictureFileIs255AfterTheBannerAlone) {
    // Only the whole argument is an option: these are all paths (other
    // arguments led by a hyphen are refused before the driver runs).
    for (const char* arg : {"/nonexistent/pictures.lbm", "./-cx", "./-a", "-", "c", ""}) {
        SetUp();
        Outcome r = run({arg, "-c"});
        EXPECT_EQ(r.status, 255) << arg;
        EXPECT_EQ(r.out, banner) << arg;
        EXPECT_TRUE(modes().empty()) << arg;
    }
}

TEST_F(Driver, AnUnreadableOwnExecutableIsSaidInTheModesThatNeedIt) {
    const std::string start = "Cannot read its own file /nonexistent/vgashow (No such file or directory): ";
    const std::pair<std::vector<std::string>, std::string> runs[] = {
        {{}, start + "the pictures inside cannot be shown\n"},
        {{"-c"}, start + "it cannot be stripped\n"},
        {{"-A", "x"}, start + "nothing can be appended to it\n"},
    };
    for (const auto& [args, err] : runs) {
        SetUp();
        fakePc.exePath = "/nonexistent/vgashow";
        Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, err);
        EXPECT_TRUE(modes().empty());
    }
}

// File mode does not read the program's own file.
TEST_F(Driver, FileModeShowsItsFileWithoutTheOwnExecutable) {
    fakePc.exePath = "/nonexistent/vgashow";
    std::string pictures = writeTempFile(name("pictures"), testForm(0));
    Outcome r = run({pictures});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(modes(), (std::vector<int>{0x13, 0x03}));
    EXPECT_EQ(fakePc.frameMoves.size(), 1u);
}

Bytes fileBytes(const std::string& path) {
    Bytes data;
    FILE* f = std::fopen(path.c_str(), "rb");
    for (int c; f && (c = std::getc(f)) != EOF;) data.push_back(uint8_t(c));
    if (f) std::fclose(f);
    return data;
}

// An upper-case letter selects the same maintenance mode: same output, same
// executable afterwards, and no show. Run in a directory of its own, as
// strip mode writes its temporary file into the current one.
TEST_F(Driver, MaintenanceOptionsIgnoreCase) {
    char dir[] = "/tmp/vgashow-driver-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Bytes withPicture = mzCore();
    append(withPicture, testForm(0));
    std::string pictures = writeTempFile(name("pictures"), testForm(1));
    for (auto [lower, upper] : {std::pair{"-c", "-C"}, std::pair{"-a", "-A"}}) {
        Outcome results[2];
        Bytes exeAfter[2];
        for (int i = 0; i < 2; ++i) {
            SetUp();
            fakePc.exePath = writeTempFile(name("exe"), withPicture);
            results[i] = run({i ? upper : lower, pictures});
            exeAfter[i] = fileBytes(fakePc.exePath);
            EXPECT_EQ(results[i].status, 0) << lower;
            EXPECT_TRUE(modes().empty()) << lower;
            EXPECT_TRUE(fakePc.keyTests.empty()) << lower;
        }
        EXPECT_EQ(results[0].out, results[1].out) << lower;
        EXPECT_EQ(exeAfter[0], exeAfter[1]) << lower;
    }
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);
}

TEST_F(Driver, CtrlCAtTheKeyWaitSetsTextModeAndEndsWithZero) {
    Bytes exe = mzCore();
    append(exe, testForm(0));
    fakePc.exePath = writeTempFile(name("exe"), exe);
    scriptKey(0, fakeCtrlC);
    Outcome r = run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + intro);
    EXPECT_EQ(modes(), std::vector<int>{0x03});
    EXPECT_TRUE(fakePc.keysRead.empty());
}

TEST_F(Driver, ABareCoreSaysHowToAppendPicturesAndEndsWithTwo) {
    Outcome r = run({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "No pictures are appended to " + fakePc.exePath + ": add some with \"" + fakePc.exePath +
                         " -a PICTURE.lbm...\", or make a show with mkshow\n");
    EXPECT_TRUE(modes().empty());
    EXPECT_TRUE(fakePc.keyTests.empty());
}

// The empty viewer page opened by itself: -a is no advice in a browser,
// its chooser is.
TEST_F(Driver, AnEmptyPageSaysHowToMakeAWebShow) {
    fakePc.showIsPage = true;
    Outcome r = run({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err,
              "No pictures are in this page: choose IFF pictures below, or drop them on it, to show them here "
              "(they go nowhere else). A web show to hand on is made with mkshow: "
              "\"mkshow -o holiday.html PICTURE...\"\n");
    EXPECT_TRUE(modes().empty());
}

TEST_F(Driver, SelfContainedShowLoopsFromTheCore) {
    Bytes exe = mzCore();
    append(exe, testForm(0));
    append(exe, testForm(1));
    fakePc.exePath = writeTempFile(name("exe"), exe);
    // An extended key starts the show, read whole: nothing of it is left to
    // pause the first hold.
    scriptKey(0, 0);
    scriptKey(0, 72);
    scriptKey(17'000'000'000, 27);  // in the third picture's hold: picture 0 again
    Outcome r = run({});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(fakePc.keysRead.size(), 3u);
    EXPECT_EQ(fakePc.keysRead[1].value, 72);
    EXPECT_EQ(fakePc.keysRead[1].atNs, 0);
    EXPECT_EQ(fakePc.modeSets.at(0).atNs, 0);  // the show began after both codes
    EXPECT_TRUE(fakePc.pokes.empty());         // never paused
    EXPECT_EQ(fakePc.frameMoves.size(), 3u);
    EXPECT_EQ(std::memcmp(fakePc.frameBuffer, testPixels(0).data(), 64000), 0);
    EXPECT_EQ(modes(), (std::vector<int>{0x13, 0x03}));
}

// The show measures where its pictures end in 64 bits: past a picture of
// 2.3 GB (a sparse file) the one after it still comes.
TEST_F(Driver, SelfContainedShowOver2GiB) {
    const uint32_t big = 2'300'000'000u;
    Bytes exe = mzCore();
    append(exe, testForm(0));
    Bytes second = testForm(1);
    putBE32(second, fourCC("ANNO"));
    putBE32(second, big);
    uint32_t size = uint32_t(second.size() - 8) + big;
    for (int i = 0; i < 4; ++i) second[4 + i] = uint8_t(size >> (24 - 8 * i));
    append(exe, second);
    fakePc.exePath = writeTempFile(name("exe"), exe);
    FILE* f = std::fopen(fakePc.exePath.c_str(), "r+b");
    ASSERT_EQ(fseeko(f, off_t(exe.size()) + big, SEEK_SET), 0);
    Bytes third = testForm(2);
    std::fwrite(third.data(), 1, third.size(), f);
    std::fclose(f);
    scriptKey(0, 'k');
    scriptKey(17'000'000'000, 27);  // in the third picture's hold
    Outcome r = run({});
    std::remove(fakePc.exePath.c_str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fakePc.frameMoves.size(), 3u);
    EXPECT_EQ(std::memcmp(fakePc.frameBuffer, testPixels(2).data(), 64000), 0);
}

// Ctrl-C ends the show at its moment, wherever the show stands: in the
// calibration, a fade, the hold, a pause.
TEST_F(Driver, CtrlCDuringTheShowSetsTextModeAndEndsWithZero) {
    struct Case {
        const char* where;
        int64_t atNs;
        bool pause;
    } cases[] = {{"calibration", 100'000'000, false},
                 {"fade", 1'500'000'000, false},
                 {"hold", 3'000'000'000, false},
                 {"pause", 4'000'000'000, true}};
    for (auto& c : cases) {
        SetUp();
        Bytes exe = mzCore();
        append(exe, testForm(0));
        fakePc.exePath = writeTempFile(name("exe"), exe);
        scriptKey(0, 'k');
        if (c.pause) scriptKey(3'000'000'000, ' ');
        scriptKey(c.atNs, fakeCtrlC);
        // The handler leaves through exitProgram: the buffer in use is freed
        // here, as the process's end would free it.
        static void* inUse;
        inUse = nullptr;
        pictureAllocator = [](size_t count, size_t size) { return inUse = std::calloc(count, size); };
        Outcome r = run({});
        pictureAllocator = std::calloc;
        std::free(inUse);
        // The one picture would loop for ever: only the handler ends this show.
        EXPECT_EQ(r.status, 0) << c.where;
        EXPECT_EQ(modes(), (std::vector<int>{0x13, 0x03})) << c.where;
        EXPECT_GE(fakePc.modeSets.back().atNs, c.atNs) << c.where;
        // Nothing waited after it: the clock stands where it came.
        EXPECT_EQ(fakePc.realNs - fakePc.epochNs, c.atNs) << c.where;
        EXPECT_EQ(!fakePc.pokes.empty(), c.pause) << c.where;
        EXPECT_TRUE(fakePc.scriptedKeys.empty()) << c.where;
    }
}

TEST_F(Driver, CtrlCInFileModeTakesTheDefaultAction) {
    std::string pictures = writeTempFile(name("pictures"), testForm(0));
    scriptKey(3'000'000'000, fakeCtrlC);
    static void* inUse;
    pictureAllocator = [](size_t count, size_t size) { return inUse = std::calloc(count, size); };
    bool killed = false;
    ::testing::internal::CaptureStdout();
    try {
        std::string arg0 = "vgashow";
        char* argv[] = {arg0.data(), pictures.data(), nullptr};
        vgashowMain(2, argv);
    } catch (const FakeExit& e) {
        killed = e.killedBySigint;
    }
    ::testing::internal::GetCapturedStdout();
    pictureAllocator = std::calloc;
    std::free(inUse);
    EXPECT_TRUE(killed);
    EXPECT_EQ(modes(), std::vector<int>{0x13});  // nothing restores the text mode
}

// Names reach the terminal made safe, as ls -b shows them: a name cannot set
// the terminal's title, clear it or colour it, and each failure stays one
// line; the window's title gets the same.
TEST_F(Driver, NamesAreMadeSafeForTheTerminal) {
    const std::string hostile = "x\033]0;PWNED\007\033[2J\033[31mRED";
    const std::string shown = "x\\033]0;PWNED\\a\\033[2J\\033[31mRED";
    const std::string picture = writeTempFile(name("pic") + hostile + ".lbm", testForm(0));
    const std::string photo = writeTempFile(name("two\nlines") + ".jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J'});
    const std::string missing = "/nonexistent/" + hostile + ".lbm";
    Outcome r = run({missing, photo, picture});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot open /nonexistent/" + shown + ".lbm: No such file or directory\n" +
                         tempPath(name("two\\nlines")) +
                         ".jpg: not an IFF picture (FORM PBM or ILBM); mkshow converts photos\n");
    ASSERT_FALSE(fakePc.titles.empty());
    const std::string base = tempPath(name("pic")).substr(std::string(::testing::TempDir()).size());
    EXPECT_EQ(fakePc.titles.front().text, base + shown + ".lbm \u2014 1 of 1");
}

// File mode shows every file given, in order, once: a file that cannot be
// opened or holds no picture is named on stderr and passed over; the status
// is 255 when no file could be opened, 1 when any file failed, else 0. Later
// arguments are files, "-c" and "-a" too.
TEST_F(Driver, FileModeTakesEveryFile) {
    std::string dir = std::string(::testing::TempDir()) + name("dir");
    std::filesystem::create_directories(dir);
    const std::string a = writeTempFile(name("a.lbm"), [] {
        Bytes two = testForm(0);
        append(two, testForm(1));
        return two;
    }());
    const std::string b = writeTempFile(name("b.lbm"), testForm(2));
    const std::string photo =
        writeTempFile(name("photo.jpg"), Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'});
    const std::string empty = writeTempFile(name("empty.lbm"), {});
    const std::string missing = "/nonexistent/missing.lbm";
    auto cannotOpen = [](const std::string& path, const char* why) {
        return "Cannot open " + path + ": " + why + "\n";
    };
    auto noPicture = [](const std::string& path) {
        return path + ": not an IFF picture (FORM PBM or ILBM); mkshow converts photos\n";
    };
    auto noPictures = [](const std::string& path) {
        return path + ": no IFF pictures in this folder (FORM PBM or ILBM); mkshow converts photos\n";
    };
    struct Case {
        std::vector<std::string> files;
        int status;
        std::string err;
        std::vector<int> shown;
    } cases[] = {
        {{a, b}, 0, "", {0, 1, 2}},
        {{b, a, b}, 0, "", {2, 0, 1, 2}},
        {{a, missing, b}, 1, cannotOpen(missing, "No such file or directory"), {0, 1, 2}},
        {{missing}, 255, cannotOpen(missing, "No such file or directory"), {}},
        {{dir}, 1, noPictures(dir), {}},
        {{missing, dir}, 1, noPictures(dir) + cannotOpen(missing, "No such file or directory"), {}},
        {{dir, b}, 1, noPictures(dir), {2}},
        {{photo}, 1, noPicture(photo), {}},
        {{empty}, 1, noPicture(empty), {}},
        {{missing, photo}, 1, cannotOpen(missing, "No such file or directory") + noPicture(photo), {}},
        {{b, photo, "-c", "-a", b},
         1,
         noPicture(photo) + cannotOpen("-c", "No such file or directory") +
             cannotOpen("-a", "No such file or directory"),
         {2, 2}},
    };
    Bytes exeBefore = mzCore();
    for (auto& c : cases) {
        SetUp();
        Outcome r = run(c.files);
        std::string what = c.files[0] + " and " + std::to_string(c.files.size() - 1) + " more";
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.out, banner) << what;
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(std::vector<int>(fakePc.movedFirst.begin(), fakePc.movedFirst.end()), c.shown) << what;
        // Nothing to show: no window at all.
        std::vector<int> window = {0x13, 0x03};
        EXPECT_EQ(modes(), c.shown.empty() ? std::vector<int>() : window) << what;
        EXPECT_TRUE(fakePc.ctrlCHandler == nullptr);
        EXPECT_EQ(fileBytes(fakePc.exePath), exeBefore);
    }
    std::filesystem::remove_all(dir);
}

// A folder, as a file manager passes one, stands for the IFF pictures in it
// (told by their first bytes, whatever their names) in the natural order of
// their names, in its place among the other arguments; what else it holds
// is passed over in silence.
TEST_F(Driver, AFolderGivesItsPicturesInTheNaturalOrderOfTheirNames) {
    const std::string dir = tempPath(name("pictures")), other = writeTempFile(name("other.lbm"), testForm(5));
    std::filesystem::create_directories(dir + "/inner");
    auto put = [&](const std::string& file, const Bytes& data) {
        FILE* f = std::fopen((dir + "/" + file).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    };
    put("img10.lbm", testForm(3));
    put("img2.iff", testForm(1));
    put("IMG1.LBM", testForm(0));
    put("img2b", testForm(2));  // no extension, still a picture
    put("notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    put("photo.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1});
    put(".hidden.lbm", testForm(7));
    put("inner/deeper.lbm", testForm(8));
    // Never opened for the show, nor waited on.
    ASSERT_EQ(mkfifo((dir + "/waiting.lbm").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::vector<int> shown;
    } cases[] = {
        {{dir}, {0, 1, 2, 3}},
        {{dir + "/"}, {0, 1, 2, 3}},
        {{other, dir, other}, {5, 0, 1, 2, 3, 5}},
    };
    for (auto& c : cases) {
        SetUp();
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
        EXPECT_EQ(std::vector<int>(fakePc.movedFirst.begin(), fakePc.movedFirst.end()), c.shown) << c.args[0];
    }
    std::filesystem::remove_all(dir);
    std::remove(other.c_str());
}

}  // namespace

namespace {

// A picture with the show's settings, as mkshow makes the first picture of
// a show (here after its BODY: the show finds them wherever they stand).
Bytes formWithShowSettings(int k, const ShowSettings& wide) {
    Bytes pixels = testPixels(k), palette = testPalette(k);
    IffPicture pic;
    pic.pixels = pixels.data();
    pic.palette = palette.data();
    pic.compression = 0;
    return formWith(pic, fourCC("PBM "), {}, {{showSettingsId, showSettingsData(wide)}});
}

// The introduction is the show's title, when it has one, and the prompt,
// without the program's banner; played once, the show ends after its last
// picture.
TEST_F(Driver, AShowWithATitleAndPlayedOnce) {
    ShowSettings wide;
    wide.flags = showOnce;
    std::strcpy(wide.title, "Summer by the sea, 2025");
    Bytes exe = mzCore();
    append(exe, formWithShowSettings(0, wide));
    append(exe, testForm(1));
    fakePc.exePath = writeTempFile(name("exe"), exe);
    scriptKey(0, 'k');
    Outcome r = run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("Summer by the sea, 2025\n\nPress any key to begin.\n"));
    EXPECT_EQ(fakePc.frameMoves.size(), 2u);
    EXPECT_EQ(modes(), (std::vector<int>{0x13, 0x03}));
}

// The viewer's options come before the files, or alone to a self-contained
// show; a wrong one is said before anything else happens.
TEST_F(Driver, TheViewersOptions) {
    Bytes two = testForm(0);
    append(two, testForm(1));
    std::string pictures = writeTempFile(name("pictures"), two);
    Outcome r = run({"--hold", "0.5", "--fade", "0", pictures});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(fakePc.frameMoves.size(), 2u);
    // Cut out of the first after its half second, straight to the second.
    EXPECT_EQ(fakePc.frameMoves[1] - fakePc.frameMoves[0], 5 * delayNs(100));

    // A self-contained show shuffled from the command line: a new order each
    // round.
    SetUp();
    Bytes exe = mzCore();
    for (int k = 0; k < 3; ++k) append(exe, testForm(k));
    fakePc.exePath = writeTempFile(name("exe"), exe);
    scriptKey(0, 'k');
    scriptKey(int64_t(30.5e9), 27);
    fakePc.randomSeed = 5;
    r = run({"--shuffle", "--hold", "1", "--fade", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + intro + "\n");
    EXPECT_GE(fakePc.movedFirst.size(), 6u);
    for (size_t i = 1; i < fakePc.movedFirst.size(); ++i) EXPECT_NE(fakePc.movedFirst[i], fakePc.movedFirst[i - 1]);

    struct Wrong {
        std::vector<std::string> args;
        std::string err;
    } wrong[] = {{{"--hold"}, "vgashow: --hold needs a value (vgashow --help lists the options)\n"},
                 {{"--hold", "x", pictures}, "vgashow: --hold takes a number of seconds from 0 to 86400, as 2.5: x\n"},
                 {{"--fade", "61", pictures}, "vgashow: --fade takes a number of seconds from 0 to 60, as 0.5 (0: a cut): 61\n"}};
    for (const Wrong& w : wrong) {
        SetUp();
        std::vector<std::string> args = w.args;
        args.insert(args.begin(), "vgashow");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(answerConventions(int(argv.size()), argv.data()), 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), w.err);
    }
    // After "--", a file may be called anything.
    std::vector<std::string> args = {"vgashow", "--hold", "1", "--", "-x"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(answerConventions(int(argv.size()), argv.data()), -1);
    args = {"vgashow", "--hold", "1", "-x"};
    argv.clear();
    for (auto& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(answerConventions(int(argv.size()), argv.data()), 2);
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
