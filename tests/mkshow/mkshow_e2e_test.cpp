// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as a user meets it: pictures beside their photos, shows,
// options and refusals.
#include <set>

#include "e2e.h"
#include "sniff.h"

namespace {

// Runs mkshow on small pictures that each test writes for itself, then checks its exit status, its
// messages and the files it leaves. The pictures are read back with readForms and compared with
// what expected gives for the same input. In a show that reading starts at the viewer's own file
// size, because the viewer's bytes come first and the pictures follow them. Status 0 means that
// everything was made, 1 that some picture failed, and 2 that the command was refused before any
// work.
TestImage stripes(int w, int h) {
    static const uint8_t colours[][3] = {{250, 20, 20}, {20, 200, 40}, {30, 60, 220}, {240, 230, 40}, {10, 10, 10}};
    TestImage im = filledImage(w, h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Squares of 8 x 8 pixels take their colour from the sum of their column and row, so
            // equal colours run along diagonals. Pixel (20, 9) is in column 2, row 1: entry 3, the
            // yellow.
            const uint8_t* c = colours[(x / 8 + y / 8) % 5];
            im.set(x, y, c[0], c[1], c[2]);
        }
    return im;
}

// One unreadable file among five must not stop the other four: they are written, the failure is
// named and counted, and the status is still 1.
TEST_F(MkshowE2e, ConvertsEachPictureBesideItAndTheViewerReadsBackTheQuantisedPicture) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(160, 120)));   // 4:3
    ASSERT_TRUE(writeJpeg(path("b.jpg"), gradient(256, 144)));  // 16:9
    ASSERT_TRUE(writeGif(path("c.gif"), stripes(96, 128)));     // 3:4
    ASSERT_TRUE(writeBmp(path("d.bmp"), gradient(200, 150)));
    ASSERT_TRUE(writeBytes(path("bad.png"), {'n', 'o', 't', '\n'}));
    Result r = mkshow({path("a.png"), path("b.jpg"), path("c.gif"), path("d.bmp"), path("bad.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot read " + path("bad.png") + ": " + notAPicture + "\n1 of 5 pictures failed\n");
    for (const char* name : {"a.png", "b.jpg", "c.gif", "d.bmp"}) {
        // From a C string, this constructor keeps the first character only: "a.png" gives "a" and
        // so a.lbm. A new input here needs a stem of one letter.
        std::string input = path(name), lbm = path(std::string(name, 1) + ".lbm");
        EXPECT_NE(r.out.find("Wrote " + lbm + "\n"), std::string::npos) << r.out;
        std::vector<Picture> back = readForms(lbm);
        ASSERT_EQ(back.size(), 1u) << lbm;
        EXPECT_TRUE(back[0] == expected(input)) << lbm;
    }
    EXPECT_FALSE(fs::exists(path("bad.lbm")));
}

// Checks the bytes themselves at fixed offsets, not through readForms, so a change in the order or
// size of the chunks shows up here.
TEST_F(MkshowE2e, WritesTheChunksTheViewersUsualPicturesHaveAndItsOwnMark) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(64, 48)));
    ASSERT_EQ(mkshow({path("a.png")}).status, 0);
    std::vector<uint8_t> f = readBytes(path("a.lbm"));
    // The FORM header takes 12 bytes, BMHD 8 + 20, CMAP 8 + 768, ANNO 8 + 14 and the head of BODY
    // 8. This has to be an ASSERT, since the lines below index f without looking at its size.
    ASSERT_GT(f.size(), 12u + 28 + 776 + 22 + 8);
    auto text = [&](size_t at) { return std::string(f.begin() + long(at), f.begin() + long(at) + 4); };
    auto be32 = [&](size_t at) { return uint32_t(f[at]) << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3]; };
    EXPECT_EQ(text(0), "FORM");
    // The length in a FORM leaves out its own 8 bytes of header, and an odd length is followed by
    // a pad byte: 1001 would mean a file of 1010 bytes.
    EXPECT_EQ(be32(4) + 8 + (be32(4) & 1), f.size());
    EXPECT_EQ(text(8), "PBM ");
    EXPECT_EQ(text(12), "BMHD");
    EXPECT_EQ(be32(16), 20u);
    const uint8_t* bmhd = &f[20];
    EXPECT_EQ(bmhd[0] << 8 | bmhd[1], 320);
    EXPECT_EQ(bmhd[2] << 8 | bmhd[3], 200);
    EXPECT_EQ(bmhd[8], 8);   // nPlanes
    EXPECT_EQ(bmhd[10], 1);  // ByteRun1
    // Pixels 5 wide and 6 high make 320 x 200 a 4:3 picture: 1600 to 1200.
    EXPECT_EQ(bmhd[14], 5);  // xAspect
    EXPECT_EQ(bmhd[15], 6);  // yAspect
    EXPECT_EQ(text(40), "CMAP");
    EXPECT_EQ(be32(44), 768u);
    EXPECT_EQ(text(48 + 768), "ANNO");
    EXPECT_EQ(std::string(f.begin() + 48 + 768 + 8, f.begin() + 48 + 768 + 8 + be32(48 + 768 + 4)), "Made by mkshow");
    // The note's 14 characters are an even number, so no pad byte comes between it and BODY, which
    // starts at 838. A note of odd length would move it by one more.
    EXPECT_EQ(text(48 + 768 + 8 + 14), "BODY");
}

