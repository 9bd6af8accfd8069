// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "pictures.h"

namespace {

struct Ppm {
    int w = 0, h = 0;
    Bytes rgb;
};

// Binary P6 with maxval 255, as netpbm and iffshot write it.
Ppm readPpm(const std::filesystem::path& p) {
    Bytes d = readFile(p);
    Ppm out;
    size_t i = 0;
    int fields[4] = {};
    for (int& f : fields) {
        while (i < d.size() && (isspace(d[i]) || d[i] == '#')) {
            if (d[i] == '#')
                while (i < d.size() && d[i] != '\n') ++i;
            else
                ++i;
        }
        if (&f == &fields[0]) {
            if (i + 2 > d.size() || d[i] != 'P' || d[i + 1] != '6') return out;
            i += 2;
            continue;
        }
        while (i < d.size() && isdigit(d[i])) f = f * 10 + (d[i++] - '0');
    }
    if (fields[3] != 255 || i + 1 > d.size()) return out;
    out.w = fields[1];
    out.h = fields[2];
    out.rgb.assign(d.begin() + long(i) + 1, d.end());
    if (out.rgb.size() != size_t(out.w) * out.h * 3) out.w = out.h = 0;
    return out;
}

std::string quoted(const std::filesystem::path& p) {
    std::string q(1, '\'');
    q += p.string();
    q += '\'';
    return q;
}

// Every picture that netpbm decodes, iffshot --cmap decodes to the same
// colours inside the 320 x 200 window.
TEST(Iffshot, MatchesNetpbmOnTheRealPictures) {
    SKIP_WITHOUT_PICTURES();
    if (system("command -v ilbmtoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "ilbmtoppm (netpbm) not installed";
    auto dir = std::filesystem::temp_directory_path() / ("iffshot-e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    int compared = 0;
    for (const auto& row : pictureIndex()) {
        if (row.size() < 15 || row[14] != "0") continue;
        SCOPED_TRACE(row[0]);
        auto file = picturesDir() / row[0];
        auto ref = dir / "ref.ppm", ours = dir / "ours.ppm";
        ASSERT_EQ(system(("ilbmtoppm " + quoted(file) + " > " + quoted(ref) + " 2>/dev/null").c_str()), 0);
        ASSERT_EQ(system((std::string(IFFSHOT) + " --cmap " + quoted(file) + " " + quoted(ours)).c_str()), 0);
        Ppm a = readPpm(ref), b = readPpm(ours);
        ASSERT_GT(a.w, 0);
        ASSERT_EQ(b.w, 320);
        ASSERT_EQ(b.h, 200);
        int differing = 0;
        for (int y = 0; y < std::min(a.h, 200); ++y)
            for (int x = 0; x < std::min(a.w, 320); ++x)
                if (memcmp(&a.rgb[(size_t(y) * a.w + x) * 3], &b.rgb[(size_t(y) * 320 + x) * 3], 3) != 0) ++differing;
        EXPECT_EQ(differing, 0);
        ++compared;
    }
    std::filesystem::remove_all(dir);
    EXPECT_GE(compared, 18);
}

// The broken files: each is read to an end without harm, as the show would
// walk them, and gives what their damage leaves.
TEST(ReadPicture, BrokenRealFiles) {
    SKIP_WITHOUT_PICTURES();
    struct Case {
        const char* file;
        int status;  // of the first call
        int zeros;   // pixels left 0 in the window (-1: not checked)
    };
    for (Case c : {Case{"libiff-generic/tests__invalidform-size1.TEST", 7, pictureSize},
                   {"libilbm/tests__missing-BMHD.ILBM", 0, pictureSize},
                   {"pbm-js/tests__fixtures__INVALID_CHUNK_LENGTH.LBM", 0, -1},
                   {"serenity/incorrect-uncompressed-size.iff", 0, -1},
                   {"serenity/oss-fuzz-testcase-62033.iff", 0, pictureSize},
                   {"serenity/oss-fuzz-testcase-63296.iff", 0, -1},
                   {"serenity/truncated-bmhd-chunk.iff", 0, pictureSize}}) {
        SCOPED_TRACE(c.file);
        Bytes file = readFile(picturesDir() / c.file);
        ASSERT_FALSE(file.empty());
        Stream s(file);
        uint8_t palette[768] = {};
        std::vector<uint8_t> pic(pictureSize, 0);
        EXPECT_EQ(readPicture(s.f, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), c.status);
        if (c.zeros >= 0) {
            EXPECT_EQ(std::count(pic.begin(), pic.end(), 0), c.zeros);
        }
        if (c.status == 0) {
            std::vector<uint8_t> next(pictureSize, 0);
            EXPECT_EQ(readPicture(s.f, next.data(), widthLimit, heightLimit, palette, paletteCapacity), 7)
                << "the walk ended after the one FORM";
        }
    }
}

}  // namespace
