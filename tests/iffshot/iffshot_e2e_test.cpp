// SPDX-License-Identifier: MIT
// The real iffshot on files made here: through a pipe as from the disk, and
// what it says about a picture it cannot render as painted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "fixture.h"
#include "pictures.h"

namespace {

namespace fs = std::filesystem;

// What one run of a command left behind: its exit status and all it wrote to stderr. What it wrote
// to stdout isn't captured.
struct Outcome {
    int status;
    std::string err;
};

// Runs the command under bash, since the tests use process substitution, <(...), which a plain sh
// need not know. The command is put between single quotes, so it must not hold one itself; double
// quotes pass through to bash. Each call writes over the same stderr file, so it is read before
// returning.
Outcome sh(const std::string& command, const fs::path& dir) {
    fs::path err = dir / "stderr";
    int raw = system(("bash -c '" + command + "' 2>'" + err.string() + "'").c_str());
    Bytes e = readFile(err);
    // A shell that a signal ended has no exit status; -1 then matches none of the statuses the
    // tests expect.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(e.begin(), e.end())};
}

// Gives each test an empty folder and removes it afterwards. The process id in its name keeps test
// processes running side by side apart.
class IffshotE2e : public testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("iffshot-e2e-" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const char* name, const Bytes& data) {
        fs::path p = dir / name;
        FILE* f = fopen(p.c_str(), "wb");
        fwrite(data.data(), 1, data.size(), f);
        // The file has to be closed before the path is handed out: only then are the buffered
        // bytes there for iffshot, which opens it as another process.
        fclose(f);
        return p;
    }
};