TEST_F(MkshowE2e, FillCropsInsteadOfBarsAndColoursAreLimited) {
    // At 32:9 this is far wider than the 4:3 screen, so it has to be either cropped or given bars.
    ASSERT_TRUE(writePng(path("wide.png"), gradient(320, 90)));
    Result r = mkshow({"--fill", "--colors", "16", path("wide.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Picture> back = readForms(path("wide.lbm"));
    ASSERT_EQ(back.size(), 1u);
    std::set<uint32_t> colours;
    for (int i = 0; i < pictureSize; ++i) {
        // A pixel is an index into the palette, three bytes an entry. The set collects colours,
        // not indices, so two entries of the same colour count once.
        const uint8_t* c = &back[0].palette[back[0].pixels[i] * 3];
        colours.insert(c[0] << 16 | c[1] << 8 | c[2]);
    }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_TRUE(back[0].pixels == expected(path("wide.png"), {true, 16}).pixels);
    // Without --fill the same picture has bars: its top row is black.
    ASSERT_EQ(mkshow({path("wide.png")}).status, 0);
    back = readForms(path("wide.lbm"));
    ASSERT_EQ(back.size(), 1u);
    for (int x = 0; x < 320; ++x) ASSERT_EQ(back[0].palette[back[0].pixels[x] * 3 + 1], 0) << x;
}

// The status is 1 for the GIF that breaks off after its signature, yet the show is made from the
// other two, in the order given.
TEST_F(MkshowE2e, MakesAShowThatCarriesEveryPictureThatCouldBeRead) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(160, 120)));
    ASSERT_TRUE(writeJpeg(path("b.jpg"), stripes(128, 72)));
    ASSERT_TRUE(writeBytes(path("bad.gif"), {'G', 'I', 'F', '8', '9', 'a', 1}));
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), path("a.png"), path("bad.gif"), path("b.jpg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot read " + path("bad.gif") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Wrote " + path("show") + ": a slideshow of 2 pictures"), std::string::npos) << r.out << r.err;
    long core = long(fs::file_size(VGASHOW));
    std::vector<Picture> shownPictures = readForms(path("show"), core);
    ASSERT_EQ(shownPictures.size(), 2u);
    EXPECT_TRUE(shownPictures[0] == expected(path("a.png")));
    EXPECT_TRUE(shownPictures[1] == expected(path("b.jpg")));
    EXPECT_EQ(access(path("show").c_str(), X_OK), 0);
    std::vector<uint8_t> show = readBytes(path("show")), viewer = readBytes(VGASHOW);
    // This reads as many bytes of the show as the viewer has; the two pictures found beyond that
    // point prove the show is long enough.
    EXPECT_TRUE(std::equal(viewer.begin(), viewer.end(), show.begin()));
    // Nothing left behind beside the show.
    EXPECT_EQ(names(), (std::vector<std::string>{"a.png", "b.jpg", "bad.gif", "show"}));
}

// The messages are compared whole: a line for each picture with its own reason, then one for the
// show in place of the count of failures. The old show must stay the same to the byte.
TEST_F(MkshowE2e, LeavesAnOldShowAloneWhenNoPictureCanBeRead) {
    fs::copy_file(VGASHOW, path("show"));
    std::vector<uint8_t> old = readBytes(path("show"));
    ASSERT_TRUE(writeBytes(path("bad.png"), {1, 2, 3}));
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), path("bad.png"), path("missing.jpg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot read " + path("bad.png") + ": " + notAPicture + "\nCannot read " + path("missing.jpg") +
                         ": No such file or directory\nCannot make " + path("show") +
                         ": none of the pictures could be read\n");
    EXPECT_TRUE(readBytes(path("show")) == old);
    EXPECT_EQ(names(), (std::vector<std::string>{"bad.png", "show"}));
}

