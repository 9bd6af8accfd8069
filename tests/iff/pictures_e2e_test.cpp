// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "pictures.h"

namespace {

// Every picture that netpbm decodes, iffshot --cmap decodes to the same
// colours inside the 320 x 200 window.
TEST(Iffshot, MatchesNetpbmOnTheRealPictures) {
    SKIP_WITHOUT_PICTURES();
    if (system("command -v ilbmtoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "ilbmtoppm (netpbm) not installed";
    auto dir = std::filesystem::temp_directory_path() / ("iffshot-e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    int compared = 0;
    for (const auto& row : pictureIndex()) {
        // Only rows with at least 15 fields and a 0 in the fifteenth are compared; for those
        // ilbmtoppm must exit with 0 below.
        if (row.size() < 15 || row[14] != "0") continue;
        SCOPED_TRACE(row[0]);
        auto file = picturesDir() / row[0];
        auto ref = dir / "ref.ppm", ours = dir / "ours.ppm";
        ASSERT_EQ(system(("ilbmtoppm " + quoted(file) + " > " + quoted(ref) + " 2>/dev/null").c_str()), 0);
        ASSERT_EQ(system((std::string(IFFSHOT) + " --cmap " + quoted(file) + " " + quoted(ours)).c_str()), 0);
        Ppm a = readPpm(ref), b = readPpm(ours);
        // readPpm leaves w at 0 when it cannot parse, and the loops below would then compare
        // nothing and pass.
        ASSERT_GT(a.w, 0);
        ASSERT_EQ(b.w, 320);
        ASSERT_EQ(b.h, 200);
        int differing = 0;
        // Only the area both images share counts: of a 640 x 400 picture, the top left 320 x 200.
        // Each buffer is indexed by its own row width, a.w or 320.
        for (int y = 0; y < std::min(a.h, 200); ++y)
            for (int x = 0; x < std::min(a.w, 320); ++x)
                if (memcmp(&a.rgb[(size_t(y) * a.w + x) * 3], &b.rgb[(size_t(y) * 320 + x) * 3], 3) != 0) ++differing;
        EXPECT_EQ(differing, 0);
        ++compared;
    }
    std::filesystem::remove_all(dir);
    // Without a lower bound, an index or filter that lets no row through would pass with nothing
    // compared.
    EXPECT_GE(compared, 18);
}

// Extra half-brite as netpbm decodes it: a 6-plane picture with 32 CMAP
// colours, every index 0-63 used.
TEST(Iffshot, ExtraHalfBriteMatchesNetpbm) {
    Bytes pix(64 * 16), pal(96);
    // 5 and 64 share no factor, so each row of 64 pixels holds every index once. i / 64 shifts the
    // values by one a row: row 1 starts at (320 + 1) % 64 = 1.
    for (size_t i = 0; i < pix.size(); ++i) pix[i] = uint8_t((i * 5 + i / 64) % 64);
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t(i * 37 + 11);
    IffPicture p;
    p.w = 64;
    p.h = 16;
    p.pixels = pix.data();
    p.palette = pal.data();
    p.paletteBytes = pal.size();
    p.nPlanes = 6;
    // CAMG 0x80 turns on half-brite: an index of 32 or more then means colour index - 32 at half
    // brightness, so 32 stored colours serve 64 indexes.
    Bytes form = formWith(p, fourCC("ILBM"), {{fourCC("CAMG"), be32Bytes(0x80)}});

    auto dir = std::filesystem::temp_directory_path() / ("iffshot-ehb-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "ehb.lbm", ref = dir / "ref.ppm", ours = dir / "ours.ppm";
    FILE* f = fopen(file.c_str(), "wb");
    fwrite(form.data(), 1, form.size(), f);
    fclose(f);
    ASSERT_EQ(system(("ilbmtoppm " + quoted(file) + " > " + quoted(ref) + " 2>/dev/null").c_str()), 0);
    ASSERT_EQ(system((std::string(IFFSHOT) + " --cmap " + quoted(file) + " " + quoted(ours)).c_str()), 0);
    Ppm a = readPpm(ref), b = readPpm(ours);
    ASSERT_EQ(a.w, 64);
    ASSERT_EQ(b.w, 320);
    int differing = 0;
    // The rest of our 320-wide output has no counterpart in ref.ppm, so only the picture's own 64
    // x 16 pixels are compared.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            if (memcmp(&a.rgb[(size_t(y) * 64 + x) * 3], &b.rgb[(size_t(y) * 320 + x) * 3], 3) != 0) ++differing;
    EXPECT_EQ(differing, 0);
    // Colour 33 is colour 1 at half brightness.
    size_t at33 = size_t(std::find(pix.begin(), pix.end(), 33) - pix.begin());
    // The first 33 is at pixel 45, as 45 * 5 = 225 and 225 % 64 = 33. That is in row 0, so rgb33
    // is 45 * 3 = 135, and the red there must be half of pal[3]: 122 >> 1 = 61.
    size_t rgb33 = ((at33 / 64) * 320 + at33 % 64) * 3;
    EXPECT_EQ(b.rgb[rgb33], pal[3] >> 1);
    std::filesystem::remove_all(dir);
}

// The broken files: each is read to an end without harm, as the show would
// walk them, and gives what their damage leaves.
TEST(ReadPicture, BrokenRealFiles) {
    SKIP_WITHOUT_PICTURES();
    struct Case {
        const char* file;
        ReadStatus status;  // of the first call
        int zeros;          // pixels left 0 in the window (-1: not checked)
    };
    for (Case c : {Case{"libiff-generic/tests__invalidform-size1.TEST", ReadStatus::notPicture, pictureSize},
                   {"libilbm/tests__missing-BMHD.ILBM", ReadStatus::formRead, pictureSize},
                   {"pbm-js/tests__fixtures__INVALID_CHUNK_LENGTH.LBM", ReadStatus::formRead, -1},
                   {"serenity/incorrect-uncompressed-size.iff", ReadStatus::formRead, -1},
                   {"serenity/oss-fuzz-testcase-62033.iff", ReadStatus::formRead, pictureSize},
                   {"serenity/oss-fuzz-testcase-63296.iff", ReadStatus::formRead, -1},
                   {"serenity/truncated-bmhd-chunk.iff", ReadStatus::formRead, pictureSize}}) {
        SCOPED_TRACE(c.file);
        Bytes file = readFile(picturesDir() / c.file);
        // readFile gives no bytes for a file it cannot open, so this tells a missing file from a
        // broken one.
        ASSERT_FALSE(file.empty());
        Stream s(file);
        uint8_t palette[768] = {};
        std::vector<uint8_t> pic(pictureSize, 0);
        EXPECT_EQ(readPicture(s.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), c.status);
        // A count of pictureSize means that no pixel other than 0 was stored.
        if (c.zeros >= 0) {
            EXPECT_EQ(std::count(pic.begin(), pic.end(), 0), c.zeros);
        }
        // A first call that gives notPicture has already ended the walk, so only a FORM that was
        // read gets a second call.
        if (c.status == ReadStatus::formRead) {
            std::vector<uint8_t> next(pictureSize, 0);
            EXPECT_EQ(readPicture(s.src, next.data(), widthLimit, heightLimit, palette, paletteCapacity),
                      ReadStatus::notPicture)
                << "the walk ended after the one FORM";
        }
    }
}

}  // namespace