// Three FORMs, one of them with a chunk after its BODY: FORM for FORM the
// same picture from the file and from <(cat file).
TEST_F(IffshotE2e, APipeRendersAsTheFile) {
    // The IffPictures below keep bare pointers into these vectors, which must therefore stay alive
    // and unresized until the FORMs are built.
    Bytes pixA = testPixels(320, 200), pixB = testPixels(100, 60, 5), palA = testPalette(768),
          palB = testPalette(96, 9);
    IffPicture a;
    a.pixels = pixA.data();
    a.palette = palA.data();
    IffPicture b;
    b.w = 100;
    b.h = 60;
    b.pixels = pixB.data();
    b.palette = palB.data();
    b.paletteBytes = palB.size();
    b.nPlanes = 5;
    // The ANNO chunk is larger than the 65,536 bytes a Linux pipe holds by default, so FORM 1 is
    // reached only by reading on through it.
    Bytes file = formWith(a, fourCC("PBM "), {}, {{fourCC("ANNO"), Bytes(70000, 'C')}});
    Bytes second = formWith(b, fourCC("ILBM"), {});
    file.insert(file.end(), second.begin(), second.end());
    Bytes third = makePbmForm(a);
    file.insert(file.end(), third.begin(), third.end());
    fs::path in = write("three.lbm", file);
    std::vector<Bytes> shots;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::string n = std::to_string(i);
        std::string disk = (dir / ("disk" + n + ".png")).string(), pipe = (dir / ("pipe" + n + ".png")).string();
        ASSERT_EQ(sh(std::string(IFFSHOT) + " " + in.string() + " " + n + " " + disk, dir).status, 0);
        Outcome r = sh(std::string(IFFSHOT) + " <(cat " + in.string() + ") " + n + " " + pipe, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(disk), readFile(pipe));
        shots.push_back(readFile(disk));
    }
    // Without these two checks an iffshot that ignored the number and rendered FORM 0 each time
    // would pass. FORMs 0 and 2 are both made from picture a, so they must look alike.
    EXPECT_NE(shots[0], shots[1]);
    EXPECT_EQ(shots[0], shots[2]);
    // FORMs are numbered from 0, so 3 is the first number too high.
    Outcome r = sh(std::string(IFFSHOT) + " <(cat " + in.string() + ") 3 " + (dir / "none.png").string(), dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(it holds 3 FORMs)"), std::string::npos) << r.err;

    // The same FORMs behind a program (iffshot's own file serves as the
    // viewer's), as a show carries them: counted from the first behind it.
    std::string show = (dir / "show").string();
    ASSERT_EQ(sh("cat " + std::string(IFFSHOT) + " " + in.string() + " >" + show, dir).status, 0);
    for (int i = 0; i < 3; ++i) {
        std::string out = (dir / ("show" + std::to_string(i) + ".png")).string();
        r = sh(std::string(IFFSHOT) + " " + show + " " + std::to_string(i) + " " + out, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        // Comparing with the shots from the bare file shows that the program's bytes in front
        // change neither the numbering nor the picture.
        EXPECT_EQ(readFile(out), shots[size_t(i)]) << i;
    }
}

// Six planes with the HAM bit, 0x800, set in CAMG make a HAM6 picture with 16 base colours, the 48
// palette bytes. The message is a warning only: the status stays 0 and the PNG is written.
TEST_F(IffshotE2e, APictureItCannotShowAsPaintedIsWrittenAndNamed) {
    Bytes pix = testPixels(32, 8, 6), pal = testPalette(48);
    IffPicture p;
    p.w = 32;
    p.h = 8;
    p.pixels = pix.data();
    p.palette = pal.data();
    p.paletteBytes = pal.size();
    p.nPlanes = 6;
    fs::path in = write("ham.lbm", formWith(p, fourCC("ILBM"), {{fourCC("CAMG"), be32Bytes(0x800)}}));
    fs::path out = dir / "ham.png";
    Outcome r = sh(std::string(IFFSHOT) + " " + in.string() + " " + out.string(), dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "iffshot: " + in.string() +
                         ", FORM 0: HAM6 colours; it cannot be shown as painted, mkshow converts it\n");
    EXPECT_TRUE(fs::exists(out));
}

// --at renders the colours the show has that long into the hold: each
// moving range turned by its whole steps, every other entry as the CMAP
// has it; 0 and no --at are the CMAP itself.
TEST_F(IffshotE2e, AtSecondsTurnsTheCyclingRanges) {
    Bytes pix = testPixels(320, 200), pal = testPalette(768);
    IffPicture p;
    p.pixels = pix.data();
    p.palette = pal.data();
    struct Range {
        int low, high;
        bool reverse;
        int64_t stepNs;  // rates 16,384 and 8,192
    };
    // Only the first two of the file's four CRNG chunks are expected to turn: the third lacks the
    // active flag and the fourth has rate 0. Flag value 3 on the second means active and reversed.
    const Range ranges[] = {{1, 4, false, 16'666'667}, {10, 12, true, 33'333'333}};
    fs::path in = write("cycling.lbm", formWith(p, fourCC("PBM "),
                                                {{fourCC("CRNG"), crngData(16384, 1, 1, 4)},
                                                 {fourCC("CRNG"), crngData(8192, 3, 10, 12)},
                                                 {fourCC("CRNG"), crngData(16384, 0, 20, 30)},
                                                 {fourCC("CRNG"), crngData(0, 1, 40, 50)}}));
    fs::path plain = dir / "plain.ppm";
    ASSERT_EQ(sh(std::string(IFFSHOT) + " " + in.string() + " " + plain.string(), dir).status, 0);
    // The steps are whole ones. At 0.05 s the first range has made 2, as 3 x 16,666,667 ns is just
    // over 50,000,000, and the second 1. At 0.1 s they have made 5 and 3, which leaves 1 of 4 and
    // 0 of 3 after the full turns.
    for (const char* at : {"0", "0.02", "0.05", "0.1", "1.5"})
        for (bool cmap : {false, true}) {
            SCOPED_TRACE(std::string(at) + (cmap ? " --cmap" : ""));
            fs::path out = dir / "at.ppm";
            Outcome r = sh(
                std::string(IFFSHOT) + (cmap ? " --cmap" : "") + " --at " + at + " " + in.string() + " " + out.string(),
                dir);
            ASSERT_EQ(r.status, 0) << r.err;
            // The entry whose CMAP colour entry i shows.
            int source[256];
            // Entries outside the moving ranges keep showing their own colour.
            for (int i = 0; i < 256; ++i) source[i] = i;
            for (const Range& g : ranges) {
                int n = g.high - g.low + 1, steps = int(std::llround(std::stod(at) * 1e9) / g.stepNs % n);
                // One step forward in 1 to 4 gives entry 1 the colour of 4 and entry 2 that of 1;
                // one step in reverse in 10 to 12 gives entry 10 the colour of 11 and entry 12
                // that of 10. Adding n - steps instead of subtracting steps keeps the left side of
                // % from going negative.
                for (int i = g.low; i <= g.high; ++i)
                    source[i] = g.low + ((i - g.low + (g.reverse ? steps : n - steps)) % n);
            }
            // Only the header of the plain rendering is kept; the loop below writes over every
            // sample.
            Bytes expected = readFile(plain);
            size_t header = expected.size() - pictureSize * 3;
            for (size_t q = 0; q < size_t(pictureSize); ++q)
                for (int c = 0; c < 3; ++c) {
                    uint8_t v = pal[size_t(source[pix[q]]) * 3 + size_t(c)];
                    // Without --cmap a colour passes through the screen's 6 bits and is widened
                    // again by repeating its top two bits: 200 becomes 50, then 200 | 3 = 203, and
                    // 255 stays 255. With --cmap the palette's byte is expected unchanged.
                    expected[header + q * 3 + size_t(c)] = cmap ? v : uint8_t((v >> 2 << 2) | (v >> 6));
                }
            Bytes got = readFile(out);
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_TRUE(got == expected);
            // The plain file was rendered without --cmap, so only that variant can equal it.
            if (std::string(at) == "0" && !cmap) {
                EXPECT_TRUE(got == readFile(plain));
            }
        }
}

TEST_F(IffshotE2e, AtWantsSecondsFromZero) {
    Bytes pix = testPixels(320, 200), pal = testPalette(768);
    IffPicture p;
    p.pixels = pix.data();
    p.palette = pal.data();
    fs::path in = write("one.lbm", makePbmForm(p));
    std::string out = (dir / "out.png").string();
    // Besides plain non-numbers and negatives: nan and inf, which C's number parsing accepts,
    // 1e400, too large for a double, a number with a unit behind it, and nothing at all.
    for (const char* bad : {"x", "-1", "-0.5", "nan", "inf", "1e400", "2s", ""}) {
        // The inner double quotes let the empty value reach iffshot as an argument instead of
        // vanishing from the command line.
        Outcome r = sh(std::string(IFFSHOT) + " --at \"" + bad + "\" " + in.string() + " " + out, dir);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, std::string("iffshot: --at takes a number of seconds from 0, as 2.5: ") + bad + "\n");
    }
    Outcome r = sh(std::string(IFFSHOT) + " " + in.string() + " " + out + " --at", dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "iffshot: --at needs a value (iffshot --help lists the options)\n");
    EXPECT_FALSE(fs::exists(out));
}