TEST_F(MkshowE2e, RefusesWhatItCannotDo) {
    // A picture that converts without trouble, so that each refusal comes from the arguments
    // alone.
    ASSERT_TRUE(writePng(path("a.png"), gradient(40, 30)));
    struct Case {
        std::vector<std::string> args;
        std::string errStart;
    };
    for (const Case& c :
         {Case{{}, "Usage: mkshow"}, Case{{"--colors", "1", path("a.png")}, "mkshow: --colors takes"},
          Case{{"--colors", "300", path("a.png")}, "mkshow: --colors takes"},
          Case{{"--frobnicate", path("a.png")}, "mkshow: unknown option --frobnicate"},
          Case{{"--viewer", path("none"), "-o", path("s"), path("a.png")}, "Cannot find the viewer " + path("none")}}) {
        Result r = mkshow(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
    }
    // No .lbm and no show: a refused command leaves nothing behind, though its picture was good.
    EXPECT_EQ(names(), (std::vector<std::string>{"a.png"}));
}

TEST_F(MkshowE2e, SaysHowFarItIsOnATerminalOnly) {
    for (const char* name : {"a.png", "b.png", "c.png"}) ASSERT_TRUE(writePng(path(name), gradient(40, 30)));
    // On a terminal (script gives it one): a line rewritten for each picture.
    std::string onTerminal = path("terminal.txt");
    // With -e script returns mkshow's own status, so a failed run fails here, and with -f it
    // flushes its output as it goes. The cd lets the pictures be given by bare names, which the
    // steps below expect.
    ASSERT_EQ(
        shell("cd " + quote(dir) + " && script -qfec '" + MKSHOW + " a.png b.png c.png' " + onTerminal + " >/dev/null"),
        0);
    std::string seen = slurp(onTerminal);
    // Carriage return, then ESC [K, which clears to the end of the line: a shorter name leaves
    // nothing of a longer one before it.
    for (const char* step : {"1/3 a.png", "2/3 b.png", "3/3 c.png"})
        EXPECT_NE(seen.find(std::string("\r\033[K") + step), std::string::npos) << step << " in " << seen;
    fs::remove(onTerminal);
    // Elsewhere: only the results.
    Result r = mkshow({path("a.png"), path("b.png"), path("c.png")});
    // The .lbm files of the run on the terminal are still there; mkshow replaces them without a
    // word because it made them.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Wrote " + path("a.lbm") + "\nWrote " + path("b.lbm") + "\nWrote " + path("c.lbm") + "\n");
}

TEST_F(MkshowE2e, AFolderGivesItsPicturesInNaturalOrderAndAShowGivesItsOwn) {
    // Numbers count by value and case is ignored: plain byte order would put IMG3 first and img10
    // before img2.
    fs::create_directory(path("holiday"));
    // Each a flat colour of its own, so the order shows in the show.
    std::vector<std::string> order{"img1.png", "img2.jpg", "IMG3.png", "img10.png", "img12.bmp"};
    for (size_t i = 0; i < order.size(); ++i) {
        // The values stay within a byte for these five: the last, i = 4, is (190, 40, 200). From i
        // = 6 on, green and blue would wrap.
        TestImage im = filledImage(48, 36, uint8_t(40 * i + 30), uint8_t(200 - 40 * i), uint8_t(i * 50));
        std::string p = path("holiday/" + order[i]);
        ASSERT_TRUE(order[i].ends_with(".png")   ? writePng(p, im)
                    : order[i].ends_with(".jpg") ? writeJpeg(p, im)
                                                 : writeBmp(p, im));
    }
    ASSERT_TRUE(writeBytes(path("holiday/notes.txt"), {'h', 'i', '\n'}));  // not a picture: passed over
    // A folder within the folder is passed over as well: the status stays 0 and the show has just
    // the five pictures.
    fs::create_directory(path("holiday/sub"));
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), path("holiday")});
    ASSERT_EQ(r.status, 0) << r.err;
    long core = long(fs::file_size(VGASHOW));
    std::vector<Picture> inShow = readForms(path("show"), core);
    ASSERT_EQ(inShow.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_TRUE(inShow[i] == expected(path("holiday/" + order[i]))) << order[i];

    // The show as input: its pictures, passed through as they are.
    r = mkshow({path("show")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> show = readBytes(path("show")), lbm = readBytes(path("show.lbm"));
    EXPECT_TRUE(std::equal(lbm.begin(), lbm.end(), show.begin() + core)) << "the FORMs byte for byte";
    // The comparison above covers only as many bytes as show.lbm has; the equal size shows that no
    // picture is missing from its end.
    EXPECT_EQ(lbm.size(), show.size() - size_t(core));

    // A folder without -o: a picture beside each, and a second run replaces
    // them (mkshow made them) without taking them for pictures of its own.
    r = mkshow({path("holiday")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = mkshow({path("holiday")});
    ASSERT_EQ(r.status, 0) << r.err;
    // One line for each picture. Had the second run taken the first run's .lbm files as input,
    // there would be more lines or a failure.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), long(order.size())) << r.out;
}

}  // namespace
