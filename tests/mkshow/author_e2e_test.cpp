// SPDX-License-Identifier: GPL-3.0-or-later
// The author's show made by the real mkshow: the settings in the show's
// FORMs (and netpbm still reading every FORM), the captions drawn into the
// pixels, --list, -r, a show made anew in place, and -a keeping them.
#include <sstream>

#include "authoring.h"
#include "e2e.h"
#include "iffwrite.h"
#include "settings.h"

namespace {

TestImage stripes(int w, int h) {
    TestImage im = filledImage(w, h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.set(x, y, uint8_t((x / 8) % 2 * 200), 40, uint8_t((y / 8) % 2 * 200));
    return im;
}

long coreOf() { return long(fs::file_size(VGASHOW)); }

// Every FORM of a show (or a file of FORMs) as bytes.
std::vector<std::vector<uint8_t>> formsOf(const std::string& path, long offset) {
    std::vector<uint8_t> all = readBytes(path);
    std::vector<std::vector<uint8_t>> forms;
    for (size_t at = size_t(offset); at + 8 <= all.size();) {
        size_t size = 8 + (size_t(be32(&all[at + 4])) + 1) / 2 * 2;
        forms.emplace_back(all.begin() + long(at), all.begin() + long(std::min(at + size, all.size())));
        at += size;
    }
    return forms;
}

PictureSettings settingsOf(const std::vector<uint8_t>& form) {
    FormPlace p = placeOf(form);
    PictureSettings s;
    if (p.settingsSize) readPictureSettings(&form[p.settingsAt], p.settingsSize, s);
    return s;
}

Picture decoded(const std::vector<uint8_t>& form) {
    Picture p{std::vector<uint8_t>(pictureSize), std::vector<uint8_t>(paletteCapacity)};
    ByteSource s;
    sourceOfMemory(s, form.data(), form.size());
    readPicture(s, p.pixels.data(), widthLimit, heightLimit, p.palette.data(), paletteCapacity);
    return p;
}

// The entry of the palette whose 6-bit colour lies nearest to grey g.
int nearestTo(const Picture& p, int g) {
    int best = 0, bestDistance = 1 << 30;
    for (int e = 0; e < 256; ++e) {
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d += (p.palette[size_t(e) * 3 + c] / 4 - g) * (p.palette[size_t(e) * 3 + c] / 4 - g);
        if (d < bestDistance) best = e, bestDistance = d;
    }
    return best;
}

// A JPEG whose EXIF says when it was taken (in the EXIF IFD, as cameras
// write it).
std::vector<uint8_t> jpegTakenOn(const TestImage& image, const char* dateTime) {
    std::vector<uint8_t> jpeg = jpegBytes(image);
    auto w16 = [](std::vector<uint8_t>& v, unsigned x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); };
    auto w32 = [&](std::vector<uint8_t>& v, unsigned x) { w16(v, x & 0xFFFF), w16(v, x >> 16); };
    std::vector<uint8_t> tiff{'I', 'I'};
    w16(tiff, 42), w32(tiff, 8);
    w16(tiff, 1), w16(tiff, 0x8769), w16(tiff, 4), w32(tiff, 1), w32(tiff, 26), w32(tiff, 0);
    w16(tiff, 1), w16(tiff, 0x9003), w16(tiff, 2), w32(tiff, 20), w32(tiff, 44), w32(tiff, 0);
    tiff.insert(tiff.end(), dateTime, dateTime + 20);
    std::vector<uint8_t> app1{0xFF, 0xE1};
    size_t length = 2 + 6 + tiff.size();
    app1.insert(app1.end(), {uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

class Author : public MkshowE2e {};

// The settings ride in each picture's FORM and the show's in the first,
// before the BODY, and netpbm's ilbmtoppm still reads every FORM as the
// viewer does, passing over them.
TEST_F(Author, TheSettingsRideInTheShowAndNetpbmReadsEveryPicture) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(160, 120)));
    ASSERT_TRUE(writeJpeg(path("b.jpg"), stripes(128, 72)));
    ASSERT_TRUE(writePng(path("c.png"), quadrants(64, 48)));
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), "--title", "Summer by the sea", "--shuffle", "--once",
                       "--hold", "8", path("a.png"), "--hold", "2", "--fade", "0", "--caption", "Beach at dawn",
                       path("b.jpg"), path("c.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<uint8_t>> forms = formsOf(path("show"), coreOf());
    ASSERT_EQ(forms.size(), 3u);
    struct Want {
        uint8_t flags;
        uint32_t hold, fade;
        const char* caption;
    } want[] = {{holdGiven, 8000, 0, ""},
                {holdGiven | fadeGiven, 2000, 0, "Beach at dawn"},
                {holdGiven | fadeGiven, 2000, 0, ""}};
    for (size_t i = 0; i < forms.size(); ++i) {
        PictureSettings s = settingsOf(forms[i]);
        EXPECT_EQ(s.flags, want[i].flags) << i;
        EXPECT_EQ(s.holdMs, want[i].hold) << i;
        if (s.flags & fadeGiven) {
            EXPECT_EQ(s.fadeMs, want[i].fade) << i;
        }
        EXPECT_STREQ(s.caption, want[i].caption) << i;
        ShowSettings wide;
        EXPECT_EQ(showSettingsOf(forms[i], wide), i == 0) << i;
        if (i == 0) {
            EXPECT_EQ(wide.flags, shuffleShow | showOnce);
            EXPECT_STREQ(wide.title, "Summer by the sea");
        }
        // netpbm: the colours the CMAP gives each pixel.
        std::string one = path("form" + std::to_string(i) + ".iff"), ppm = path("form.ppm");
        ASSERT_TRUE(writeBytes(one, forms[i]));
        std::string said = path("ilbmtoppm.txt");
        ASSERT_EQ(shell("ilbmtoppm " + quote(one) + " >" + quote(ppm) + " 2>" + quote(said)), 0) << i;
        // It names the chunks it does not know, and passes over them.
        std::istringstream words(slurp(said));
        for (std::string line; std::getline(words, line);)
            if (line.find("VPIC") != std::string::npos || line.find("VSHW") != std::string::npos) {
                EXPECT_EQ(line.substr(line.size() - 10), "- skipping") << line;
            }
        std::vector<uint8_t> got = readBytes(ppm);
        const std::string header = "P6\n320 200\n255\n";
        ASSERT_GE(got.size(), header.size() + size_t(pictureSize) * 3);
        EXPECT_EQ(std::string(got.begin(), got.begin() + long(header.size())), header);
        Picture p = decoded(forms[i]);
        bool same = true;
        for (int k = 0; k < pictureSize && same; ++k)
            for (int c = 0; c < 3; ++c)
                same = same && got[header.size() + size_t(k) * 3 + c] == p.palette[p.pixels[k] * 3 + c];
        EXPECT_TRUE(same) << "FORM " << i << " as ilbmtoppm reads it";
    }

    // --list tells it all.
    r = mkshow({"--list", path("show")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, path("show") +
                         ": 3 pictures, shuffled, played once; title \"Summer by the sea\"\n"
                         "1  320 x 200  hold 8 s  fade 1.02 s\n"
                         "2  320 x 200  hold 2 s  fade 0 s  \"Beach at dawn\"\n"
                         "3  320 x 200  hold 2 s  fade 0 s\n");

    // Without any of the options a show is as it always was: no chunk of
    // the show's own.
    r = mkshow({"--viewer", VGASHOW, "-o", path("plain"), path("a.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<uint8_t>> plain = formsOf(path("plain"), coreOf());
    ASSERT_EQ(plain.size(), 1u);
    FormPlace place = placeOf(plain[0]);
    EXPECT_EQ(place.settingsSize + place.showSize, 0u);
}

// A caption is drawn into the bottom rows in the picture's own colours
// nearest to white and to black; another takes its place, and none gives
// the picture back as it was.
TEST_F(Author, CaptionsAreDrawnIntoThePicture) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(320, 240)));
    Picture bare = expected(path("a.png"));
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), "--caption", "Beach at dawn", path("a.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> form = formsOf(path("show"), coreOf()).at(0);
    Picture captioned = decoded(form);
    EXPECT_EQ(captioned.palette, bare.palette);
    const int white = nearestTo(bare, 63), black = nearestTo(bare, 0);
    int letters = 0, outline = 0, firstChanged = heightLimit;
    for (int k = 0; k < pictureSize; ++k) {
        if (captioned.pixels[k] == bare.pixels[k]) continue;
        firstChanged = std::min(firstChanged, k / widthLimit);
        letters += captioned.pixels[k] == white;
        outline += captioned.pixels[k] == black;
        EXPECT_TRUE(captioned.pixels[k] == white || captioned.pixels[k] == black) << k;
    }
    // One line of 13 characters, centred, above a margin of 2 rows.
    EXPECT_EQ(firstChanged, 189);
    EXPECT_GT(letters, 13 * 10);
    EXPECT_GT(outline, letters);
    for (int k = 0; k < pictureSize; ++k)
        if (k % widthLimit < (320 - 13 * 8) / 2 - 1 || k % widthLimit > (320 + 13 * 8) / 2) {
            ASSERT_EQ(captioned.pixels[k], bare.pixels[k]) << k;
        }

    // Made anew in place with another caption: drawn on the picture as it
    // was, not over the old one.
    r = mkshow({"--viewer", VGASHOW, "-o", path("show"), "--caption", "Hills", path("show")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = mkshow({"--viewer", VGASHOW, "-o", path("fresh"), "--caption", "Hills", path("a.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(decoded(formsOf(path("show"), coreOf()).at(0)) == decoded(formsOf(path("fresh"), coreOf()).at(0)));
    r = mkshow({"--viewer", VGASHOW, "-o", path("show"), "--captions", "none", path("show")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(decoded(formsOf(path("show"), coreOf()).at(0)) == bare);
}

// --captions name and date: the file's name, an IFF picture's own NAME,
// the date the photo was taken.
TEST_F(Author, CaptionsFromNamesAndDates) {
    ASSERT_TRUE(writePng(path("harbour at noon.png"), gradient(64, 48)));
    ASSERT_TRUE(writeBytes(path("taken.jpg"), jpegTakenOn(stripes(64, 48), "2025:07:14 10:30:00")));
    Bytes pixels(pictureSize, 3), palette(768, 90);
    IffPicture pic;
    pic.pixels = pixels.data();
    pic.palette = palette.data();
    ASSERT_TRUE(
        writeBytes(path("painted.lbm"), formWith(pic, fourCC("PBM "), {{fourCC("NAME"), Bytes{'K', 'i', 'n', 'g'}}})));
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), "--captions", "name", path("harbour at noon.png"),
                       path("painted.lbm"), "--captions", "date", path("taken.jpg"), path("harbour at noon.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<uint8_t>> forms = formsOf(path("show"), coreOf());
    ASSERT_EQ(forms.size(), 4u);
    EXPECT_STREQ(settingsOf(forms[0]).caption, "harbour at noon");
    EXPECT_STREQ(settingsOf(forms[1]).caption, "King");
    EXPECT_STREQ(settingsOf(forms[2]).caption, "2025-07-14");
    EXPECT_STREQ(settingsOf(forms[3]).caption, "");  // a PNG has no date taken
}

// A show among its own pictures is made anew: a picture added, its
// settings kept; -a keeps a picture's too.
TEST_F(Author, AShowMadeAnewKeepsWhatItHad) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(64, 48)));
    ASSERT_TRUE(writePng(path("b.png"), quadrants(64, 48)));
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), "--title", "Ours", "--hold", "3", path("a.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = mkshow({"--viewer", VGASHOW, "-o", path("show"), path("show"), "--hold", "4", path("b.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote " + path("show") + ": a slideshow of 2 pictures\n");
    std::vector<std::vector<uint8_t>> forms = formsOf(path("show"), coreOf());
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(settingsOf(forms[0]).holdMs, 3000u);
    EXPECT_EQ(settingsOf(forms[1]).holdMs, 4000u);
    ShowSettings wide;
    ASSERT_TRUE(showSettingsOf(forms[0], wide));
    EXPECT_STREQ(wide.title, "Ours");
    EXPECT_FALSE(showSettingsOf(forms[1], wide));
    // Other pictures are still never written over.
    r = mkshow({"--viewer", VGASHOW, "-o", path("a.png"), path("a.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot write " + path("a.png") + ": it is one of the pictures\n");

    // A picture made with its settings keeps them when appended by hand.
    r = mkshow({"--hold", "1.5", path("b.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(shell(quote(path("show")) + " -a " + quote(path("b.lbm")) + " >/dev/null"), 0);
    forms = formsOf(path("show"), coreOf());
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(settingsOf(forms[2]).holdMs, 1500u);
}

// -r reads sub-folders, each in its place; without it a folder of folders
// says so.
TEST_F(Author, SubFolders) {
    fs::create_directories(path("trip/day2"));
    fs::create_directories(path("trip/day10"));
    ASSERT_TRUE(writePng(path("trip/day10/x.png"), filledImage(32, 24, 200, 0, 0)));
    ASSERT_TRUE(writePng(path("trip/day2/x.png"), filledImage(32, 24, 0, 200, 0)));
    ASSERT_TRUE(writePng(path("trip/day3.png"), filledImage(32, 24, 0, 0, 200)));
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), "-r", path("trip")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Picture> inShow = readForms(path("show"), coreOf());
    ASSERT_EQ(inShow.size(), 3u);
    EXPECT_TRUE(inShow[0] == expected(path("trip/day2/x.png")));
    EXPECT_TRUE(inShow[1] == expected(path("trip/day3.png")));
    EXPECT_TRUE(inShow[2] == expected(path("trip/day10/x.png")));

    fs::remove(path("trip/day3.png"));
    r = mkshow({"--viewer", VGASHOW, "-o", path("show2"), path("trip")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "Cannot read " + path("trip") + ": no pictures in it, only folders (-r reads them too)");
}

TEST_F(Author, WrongShowOptionsAreRefused) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(40, 30)));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--hold", "x", path("a.png")}, "mkshow: --hold takes a number of seconds from 0 to 86400, as 2.5\n"},
        {{"--fade", "61", path("a.png")}, "mkshow: --fade takes a number of seconds from 0 to 60, as 0.5 (0: a cut)\n"},
        {{"--captions", "colour", path("a.png")}, "mkshow: --captions takes name, date or none\n"},
        {{path("a.png"), "--caption", "late"}, "mkshow: --caption is for the picture named after it, and none is\n"},
        {{"--shuffle", path("a.png")}, "mkshow: --shuffle, --once and --title are a show's: they need -o SHOW\n"},
    };
    for (const Case& c : cases) {
        Result r = mkshow(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"a.png"}));
}

}  // namespace
