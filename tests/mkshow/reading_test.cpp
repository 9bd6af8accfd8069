// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "convert.h"
#include "inputs.h"
#include "sniff.h"
#include "testpictures.h"

namespace {

// Checks three steps of reading a picture: telling its kind from its first bytes, putting file
// names in order, and turning a photo as its Exif data says. The first two call sniffKind and
// naturalLess on values in memory. The last sends a JPEG file through convertPicture and looks at
// the finished screen, where layout finds the quadrants from the size the turned picture should
// have.
TEST(Reading, KnowsTheKindFromTheFirstBytes) {
    struct Case {
        // A string with an explicit length, since many heads contain zero bytes, where a plain
        // literal would end.
        std::string head;
        Kind kind;
    };
    // Several kinds have a near miss beside them: a BMP whose header size is 0x29 instead of 0x28,
    // a RIFF file that holds sound, an ftyp brand of a film. Some literals are split because a hex
    // escape swallows every hex digit after it, such as the f of ftyp or the E of ELF.
    for (const Case& c :
         {Case{"\xFF\xD8\xFF\xE0", Kind::jpeg}, Case{"\x89PNG\r\n\x1A\n", Kind::png}, Case{"GIF89a", Kind::gif},
          Case{"GIF87a", Kind::gif}, Case{std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0", 18), Kind::bmp},
          Case{std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x29\0\0\0", 18), Kind::unknown},
          Case{std::string("RIFF\0\0\0\0WEBPVP8 ", 16), Kind::webp},
          Case{std::string("RIFF\0\0\0\0WAVEfmt ", 16), Kind::unknown},
          Case{std::string("\0\0\0\x18"
                           "ftypheic\0\0\0\0mif1heic",
                           24),
               Kind::heif},
          Case{std::string("\0\0\0\x1C"
                           "ftypavif\0\0\0\0avifmif1miaf",
                           28),
               Kind::heif},
          Case{std::string("\0\0\0\x14"
                           "ftypmp42\0\0\0\0isom",
                           20),
               Kind::unknown},
          Case{std::string("II*\0", 4), Kind::tiff}, Case{std::string("MM\0*", 4), Kind::tiff},
          Case{std::string("FORM\0\0\0\0ILBM", 12), Kind::iff},
          Case{"\x7F"
               "ELF\x02\x01",
               Kind::program},
          Case{"8BPS\0\x01", Kind::unknown}, Case{"hello\n", Kind::unknown}}) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.head.data());
        EXPECT_EQ(sniffKind(bytes, c.head.size()), c.kind) << c.head;
    }
}

TEST(Reading, NamesInNaturalOrder) {
    // Digits count as numbers, so 2 comes before 10, and case is ignored, so B follows a. img2a
    // and img02b have the same number, and the letter after it decides.
    std::vector<std::string> names{"img10.jpg", "img2.jpg", "IMG1.jpg", "img02b.jpg", "a.jpg", "img2a.jpg", "B.jpg"};
    std::sort(names.begin(), names.end(), naturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "B.jpg", "IMG1.jpg", "img2.jpg", "img2a.jpg", "img02b.jpg",
                                               "img10.jpg"}));
}

// The colour of each quadrant's centre of what the screen shows, as 'R',
// 'G', 'B', 'W' or '?'.
std::string layout(const ScreenPicture& pic, int w, int h) {
    Placement p = fitToScreen(w, h, false);
    std::string out;
    for (bool bottom : {false, true})
        for (bool right : {false, true}) {
            // Quarter points of the placed picture, not of the screen, so the bars do not shift
            // them.
            int x = p.dstX + p.dstW / 4 + (right ? p.dstW / 2 : 0), y = p.dstY + p.dstH / 4 + (bottom ? p.dstH / 2 : 0);
            const uint8_t* c = &pic.palette[pic.pixels[y * 320 + x] * 3];
            // One threshold is enough for colours that are either full or absent, and it leaves
            // room for JPEG and palette errors. A mixture such as yellow gives '?'.
            bool r = c[0] > 150, g = c[1] > 150, b = c[2] > 150;
            out += r && g && b ? 'W' : r && !g && !b ? 'R' : !r && g && !b ? 'G' : !r && !g && b ? 'B' : '?';
        }
    return out;
}

TEST(Reading, TurnsAPhotoTheWayItsCameraStoodAsTheExifSays) {
    TestImage im = quadrants(64, 32);  // R G / B W, stored sideways by the camera
    std::string path = testing::TempDir() + "/mkshow-orientation-" + std::to_string(getpid()) + ".jpg";
    struct Case {
        int orientation;
        int width, height;
        const char* layout;
    };
    // Orientation 8 asks for a quarter turn anticlockwise: R G / B W becomes G W / R B, "GWRB".
    for (bool bigEndian : {true, false})
        for (Case c : {Case{1, 64, 32, "RGBW"}, Case{2, 64, 32, "GRWB"}, Case{3, 64, 32, "WBGR"},
                       Case{4, 64, 32, "BWRG"}, Case{5, 32, 64, "RBGW"}, Case{6, 32, 64, "BRWG"},
                       Case{7, 32, 64, "WGBR"}, Case{8, 32, 64, "GWRB"}, Case{9, 64, 32, "RGBW"}}) {
            ASSERT_TRUE(writeBytes(path, jpegWithOrientation(im, c.orientation, bigEndian)));
            auto pic = std::make_unique<ScreenPicture>();
            std::string why;
            // These default options must place the picture as layout's own fitToScreen call does,
            // or the sampled points would miss the quadrants.
            ASSERT_TRUE(convertPicture(path.c_str(), {}, *pic, why)) << why;
            EXPECT_EQ(layout(*pic, c.width, c.height), c.layout)
                << "orientation " << c.orientation << (bigEndian ? " MM" : " II");
        }
    std::filesystem::remove(path);
}

}  // namespace
