// SPDX-License-Identifier: GPL-3.0-or-later
// The real build/mkshow on small pictures made here, its output read back
// with the viewer's own reader.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "convert.h"
#include "form.h"
#include "iff.h"
#include "testpictures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::vector<uint8_t> b = readBytes(path);
    return std::string(b.begin(), b.end());
}

struct Picture {
    std::vector<uint8_t> pixels, palette;
};

// Every FORM from `offset` on, as the viewer reads them.
std::vector<Picture> readForms(const std::string& path, long offset) {
    std::vector<Picture> pictures;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return pictures;
    auto source = std::make_unique<ByteSource>();
    sourceOfFile(*source, f, path.c_str());
    seekSource(*source, offset);
    for (;;) {
        Picture p{std::vector<uint8_t>(pictureSize), std::vector<uint8_t>(paletteCapacity)};
        if (readPicture(*source, p.pixels.data(), widthLimit, heightLimit, p.palette.data(), paletteCapacity) !=
            ReadStatus::formRead)
            break;
        pictures.push_back(p);
    }
    closeSource(*source);
    return pictures;
}

class MkshowE2e : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mkshow-e2e-" + std::to_string(getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) { return (dir / name).string(); }

    Result mkshow(std::vector<std::string> args) {
        args.insert(args.begin(), MKSHOW);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string out = path("stdout.txt"), err = path("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid;
        int status = -1;
        if (posix_spawn(&pid, MKSHOW, &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // What the converter makes of a file in this process.
    Picture expected(const std::string& file, ConvertOptions options = {}) {
        auto pic = std::make_unique<ScreenPicture>();
        std::string why;
        EXPECT_TRUE(convertPicture(file.c_str(), options, *pic, why)) << file << ": " << why;
        return {std::vector<uint8_t>(pic->pixels, pic->pixels + pictureSize),
                std::vector<uint8_t>(pic->palette, pic->palette + 768)};
    }

    fs::path dir;
};

TestImage gradient(int w, int h) {
    TestImage im = filledImage(w, h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.set(x, y, uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x + y) * 3));
    return im;
}

TestImage stripes(int w, int h) {
    static const uint8_t colours[][3] = {{250, 20, 20}, {20, 200, 40}, {30, 60, 220}, {240, 230, 40}, {10, 10, 10}};
    TestImage im = filledImage(w, h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = colours[(x / 8 + y / 8) % 5];
            im.set(x, y, c[0], c[1], c[2]);
        }
    return im;
}

TEST_F(MkshowE2e, ConvertsEachFormatAndTheViewerReadsBackTheQuantisedPicture) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(160, 120)));   // 4:3
    ASSERT_TRUE(writeJpeg(path("b.jpg"), gradient(256, 144)));  // 16:9
    ASSERT_TRUE(writeGif(path("c.gif"), stripes(96, 128)));     // 3:4
    ASSERT_TRUE(writeBmp(path("d.bmp"), gradient(200, 150)));
    ASSERT_TRUE(writeBytes(path("bad.png"), {'n', 'o', 't', '\n'}));
    Result r = mkshow({path("a.png"), path("b.jpg"), path("c.gif"), path("d.bmp"), path("bad.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot read " + path("bad.png") + ": not a picture\n1 of 5 pictures failed\n");
    for (const char* name : {"a", "b", "c", "d"}) {
        std::string input = path(std::string(name) + (name[0] == 'a'   ? ".png"
                                                      : name[0] == 'b' ? ".jpg"
                                                      : name[0] == 'c' ? ".gif"
                                                                       : ".bmp"));
        std::string lbm = path(std::string(name) + ".lbm");
        EXPECT_NE(r.out.find("Wrote " + lbm + "\n"), std::string::npos) << r.out;
        std::vector<Picture> back = readForms(lbm, 0);
        ASSERT_EQ(back.size(), 1u) << lbm;
        Picture want = expected(input);
        EXPECT_TRUE(back[0].pixels == want.pixels) << lbm;
        EXPECT_TRUE(back[0].palette == want.palette) << lbm;
    }
    EXPECT_FALSE(fs::exists(path("bad.lbm")));
}

TEST_F(MkshowE2e, WritesTheChunksTheViewersUsualPicturesHave) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(64, 48)));
    ASSERT_EQ(mkshow({path("a.png")}).status, 0);
    std::vector<uint8_t> f = readBytes(path("a.lbm"));
    ASSERT_GT(f.size(), 12u + 28 + 776 + 8);
    auto text = [&](size_t at) { return std::string(f.begin() + long(at), f.begin() + long(at) + 4); };
    auto be32 = [&](size_t at) { return uint32_t(f[at]) << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3]; };
    EXPECT_EQ(text(0), "FORM");
    EXPECT_EQ(be32(4) + 8 + (be32(4) & 1), f.size());
    EXPECT_EQ(text(8), "PBM ");
    EXPECT_EQ(text(12), "BMHD");
    EXPECT_EQ(be32(16), 20u);
    const uint8_t* bmhd = &f[20];
    EXPECT_EQ(bmhd[0] << 8 | bmhd[1], 320);
    EXPECT_EQ(bmhd[2] << 8 | bmhd[3], 200);
    EXPECT_EQ(bmhd[8], 8);   // nPlanes
    EXPECT_EQ(bmhd[10], 1);  // ByteRun1
    EXPECT_EQ(bmhd[14], 5);  // xAspect
    EXPECT_EQ(bmhd[15], 6);  // yAspect
    EXPECT_EQ(text(40), "CMAP");
    EXPECT_EQ(be32(44), 768u);
    EXPECT_EQ(text(48 + 768), "BODY");
}

