// SPDX-License-Identifier: GPL-3.0-or-later
// Every kind of picture mkshow reads, each made here from one source picture
// by the Debian tools and converted; each compared with the source (where
// the format keeps every pixel) or with another decoder's reading of it.
#include "e2e.h"

namespace {

struct Fixture {
    const char* name;
    const char* make;       // shell, from src.png and src.ppm, making `name`
    // A null reference fits only a fixture that holds exactly the pixels of src.png; one that
    // reduces colours or loses detail has to be measured against another decoder's reading of the
    // same file.
    const char* reference;  // shell decoding `name` to ref-NAME.png by another decoder; null: src.png itself
    // Below 99 this is a floor in dB on the colours shown. At 99 the test drops the measure and
    // compares palette indices and palette bytes directly.
    double minimumPsnr;     // 99: the same picture exactly
};

// Made in the test folder; $S is src.png, $P src.ppm, $O the fixture, $R its reference.
const Fixture fixtures[] = {
    {"interlaced.png", "convert $S -interlace PNG PNG24:$O", nullptr, 99},
    {"deep.png", "convert $S -depth 16 PNG48:$O", nullptr, 99},
    {"grey.png", "convert $S -colorspace gray -depth 8 PNG8:$O", "convert $O -type TrueColor PNG24:$R", 99},
    {"palette.png", "convert $S -colors 64 PNG8:$O", "convert $O PNG24:$R", 99},
    {"baseline.jpg", "convert $S -quality 92 $O", "convert $O PNG24:$R", 38},
    {"progressive.jpg", "convert $S -quality 92 -interlace JPEG $O", "convert $O PNG24:$R", 38},
    // Its last scans, the lowest bits at the finest steps, are not decoded.
    {"finest.jpg", "convert $S -quality 100 -interlace JPEG $O", "convert $O PNG24:$R", 38},
    // Reduced 16 times: nor are its higher frequencies, but what shows of
    // the squares' edges still is (51 dB; 49 with the DC alone).
    {"finestwide.jpg", "convert -size 5200x400 pattern:checkerboard -quality 100 -interlace JPEG $O",
     "convert $O PNG24:$R", 50},
    // 180 KB of comments before the picture, each full of end markers: passed
    // over, and the picture read on, across the pieces in which the reader
    // takes the file.
    {"comments.jpg",
     "convert $S -quality 92 b.jpg && { head -c 2 b.jpg; for i in 1 2 3; do printf '\\377\\376\\352\\142'; "
     "awk 'BEGIN { for (i = 0; i < 30000; i++) printf \"\\377\\331\" }'; done; tail -c +3 b.jpg; } >$O",
     "convert $O PNG24:$R", 38},
    {"cmyk.jpg", "convert $S -quality 95 -colorspace CMYK $O", "convert $O -colorspace sRGB PNG24:$R", 35},
    {"pal.gif", "convert $S -colors 200 $O", "convert $O PNG24:$R", 99},
    {"ilace.gif", "convert $S -colors 200 -interlace GIF $O", "convert $O PNG24:$R", 99},
    {"rgb.bmp", "convert $S -alpha off BMP3:$O", nullptr, 99},
    {"pal8.bmp", "convert $S -colors 100 -type Palette BMP3:$O", "convert $O PNG24:$R", 99},
    {"lossless.webp", "cwebp -quiet -lossless $S -o $O", nullptr, 99},
    {"lossy.webp", "cwebp -quiet -q 90 $S -o $O", "dwebp -quiet $O -o $R", 40},
    {"photo.heic", "heif-enc -q 90 $S -o $O >/dev/null", "heif-convert $O $R >/dev/null", 40},
    {"still.avif", "avifenc -s 10 $S $O >/dev/null", "avifdec $O $R >/dev/null", 35},
    {"strips.tif", "pnmtotiff $P >$O 2>/dev/null", nullptr, 99},
    {"tiled.tif", "pnmtotiff $P 2>/dev/null >t.tif && tiffcp -c lzw -t -w 16 -l 16 t.tif $O", nullptr, 99},
    {"deep24.iff", "ppmtoilbm -24force $P >$O 2>/dev/null", "ilbmtoppm $O 2>/dev/null | pnmtopng >$R", 99},
    {"ham6.iff", "ppmtoilbm -hamforce $P >$O 2>/dev/null", "ilbmtoppm $O 2>/dev/null | pnmtopng >$R", 99},
    {"ham8.iff", "ppmtoilbm -hamforce -hambits 6 $P >$O 2>/dev/null", "ilbmtoppm $O 2>/dev/null | pnmtopng >$R", 99},
};

// Writes a binary PPM for the netpbm tools: a text header, then three bytes a pixel. The loop
// steps over four bytes and copies the first three, so alpha is dropped.
bool writePpm(const std::string& path, const TestImage& im) {
    std::string head = "P6\n" + std::to_string(im.width) + " " + std::to_string(im.height) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    for (size_t i = 0; i < im.rgba.size(); i += 4) bytes.insert(bytes.end(), &im.rgba[i], &im.rgba[i] + 3);
    return writeBytes(path, bytes);
}

// Replaces every occurrence, searching from the start again after each one. `by` must therefore
// not contain `what`, or the loop would never end.
std::string replaced(std::string s, const std::string& what, const std::string& by) {
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.replace(at, what.size(), by);
    return s;
}

// Fixtures and references are all converted by one mkshow run. As both sides of a comparison pass
// through the same scaling and colour reduction, a difference between them comes from how the file
// was decoded.
TEST_F(MkshowE2e, ReadsEveryKindOfPictureAsAnotherDecoderDoes) {
    TestImage source = quadrants(96, 72);
    ASSERT_TRUE(writePng(path("src.png"), source));
    ASSERT_TRUE(writePpm(path("src.ppm"), source));
    std::vector<std::string> args;
    for (const Fixture& f : fixtures) {
        // The reference keeps the fixture's full name, extension included, so that its output
        // cannot collide with the fixture's own: pal8.bmp gives pal8.lbm, and ref-pal8.bmp.png
        // gives ref-pal8.bmp.lbm.
        std::string ref = std::string("ref-") + f.name + ".png";
        std::string make = "cd " + quote(dir) + " && " + f.make;
        make = replaced(replaced(replaced(make, "$S", "src.png"), "$P", "src.ppm"), "$O", f.name);
        // A tool that is missing or fails ends the test here and prints its command, before mkshow
        // is run on an incomplete set.
        ASSERT_EQ(shell(make), 0) << make;
        args.push_back(path(f.name));
        if (f.reference) {
            std::string decode = "cd " + quote(dir) + " && " + replaced(replaced(f.reference, "$O", f.name), "$R", ref);
            ASSERT_EQ(shell(decode), 0) << decode;
            args.push_back(path(ref));
        }
    }
    // The source is converted too, as its output is what the rows without a reference are compared
    // with.
    args.push_back(path("src.png"));
    Result r = mkshow(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Cuts at the last dot, which matters for the references: ref-cmyk.jpg.png becomes
    // ref-cmyk.jpg.lbm, not ref-cmyk.lbm.
    auto lbm = [&](const std::string& name) { return path(name.substr(0, name.rfind('.')) + ".lbm"); };
    std::vector<Picture> src = readForms(path("src.lbm"));
    ASSERT_EQ(src.size(), 1u);
    for (const Fixture& f : fixtures) {
        std::vector<Picture> got = readForms(lbm(f.name));
        std::vector<Picture> want = f.reference ? readForms(lbm(std::string("ref-") + f.name + ".png")) : src;
        ASSERT_EQ(got.size(), 1u) << f.name;
        ASSERT_EQ(want.size(), 1u) << f.name;
        // Equality is stricter than a psnr of 99, which `psnr` also returns when only the low two
        // bits of palette bytes differ or when other indices show the same colours.
        if (f.minimumPsnr >= 99)
            EXPECT_TRUE(got[0] == want[0]) << f.name << ": " << psnr(got[0], want[0]) << " dB";
        else
            EXPECT_GE(psnr(got[0], want[0]), f.minimumPsnr) << f.name;
    }
}

// The same half-transparent picture goes in as PNG and as WebP, and both are held against a copy
// that convert has already laid on black.
TEST_F(MkshowE2e, TransparencyIsLaidOnBlack) {
    TestImage im = quadrants(64, 48);
    // Alpha rises from left to right over the left half: 0 in column 0, 128 in column 16, 248 in
    // column 31. Columns 32 to 63 keep the alpha they had.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x) im.rgba[(size_t(y) * 64 + x) * 4 + 3] = uint8_t(x * 8);
    ASSERT_TRUE(writePng(path("alpha.png"), im));
    // Without -exact, cwebp may change the colours under fully transparent pixels; with it the
    // WebP holds the same RGBA values as the PNG.
    ASSERT_EQ(shell("cd " + quote(dir) +
                    " && convert alpha.png -background black -flatten PNG24:flat.png && "
                    "cwebp -quiet -lossless -exact alpha.png -o alphaw.webp"),
              0);
    Result r = mkshow({path("alpha.png"), path("alphaw.webp"), path("flat.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Picture> flat = readForms(path("flat.lbm"));
    ASSERT_EQ(flat.size(), 1u);
    // A floor rather than equality leaves room for two blenders rounding partly transparent pixels
    // differently.
    for (const char* name : {"alpha.lbm", "alphaw.lbm"}) {
        std::vector<Picture> got = readForms(path(name));
        ASSERT_EQ(got.size(), 1u) << name;
        EXPECT_GE(psnr(got[0], flat[0]), 35) << name;  // ignoring alpha gives 23 dB
    }
}

// Nine kinds cut in two ways make 18 bad files, and three with false sizes make 21. With the good
// one mkshow gets 22 files and has to go on past each failure.
TEST_F(MkshowE2e, ABadFileOfEachKindGetsOneLineAndTheOthersAreStillConverted) {
    TestImage source = quadrants(96, 72);
    ASSERT_TRUE(writePng(path("good.png"), source));
    ASSERT_TRUE(writePpm(path("src.ppm"), source));
    ASSERT_EQ(shell("cd " + quote(dir) +
                    " && convert good.png ok.jpg && convert good.png -colors 100 ok.gif && convert good.png BMP3:ok.bmp"
                    " && cwebp -quiet good.png -o ok.webp && heif-enc good.png -o ok.heic >/dev/null"
                    " && avifenc -s 10 good.png ok.avif >/dev/null && pnmtotiff src.ppm >ok.tif 2>/dev/null"
                    " && ppmtoilbm -24force src.ppm >ok.iff 2>/dev/null"),
              0);
    std::vector<std::string> args;
    size_t bad = 0;
    for (const char* name :
         {"ok.jpg", "good.png", "ok.gif", "ok.bmp", "ok.webp", "ok.heic", "ok.avif", "ok.tif", "ok.iff"}) {
        std::vector<uint8_t> whole = readBytes(path(name));
        // Here the extension keeps its dot, as in ".jpg"; the cut's name uses it once without and
        // once with it.
        std::string ext = std::string(name).substr(std::string(name).find('.'));
        // Cut in half, and cut to its first 40 bytes.
        for (size_t keep : {whole.size() / 2, size_t(40)}) {
            // The kind is part of the stem, as in cut40-jpg.jpg. Without it the 40-byte cuts of
            // all nine kinds would share the output name cut40.lbm.
            std::string cut = "cut" + std::to_string(keep) + "-" + ext.substr(1) + ext;
            ASSERT_TRUE(writeBytes(path(cut), std::vector<uint8_t>(whole.begin(), whole.begin() + long(keep))));
            args.push_back(path(cut));
            ++bad;
        }
    }
    // Sizes that lie: a PNG and a BMP claiming 14142 x 14142, an IFF 4000 x 4000.
    ASSERT_TRUE(writeBytes(path("huge.png"), claimingSize(readBytes(path("good.png")), 14142, 14142)));
    std::vector<uint8_t> bmp = readBytes(path("ok.bmp"));
    // A BMP stores its height little-endian from offset 22, so these bytes read 0x373E, which is
    // 14142. The two higher bytes and the width of 96 stay as they were.
    bmp[22] = 0x3E, bmp[23] = 0x37;  // the height
    ASSERT_TRUE(writeBytes(path("tall.bmp"), bmp));
    std::vector<uint8_t> iff = readBytes(path("ok.iff"));
    // Width and height are the first two big-endian words of the BMHD, and 0x0FA0 is 4000. Offset
    // 20 is right only while BMHD is the first chunk: 12 bytes of FORM header, then 8 of chunk
    // header.
    iff[20] = 0x0F, iff[21] = 0xA0, iff[22] = 0x0F, iff[23] = 0xA0;
    ASSERT_TRUE(writeBytes(path("large.iff"), iff));
    for (const char* name : {"huge.png", "tall.bmp", "large.iff"}) args.push_back(path(name)), ++bad;
    // The good file must stay last: the loop over error lines below leaves out the final argument,
    // and its conversion shows that earlier failures did not stop the run.
    args.push_back(path("good.png"));
    Result r = mkshow(args);
    // One failed picture is enough for exit status 1, even though another was converted.
    EXPECT_EQ(r.status, 1);
    // One line for each bad file and one for the summary: 22 line ends for 21 bad files. A reason
    // spread over two lines would break this count.
    EXPECT_EQ(size_t(std::count(r.err.begin(), r.err.end(), '\n')), bad + 1) << r.err;
    EXPECT_EQ(r.err.find(" )"), std::string::npos) << "a library's line break left in a reason:\n" << r.err;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        EXPECT_NE(r.err.find("Cannot read " + args[i] + ": "), std::string::npos) << args[i] << "\n" << r.err;
    EXPECT_NE(r.err.find(std::to_string(bad) + " of " + std::to_string(bad + 1) + " pictures failed"),
              std::string::npos);
    EXPECT_EQ(readForms(path("good.lbm")).size(), 1u);
}

}  // namespace