// The PPM's samples after its header.
Bytes ppmSamples(const Bytes& ppm) {
    // Steps over the four header fields: P6, width, height and the largest sample value.
    size_t at = 0;
    for (int fields = 0; fields < 4 && at < ppm.size(); ++fields) {
        while (at < ppm.size() && isspace(ppm[at])) ++at;
        while (at < ppm.size() && !isspace(ppm[at])) ++at;
    }
    // Exactly one whitespace byte ends the header. Skipping more could swallow samples whose
    // values happen to be whitespace. If the data ends within the header, the result is empty.
    return Bytes(ppm.begin() + long(std::min(at + 1, ppm.size())), ppm.end());
}

// The thumbnail a file manager asks for: a PNG, whatever the name it gives,
// of the screen in its 4:3 shape within the size asked (never wider than the
// screen), each pixel the mean of what it covers, as netpbm's pamscale mixes
// pixels, to a rounding.
TEST_F(IffshotE2e, SizeWritesTheScreenAsAThumbnailIn43) {
    // Bold stripes of all widths, the hardest case for a mean.
    Bytes pix(64000), pal = testPalette(768, 3);
    // The divisor runs from 1 to 13 down the rows, so the index jumps by 7 at each pixel in row 0
    // but only about every second pixel in row 12.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pix[size_t(y * 320 + x)] = uint8_t((x * 7 / (1 + y % 13)) ^ (y * 3));
    IffPicture p;
    p.pixels = pix.data();
    p.palette = pal.data();
    fs::path in = write("stripes.lbm", makePbmForm(p));
    std::string screen = (dir / "screen.ppm").string();
    ASSERT_EQ(sh(std::string(IFFSHOT) + " " + in.string() + " " + screen, dir).status, 0);
    // The height is three quarters of the width: 128 gives 96. A size of 1024 stops at the
    // screen's 320 and gives 240 rows, and a size of 1 still has one row.
    const struct {
        int size, width, height;
    } sizes[] = {{128, 128, 96}, {256, 256, 192}, {1024, 320, 240}, {100, 100, 75}, {1, 1, 1}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        std::string out = (dir / "thumbnail-XXXXXX").string(), ref = (dir / "ref.ppm").string();
        Outcome r = sh(std::string(IFFSHOT) + " --size " + std::to_string(c.size) + " " + in.string() + " " + out, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        Bytes png = readFile(out);
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
        // With -linear pamscale averages the sample values as they stand, without allowing for
        // gamma. The && makes a failure of either tool fail the check.
        ASSERT_EQ(sh("pngtopam " + out + " > " + dir.string() + "/got.ppm && pamscale -linear -width " +
                         std::to_string(c.width) + " -height " + std::to_string(c.height) + " " + screen + " > " + ref,
                     dir)
                      .status,
                  0);
        Bytes got = readFile(dir / "got.ppm");
        std::string header = "P6\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n255\n";
        EXPECT_EQ(std::string(got.begin(), got.begin() + long(std::min(header.size(), got.size()))), header);
        Bytes a = ppmSamples(got), b = ppmSamples(readFile(ref));
        // The loop below indexes both by the length of a, so a difference in length has to stop
        // the test here.
        ASSERT_EQ(a.size(), b.size());
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        EXPECT_LE(worst, 1);
    }
    for (const char* bad : {"0", "-3", "x", "12px", ""}) {
        Outcome r = sh(std::string(IFFSHOT) + " --size \"" + bad + "\" " + in.string() + " " + dir.string() + "/t.png", dir);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, std::string("iffshot: --size takes a number of pixels from 1, as 256: ") + bad + "\n");
    }
}

// The real picture, as the issue reproduced it.
TEST_F(IffshotE2e, ARealPictureThroughAPipe) {
    SKIP_WITHOUT_PICTURES();
    std::string pic = (picturesDir() / "secondreality/ALKU__PIC001.LBM").string();
    std::string disk = (dir / "disk.png").string(), pipe = (dir / "pipe.png").string();
    ASSERT_EQ(sh(std::string(IFFSHOT) + " " + pic + " 0 " + disk, dir).status, 0);
    ASSERT_EQ(sh(std::string(IFFSHOT) + " <(cat " + pic + ") 0 " + pipe, dir).status, 0);
    // This shows that pipe and disk agree, not that the picture itself is right.
    EXPECT_EQ(readFile(disk), readFile(pipe));
}

}  // namespace