TEST_F(MkshowE2e, FillCropsInsteadOfBarsAndColoursAreLimited) {
    ASSERT_TRUE(writePng(path("wide.png"), gradient(320, 90)));
    Result r = mkshow({"--fill", "--colors", "16", path("wide.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Picture> back = readForms(path("wide.lbm"), 0);
    ASSERT_EQ(back.size(), 1u);
    std::set<uint32_t> colours;
    for (int i = 0; i < pictureSize; ++i) {
        const uint8_t* c = &back[0].palette[back[0].pixels[i] * 3];
        colours.insert(c[0] << 16 | c[1] << 8 | c[2]);
    }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_TRUE(back[0].pixels == expected(path("wide.png"), {true, 16}).pixels);
    // Without --fill the same picture has bars: its top row is black.
    ASSERT_EQ(mkshow({path("wide.png")}).status, 0);
    back = readForms(path("wide.lbm"), 0);
    ASSERT_EQ(back.size(), 1u);
    for (int x = 0; x < 320; ++x) ASSERT_EQ(back[0].palette[back[0].pixels[x] * 3 + 1], 0) << x;
}

TEST_F(MkshowE2e, NeverWritesOverAnInput) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(40, 30)));
    ASSERT_TRUE(writePng(path("pic.lbm"), gradient(40, 30)));  // a PNG that happens to be named .lbm
    ASSERT_TRUE(writePng(path("x.png"), gradient(40, 30)));
    ASSERT_TRUE(writeJpeg(path("x.jpg"), gradient(40, 30)));
    fs::create_symlink(path("a.png"), path("link"));
    std::vector<uint8_t> png = readBytes(path("a.png"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    for (const Case& c : {
             Case{{"-o", path("a.png"), path("a.png")},
                  2,
                  "Cannot write " + path("a.png") + ": it is one of the pictures\n"},
             Case{{"-o", path("link"), path("x.png"), path("a.png")},
                  2,
                  "Cannot write " + path("link") + ": it is one of the pictures\n"},
             Case{{path("pic.lbm")},
                  1,
                  "Cannot write " + path("pic.lbm") + ": it is one of the pictures\n1 of 1 pictures failed\n"},
             Case{{path("x.png"), path("x.jpg")},
                  1,
                  "Cannot write " + path("x.lbm") + ": " + path("x.png") + " makes it too\n1 of 2 pictures failed\n"},
         }) {
        Result r = mkshow(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(readBytes(path("a.png")) == png);
        EXPECT_TRUE(readBytes(path("pic.lbm")) == png);
    }
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(readForms(path("x.lbm"), 0).size(), 1u);
}

TEST_F(MkshowE2e, MakesAShowThatCarriesEveryPictureThatCouldBeRead) {
    ASSERT_TRUE(writePng(path("a.png"), gradient(160, 120)));
    ASSERT_TRUE(writeJpeg(path("b.jpg"), stripes(128, 72)));
    ASSERT_TRUE(writeBytes(path("bad.gif"), {'G', 'I', 'F', '8', '9', 'a', 1}));
    ASSERT_TRUE(writeBytes(path("show"), {'o', 'l', 'd'}));
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), path("a.png"), path("bad.gif"), path("b.jpg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot read " + path("bad.gif") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Wrote " + path("show") + ": a slideshow of 2 pictures"), std::string::npos) << r.out << r.err;
    long core = long(fs::file_size(VGASHOW));
    std::vector<Picture> shown = readForms(path("show"), core);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].pixels == expected(path("a.png")).pixels);
    EXPECT_TRUE(shown[1].pixels == expected(path("b.jpg")).pixels);
    EXPECT_TRUE(shown[1].palette == expected(path("b.jpg")).palette);
    EXPECT_EQ(access(path("show").c_str(), X_OK), 0);
    std::vector<uint8_t> show = readBytes(path("show")), viewer = readBytes(VGASHOW);
    EXPECT_TRUE(std::equal(viewer.begin(), viewer.end(), show.begin()));
    // Nothing left behind beside the show.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".mkshow"), std::string::npos);
}

TEST_F(MkshowE2e, LeavesAnOldShowAloneWhenNoPictureCanBeRead) {
    ASSERT_TRUE(writeBytes(path("bad.png"), {1, 2, 3}));
    ASSERT_TRUE(writeBytes(path("show"), {'o', 'l', 'd'}));
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), path("bad.png"), path("missing.jpg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot read " + path("bad.png") + ": not a picture\nCannot read " + path("missing.jpg") +
                         ": No such file or directory\nCannot make " + path("show") +
                         ": none of the pictures could be read\n");
    EXPECT_EQ(slurp(path("show")), "old");
}

TEST_F(MkshowE2e, RefusesWhatItCannotDo) {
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
    EXPECT_FALSE(fs::exists(path("a.lbm")));
    EXPECT_FALSE(fs::exists(path("s")));
}

}  // namespace
