// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile files: each is named on one line, what it would cost is refused
// before anything is reserved, and the others are converted; the odd
// corners of the formats are read as other programs read them.
#include "e2e.h"
#include "hostile.h"
#include "sniff.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

std::string lineOf(const std::string& text, const std::string& start) {
    size_t at = text.find(start);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

TEST_F(MkshowE2e, HostileFilesAreNamedOnALineEachAndTheOthersConverted) {
    ASSERT_TRUE(writePng(path("good.png"), quadrants(64, 48)));
    // Solid 8000 x 6000 pictures in a few hundred bytes, and one whose
    // header says 64 x 64 of its 8000 x 6000 frame.
    ASSERT_EQ(shell("cd " + quote(dir) +
                    " && ppmmake gray50 8000 6000 | pnmtopng >solid.png && avifenc -s 10 solid.png solid.avif"
                    " >/dev/null && heif-enc -q 10 solid.png -o solid-hevc.heic >/dev/null && rm solid.png"
                    " && convert good.png tiny.avif"),
              0);
    std::vector<uint8_t> lie = readBytes(path("solid.avif"));
    for (size_t at = 0; at + 16 <= lie.size(); ++at)
        if (std::memcmp(&lie[at], "ispe", 4) == 0)
            for (int i = 0; i < 8; ++i) lie[at + 8 + i] = uint8_t(i % 4 == 3 ? 64 : 0);
    ASSERT_TRUE(writeBytes(path("lie.avif"), lie));
    // A damaged AV1 stream: dav1d has its say.
    std::vector<uint8_t> damaged = readBytes(path("tiny.avif"));
    for (size_t at = 0; at + 4 <= damaged.size(); ++at)
        if (std::memcmp(&damaged[at], "mdat", 4) == 0)
            for (size_t k = at + 8; k < damaged.size(); ++k) damaged[k] ^= 0x5A;
    ASSERT_TRUE(writeBytes(path("damaged.avif"), damaged));
    struct Case {
        std::string name;
        HostileBytes bytes;  // empty: made above
        std::string reason;  // empty: converted
    };
    std::vector<Case> cases = {
        {"literal.bmp", bmpLongLiteral(16, 4), ""},  // a run past its row's end
        {"masks.bmp", bmpMasked(4, 2, 0xFFFFFFFF, 0xFF00, 0xFF, 0x12345678), ""},
        {"huge.bmp", bmpClaiming(50000000, 4), "it claims 50000000 × 4 pixels in 126 bytes"},
        {"wide.bmp", bmpRuns(3997733, 23, 30), "it claims 3997733 × 23 pixels in 2506 bytes"},
        {"frame.gif", gifFrame(1, 1, 65535, 65535, true),
         "damaged GIF (a frame of 65535 × 65535 pixels on a screen of 1 × 1)"},
        {"row.gif", gifFrame(1, 1, 65535, 65535, false), ""},  // decoded down to the screen's foot only
        {"scans.jpg", progressiveJpeg(4000, 3000, 2000), "damaged JPEG (more than 100 scans)"},
        {"big.jpg", progressiveJpeg(14000, 14000, 1), "it claims 14000 × 14000 pixels in 383305 bytes"},
        {"solid.avif", {}, "it claims 8000 × 6000 pixels in " + std::to_string(fs::file_size(path("solid.avif"))) +
                               " bytes"},
        {"solid-hevc.heic", {}, "it claims 8000 × 6000 pixels in " + std::to_string(fs::file_size(path("solid-hevc.heic"))) +
                               " bytes"},
        {"lie.avif", {}, "damaged HEIC or AVIF picture (it holds a frame larger than its 64 × 64 pixels)"},
        {"damaged.avif", {}, "damaged HEIC or AVIF picture ("},
    };
    std::vector<std::string> args;
    for (const Case& c : cases) {
        if (!c.bytes.empty()) {
            ASSERT_TRUE(writeBytes(path(c.name), c.bytes));
        }
        args.push_back(path(c.name));
    }
    args.push_back(path("good.png"));
    // Before, the first took mkshow down with SIGSEGV, the second with SIGFPE,
    // the GIF took 97 s and the AVIFs 300 MB to 2.5 GB each.
    Result r = mkshow(args, "ulimit -t 60");
    EXPECT_EQ(r.status, 1) << r.err;
    size_t failing = 0;
    for (const Case& c : cases) {
        std::string stem = c.name.substr(0, c.name.find('.'));
        if (c.reason.empty()) {
            EXPECT_NE(r.out.find("Wrote " + path(stem + ".lbm") + "\n"), std::string::npos) << c.name << "\n" << r.err;
            continue;
        }
        ++failing;
        EXPECT_EQ(lineOf(r.err, "Cannot read " + path(c.name) + ": ").rfind("Cannot read " + path(c.name) + ": " + c.reason, 0),
                  0u)
            << c.name << "\n"
            << r.err;
    }
    // Nothing but the lines for the files and the count: no library's own.
    EXPECT_EQ(size_t(std::count(r.err.begin(), r.err.end(), '\n')), failing + 1) << r.err;
    EXPECT_NE(r.out.find("Wrote " + path("good.lbm")), std::string::npos);
}

TEST_F(MkshowE2e, APictureInOneLargeStripCostsWhatItsRowsDo) {
    if (sanitized) GTEST_SKIP() << "196 megapixels take minutes under the sanitizers: left out";
    // 14000 x 14000 in one Deflate strip of 570 KB: 588 MB decoded whole,
    // 1.35 GB as the strip and the band it was given in.
    ASSERT_TRUE(writeBytes(path("strip.tif"), tiffStrips(14000, 14000, 14000)));
    ASSERT_TRUE(writePng(path("good.png"), quadrants(64, 48)));
    Result r = mkshow({path("strip.tif"), path("good.png")}, "ulimit -v 400000; ulimit -t 60");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote " + path("strip.lbm") + "\nWrote " + path("good.lbm") + "\n");
}

TEST_F(MkshowE2e, ReadsTheOddCornersOfTheFormatsAsOtherProgramsDo) {
    // Each file and what it must look like: a PNG of the same pixels, from
    // ImageMagick or from literal values.
    // A run-length BMP's literal run of 255 pixels, as ImageMagick reads it.
    ASSERT_TRUE(writeBytes(path("literal.bmp"), bmpLongLiteral(255, 1)));
    // Colour masks of all 32 bits and of 26: red 0x12345678 of 0xFFFFFFFF is
    // 18 of 255, and all of 26 bits is 255.
    ASSERT_TRUE(writeBytes(path("all32.bmp"), bmpMasked(8, 8, 0xFFFFFFFF, 0xFF00, 0xFF, 0x12345678)));
    ASSERT_TRUE(writePng(path("all32-like.png"), filledImage(8, 8, 18, 0x56, 0x78)));
    ASSERT_TRUE(writeBytes(path("wide26.bmp"), bmpMasked(8, 8, 0xFFFFFFC0, 0x3F, 0, 0xFFFFFFC0)));
    ASSERT_TRUE(writePng(path("wide26-like.png"), filledImage(8, 8, 255, 0, 0)));
    // 16-bit CMYK, which libtiff's RGBA interface does not read.
    ASSERT_TRUE(writePng(path("photo.png"), quadrants(96, 72)));
    ASSERT_EQ(shell("cd " + quote(dir) +
                    " && convert literal.bmp literal-like.png && convert photo.png -colorspace CMYK -depth 16 cmyk.tif"
                    " && convert cmyk.tif -colorspace sRGB -depth 8 cmyk-like.png"),
              0);
    std::vector<std::string> args;
    for (const char* stem : {"literal", "all32", "wide26"}) {
        args.push_back(path(std::string(stem) + ".bmp"));
        args.push_back(path(std::string(stem) + "-like.png"));
    }
    args.push_back(path("cmyk.tif"));
    args.push_back(path("cmyk-like.png"));
    Result r = mkshow(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* stem : {"literal", "all32", "wide26", "cmyk"}) {
        std::vector<Picture> got = readForms(path(std::string(stem) + ".lbm")),
                             like = readForms(path(std::string(stem) + "-like.lbm"));
        ASSERT_EQ(got.size(), 1u) << stem;
        ASSERT_EQ(like.size(), 1u) << stem;
        // ImageMagick's CMYK to sRGB is its own; the others are the same pixels.
        if (std::string(stem) == "cmyk")
            EXPECT_GE(psnr(got[0], like[0]), 35) << stem;
        else
            EXPECT_TRUE(got[0] == like[0]) << stem << ": " << psnr(got[0], like[0]) << " dB";
    }
}

TEST_F(MkshowE2e, NamesAndBytesFromFilesReachTheTerminalEscaped) {
    ASSERT_TRUE(writePng(path("good.png"), quadrants(32, 24)));
    const std::string evil = "x\033]0;PWNED\a\033[2J\033[31mRED";
    fs::copy_file(path("good.png"), path(evil + ".png"));
    fs::copy_file(path("good.png"), path("two\nlines.png"));
    ASSERT_TRUE(writeBytes(path("t.iff"), {'F', 'O', 'R', 'M', 0, 0, 0, 12, 033, '[', '2', 'J', 0, 0, 0, 0}));
    ASSERT_TRUE(writeBytes(path("not\xff.txt"), {'h', 'i'}));
    Result r = mkshow({path(evil + ".png"), path("two\nlines.png"), path("t.iff"), path("not\xff.txt")});
    EXPECT_EQ(r.status, 1);
    const std::string d = path("");
    EXPECT_EQ(r.out, "Wrote " + d + "x\\033]0;PWNED\\a\\033[2J\\033[31mRED.lbm\nWrote " + d + "two\\nlines.lbm\n");
    EXPECT_EQ(r.err, "Cannot read " + d +
                         "t.iff: an IFF file of type \"\\033[2J\", not a picture (mkshow reads FORM PBM and ILBM)\n"
                         "Cannot read " + d + "not\xEF\xBF\xBD.txt: " + notAPicture +
                         "\n2 of 4 pictures failed\n");
}

}  // namespace
