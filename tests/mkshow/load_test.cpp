// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "load.h"
#include "testpictures.h"

namespace {

// Each test writes small pictures into a folder of its own, reads them back through loadImage and
// checks the result or the reason given for failure. The test pictures are four coloured
// quadrants, which layout boils down to a four-letter string, so a whole orientation is checked
// with one comparison. SetUp makes the folder before each test and TearDown removes it with all it
// holds, so no test sees another's files.
class LoadTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folders.
        dir = std::filesystem::temp_directory_path() / ("mkshow-load-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const char* name) { return (dir / name).string(); }
    std::filesystem::path dir;
};

// Quadrants of distinct colours show a swapped channel, a flip or a turn.
TestImage quadrants(int w, int h) {
    TestImage im = filledImage(w, h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Exactly one of the four tests below holds for a pixel. At 64 x 32 the right half
            // starts at x = 32 and the bottom half at y = 16.
            bool right = x >= w / 2, bottom = y >= h / 2;
            if (!right && !bottom) im.set(x, y, 255, 0, 0);
            if (right && !bottom) im.set(x, y, 0, 255, 0);
            if (!right && bottom) im.set(x, y, 0, 0, 255);
            if (right && bottom) im.set(x, y, 255, 255, 255);
        }
    return im;
}

// The colour of a quadrant's centre as 'R', 'G', 'B', 'W' or '?'.
char quadrant(const RgbaImage& im, bool right, bool bottom) {
    // Taken from the loaded size, so it also fits a turned picture: 64 x 32 is sampled at x 16 or
    // 48 and y 8 or 24, far from the edges where JPEG blurs.
    int x = im.width / 4 + (right ? im.width / 2 : 0), y = im.height / 4 + (bottom ? im.height / 2 : 0);
    const uint8_t* p = &im.pixels[(size_t(y) * im.width + x) * 4];
    // The margins allow for the small colour errors of a lossy format. Alpha is not looked at.
    auto hi = [](uint8_t v) { return v > 200; };
    auto lo = [](uint8_t v) { return v < 55; };
    if (hi(p[0]) && lo(p[1]) && lo(p[2])) return 'R';
    if (lo(p[0]) && hi(p[1]) && lo(p[2])) return 'G';
    if (lo(p[0]) && lo(p[1]) && hi(p[2])) return 'B';
    if (hi(p[0]) && hi(p[1]) && hi(p[2])) return 'W';
    return '?';
}

std::string layout(const RgbaImage& im) {
    // Reading order: top left, top right, bottom left, bottom right. The untouched picture gives
    // "RGBW".
    return {quadrant(im, false, false), quadrant(im, true, false), quadrant(im, false, true), quadrant(im, true, true)};
}

TEST_F(LoadTest, ReadsEveryFormat) {
    TestImage im = quadrants(64, 32);
    struct Format {
        const char* name;
        std::function<bool(const std::string&, const TestImage&)> write;
    };
    for (const Format& f : {Format{"q.png", writePng}, Format{"q.jpg", writeJpeg}, Format{"q.bmp", writeBmp},
                            Format{"q.gif", writeGif}}) {
        ASSERT_TRUE(f.write(path(f.name), im)) << f.name;
        RgbaImage loaded;
        std::string why;
        // An ASSERT, since layout indexes the pixels and must not run after a failed load.
        ASSERT_TRUE(loadImage(path(f.name).c_str(), loaded, why)) << f.name << ": " << why;
        EXPECT_EQ(loaded.width, 64) << f.name;
        EXPECT_EQ(loaded.height, 32) << f.name;
        EXPECT_EQ(layout(loaded), "RGBW") << f.name;
    }
}

TEST_F(LoadTest, TurnsAPhotoTheWayItsCameraStoodAsTheExifSays) {
    TestImage im = quadrants(64, 32);  // R G / B W, stored sideways by the camera
    struct Case {
        int orientation;
        int width, height;
        const char* layout;
    };
    // Exif data may be in either byte order, so each orientation is tried in both. Orientation 6
    // asks for a quarter turn clockwise: R G / B W becomes B R / W G, "BRWG", and 64 x 32 becomes
    // 32 x 64. The value 9 lies outside Exif's 1 to 8 and must leave the picture as stored.
    for (bool bigEndian : {true, false})
        for (Case c : {Case{1, 64, 32, "RGBW"}, Case{2, 64, 32, "GRWB"}, Case{3, 64, 32, "WBGR"},
                       Case{4, 64, 32, "BWRG"}, Case{5, 32, 64, "RBGW"}, Case{6, 32, 64, "BRWG"},
                       Case{7, 32, 64, "WGBR"}, Case{8, 32, 64, "GWRB"}, Case{9, 64, 32, "RGBW"}}) {
            ASSERT_TRUE(writeBytes(path("o.jpg"), jpegWithOrientation(im, c.orientation, bigEndian)));
            RgbaImage loaded;
            std::string why;
            ASSERT_TRUE(loadImage(path("o.jpg").c_str(), loaded, why)) << why;
            EXPECT_EQ(loaded.width, c.width) << "orientation " << c.orientation;
            EXPECT_EQ(loaded.height, c.height) << "orientation " << c.orientation;
            EXPECT_EQ(layout(loaded), c.layout) << "orientation " << c.orientation << (bigEndian ? " MM" : " II");
        }
}

TEST_F(LoadTest, SaysWhyAFileCannotBeRead) {
    ASSERT_TRUE(writePng(path("good.png"), quadrants(64, 64)));
    // The first 60 bytes hold the whole signature (8 bytes) and IHDR chunk (25), so the cut file
    // still passes for a PNG and fails only later.
    std::vector<uint8_t> png = readBytes(path("good.png"));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    for (const Case& c :
         {Case{"empty.png", {}, "not a picture"}, Case{"text.jpg", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a picture"},
          Case{"cut.png", std::vector<uint8_t>(png.begin(), png.begin() + 60), "damaged or unsupported picture ("}}) {
        ASSERT_TRUE(writeBytes(path(c.name), c.bytes));
        RgbaImage loaded;
        std::string why;
        EXPECT_FALSE(loadImage(path(c.name).c_str(), loaded, why)) << c.name;
        // Only the start is compared, which leaves the detail after the bracket open.
        EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << c.name << ": " << why;
    }
    RgbaImage loaded;
    std::string why;
    EXPECT_FALSE(loadImage(path("missing.png").c_str(), loaded, why));
    // The system's own text for ENOENT.
    EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
