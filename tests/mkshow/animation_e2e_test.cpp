// SPDX-License-Identifier: GPL-3.0-or-later
// mkshow and pictures that move: animated GIFs become animations, IFF
// animations go in as they are, and colour cycling survives the fit to the
// screen.
#include <array>

#include "anim.h"
#include "animfixtures.h"
#include "e2e.h"
#include "fixture.h"
#include "pictures.h"

namespace {

void spit(const std::string& path, const Bytes& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

using Animations = MkshowE2e;

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// FFmpeg's frames of a file, as PPMs.
std::vector<Ppm> ffmpegFrames(const fs::path& file, const fs::path& out) {
    fs::create_directories(out);
    std::string cmd = "ffmpeg -v quiet -i " + quoted(file) + " -vsync 0 -pix_fmt rgb24 " + quoted(out / "%04d.ppm");
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<Ppm> frames;
    for (int i = 1; fs::exists(out / (std::to_string(10000 + i).substr(1) + ".ppm")); ++i)
        frames.push_back(readPpm(out / (std::to_string(10000 + i).substr(1) + ".ppm")));
    return frames;
}

TEST_F(Animations, AnAnimatedGifBecomesAnAnimationThatMoves) {
    if (!have("ffmpeg") || !have("convert")) GTEST_SKIP() << "ffmpeg or ImageMagick not installed";
    std::string make = "cd " + quote(dir.string());
    for (int i = 0; i < 3; ++i)
        make += " && convert -size 160x120 xc:'#203050' -fill 'rgb(" + std::to_string(60 + 80 * i) +
                ",200,90)' -draw 'circle " + std::to_string(30 + 50 * i) + ",60 " + std::to_string(50 + 50 * i) +
                ",60' f" + std::to_string(i) + ".png";
    make += " && convert -delay 10 f0.png f1.png f2.png anim.gif";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Result r = mkshow({path("anim.gif")});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes lbm = readBytes(path("anim.lbm"));
    ASSERT_GE(lbm.size(), 12u);
    EXPECT_EQ(std::string(lbm.begin() + 8, lbm.begin() + 12), "ANIM");
    // Three frames, then two that lead back to the first two, each a tenth
    // of a second (6/60) after the one before.
    std::vector<Ppm> frames = ffmpegFrames(path("anim.lbm"), dir / "ff");
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 0; i < 2; ++i) EXPECT_NE(frames[i].rgb, frames[i + 1].rgb) << "frame " << i << " moves on";
    EXPECT_EQ(frames[3].rgb, frames[0].rgb);
    EXPECT_EQ(frames[4].rgb, frames[1].rgb);
    std::string text(lbm.begin(), lbm.end());
    size_t anhd = text.find("ANHD");
    ASSERT_NE(anhd, std::string::npos);
    EXPECT_EQ(be32(&lbm[anhd + 8 + 14]), 6u);
    // A show carries the same animation, and the viewer counts it one picture.
    r = mkshow({"-o", path("show"), path("anim.gif")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string show = slurp(path("show"));
    EXPECT_NE(show.find(text), std::string::npos);
    // The file mkshow made is its own: it may write over it.
    r = mkshow({path("anim.gif")});
    EXPECT_EQ(r.status, 0) << r.err;
}

// The colour at a point of a frame, through the screen's 6 bits and the
// quantiser, near the one given.
::testing::AssertionResult near(const Ppm& p, int x, int y, const std::array<int, 3>& rgb, int tolerance = 8) {
    if (p.w != 320 || p.h != 200) return ::testing::AssertionFailure() << "a frame of " << p.w << " x " << p.h;
    const uint8_t* at = &p.rgb[(size_t(y) * 320 + x) * 3];
    for (int k = 0; k < 3; ++k)
        if (std::abs(at[k] - rgb[size_t(k)]) > tolerance)
            return ::testing::AssertionFailure() << "(" << x << "," << y << ") is " << int(at[0]) << "," << int(at[1])
                                                 << "," << int(at[2]) << ", not " << rgb[0] << "," << rgb[1] << ","
                                                 << rgb[2];
    return ::testing::AssertionSuccess();
}

// Animated WebPs and PNGs made by the Debian tools become animations that
// move, their timing kept: FFmpeg decodes the ANIM mkshow made into the
// three frames, each with its circle where it is and in its colour, and the
// two that lead back. A transparent background is laid on black.
TEST_F(Animations, AnimatedWebpAndPngBecomeAnimationsThatMove) {
    if (!have("ffmpeg") || !have("convert") || !have("img2webp")) GTEST_SKIP() << "ffmpeg, ImageMagick or webp missing";
    std::string make = "cd " + quote(dir.string());
    for (int i = 0; i < 3; ++i) {
        std::string circle = " -fill 'rgb(" + std::to_string(60 + 80 * i) + ",200,90)' -draw 'circle " +
                             std::to_string(30 + 50 * i) + ",60 " + std::to_string(50 + 50 * i) + ",60' ";
        make += " && convert -size 160x120 xc:'#203050'" + circle + "f" + std::to_string(i) + ".png";
        make += " && convert -size 160x120 xc:none" + circle + "png32:t" + std::to_string(i) + ".png";
    }
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::array<int, 3> backdrop{0x20, 0x30, 0x50}, black{0, 0, 0};
    struct Case {
        const char* file;
        const char* command;
        std::array<int, 3> background;
    } cases[] = {
        {"img2webp.webp", "img2webp -loop 0 -d 100 -lossless f0.png f1.png f2.png -o img2webp.webp", backdrop},
        {"magick.webp", "convert -delay 10 -loop 0 -define webp:lossless=true f0.png f1.png f2.png magick.webp",
         backdrop},
        {"img2webp-clear.webp", "img2webp -loop 0 -d 100 -lossless t0.png t1.png t2.png -o img2webp-clear.webp",
         black},
        {"ffmpeg.png", "ffmpeg -v error -framerate 10 -i f%d.png -plays 0 -f apng ffmpeg.png", backdrop},
        {"ffmpeg-clear.png", "ffmpeg -v error -framerate 10 -i t%d.png -plays 0 -f apng ffmpeg-clear.png", black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(std::system(("cd " + quote(dir.string()) + " && " + c.command).c_str()), 0) << c.command;
        Result r = mkshow({path(c.file)});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string lbm = path(fs::path(c.file).stem().string() + ".lbm");
        Bytes form = readBytes(lbm);
        ASSERT_GE(form.size(), 12u);
        EXPECT_EQ(std::string(form.begin() + 8, form.begin() + 12), "ANIM");
        std::string text(form.begin(), form.end());
        size_t anhd = text.find("ANHD");
        ASSERT_NE(anhd, std::string::npos);
        EXPECT_EQ(be32(&form[anhd + 8 + 14]), 6u) << "a tenth of a second";
        std::vector<Ppm> frames = ffmpegFrames(lbm, dir / (std::string(c.file) + "-frames"));
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(frames[3].rgb, frames[0].rgb);
        EXPECT_EQ(frames[4].rgb, frames[1].rgb);
        // The screen is the picture twice as wide and 5/3 as tall.
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(near(frames[size_t(i)], 60 + 100 * i, 100, {60 + 80 * i, 200, 90})) << "frame " << i;
            EXPECT_TRUE(near(frames[size_t(i)], 10, 8, c.background)) << "frame " << i;
            if (i) {
                EXPECT_TRUE(near(frames[size_t(i)], 100 * i - 40, 100, c.background)) << "frame " << i;
            }
        }
    }
}

// The ways an APNG lays a frame (in place of what is under it, or over it
// by its alpha) and undoes it (leaving it, clearing it, putting back what
// was under it): each frame of mkshow's animation is FFmpeg's decoding of
// the APNG there, laid on black. A damaged one is named.
TEST_F(Animations, AnApngIsLaidAsFfmpegLaysIt) {
    if (!have("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    auto block = [](int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        TestImage i = filledImage(w, h, r, g, b);
        for (size_t p = 3; p < i.rgba.size(); p += 4) i.rgba[p] = a;
        return i;
    };
    std::vector<ApngFrame> frames = {
        {block(160, 120, 0, 0, 200, 255)},
        {block(40, 40, 240, 0, 0, 255), 20, 40, 1, 10, 2, 0},        // put back what was under it
        {block(40, 40, 240, 0, 0, 128), 100, 40, 1, 10, 1, 1},       // over the blue by half, then cleared
        {block(30, 30, 0, 220, 0, 255), 0, 0, 1, 10, 0, 0},
    };
    ASSERT_TRUE(writeBytes(path("laid.png"), apngBytes(160, 120, frames)));
    Result r = mkshow({path("laid.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Ppm> ours = ffmpegFrames(path("laid.lbm"), dir / "ours");
    std::vector<Ppm> theirs = ffmpegFrames(path("laid.png"), dir / "theirs");
    ASSERT_EQ(ours.size(), 6u);
    ASSERT_EQ(theirs.size(), 4u);
    // The middles of the frames' rectangles and of the canvas around them,
    // on the screen and in the 160 x 120 picture (the quantiser is let
    // choose a colour a little further off among the edges' many).
    const int points[][2] = {{40, 60}, {120, 60}, {15, 15}, {80, 100}, {150, 10}};
    for (size_t f = 0; f < 4; ++f)
        for (const auto& p : points) {
            const uint8_t* want = &theirs[f].rgb[(size_t(p[1]) * 160 + p[0]) * 3];
            EXPECT_TRUE(near(ours[f], 2 * p[0], p[1] * 5 / 3, {want[0], want[1], want[2]}, 16))
                << "frame " << f << " at " << p[0] << "," << p[1];
        }
    // Over the blue by half: neither the red nor the blue.
    EXPECT_TRUE(near(ours[2], 240, 100, {120, 0, 100}, 16));

    Bytes good = apngBytes(160, 120, frames);
    Bytes badCrc = good;
    badCrc[badCrc.size() - 40] ^= 0x55;
    std::vector<ApngFrame> outside = frames;
    outside[1].x = 140;
    struct Damage {
        const char* name;
        Bytes file;
        const char* said;
    } damages[] = {
        {"crc.png", badCrc, "damaged PNG (a chunk's CRC is wrong)"},
        {"cut.png", Bytes(good.begin(), good.end() - 30), "damaged PNG (it ends early)"},
        {"outside.png", apngBytes(160, 120, outside), "damaged PNG (frame 1 lies outside its canvas or has no data)"},
    };
    for (const Damage& d : damages) {
        ASSERT_TRUE(writeBytes(path(d.name), d.file));
        r = mkshow({path(d.name)});
        EXPECT_EQ(r.status, 1) << d.name;
        EXPECT_NE(r.err.find(std::string("Cannot read ") + path(d.name) + ": " + d.said), std::string::npos) << r.err;
    }
}

// An animation the viewer plays as it was painted goes in byte for byte;
// a bare Large Page file inside a FORM of its bytes.
TEST_F(Animations, AnAnimationThatFitsGoesInAsItIs) {
    Bytes anim = makeAnimCase({});
    Bytes lpf = makeLargePage(movingFrames(3, 320, 200, 8), 320, 200, oddPalette(256), 10, true);
    spit(path("walk.anim"), anim);
    spit(path("spin.anm"), lpf);
    Result r = mkshow({path("walk.anim"), path("spin.anm")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(path("walk.lbm")), anim);
    EXPECT_EQ(readBytes(path("spin.lbm")), wrappedLargePage(lpf));
}

// A 320 x 256 animation is fitted to the screen in its own colours: its
// frames still move, frame for frame.
TEST_F(Animations, ALargerAnimationIsFittedInItsOwnColours) {
    AnimCase big{.h = 256, .nPlanes = 3};
    std::vector<Bytes> frames;
    spit(path("big.anim"), makeAnimCase(big, &frames));
    Result r = mkshow({path("big.anim")});
    ASSERT_EQ(r.status, 0) << r.err;
    Stream s(readBytes(path("big.lbm")));
    Animation a;
    Bytes picture(pictureSize);
    uint8_t palette[768];
    ASSERT_EQ(readPicture(s.src, picture.data(), widthLimit, heightLimit, palette, 768, nullptr, &a),
              ReadStatus::formRead);
    // The source's frames without its two trailing ones, and two of its own.
    EXPECT_EQ(a.frameCount, uint32_t(big.frames + 2));
    EXPECT_EQ(a.loopFrame, 2u);
    Bytes first = picture;
    advanceAnimation(a, picture.data(), widthLimit, heightLimit, palette, 768);
    EXPECT_NE(picture, first);
    // Only the source's own entries, and black for the bars.
    for (uint8_t v : picture) EXPECT_LT(v, 9);
}

// A 320 x 256 picture with two moving ranges keeps them: its pixels are its
// own entries, and the ranges turn them in the show.
TEST_F(Animations, ColourCyclingSurvivesTheFitToTheScreen) {
    Bytes pixels(320 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 320; ++x) pixels[size_t(y) * 320 + x] = uint8_t(y < 100 ? 1 + x % 3 : 4 + (x / 8) % 8);
    Bytes pal = oddPalette(32);
    IffPicture pic;
    pic.w = 320;
    pic.h = 256;
    pic.nPlanes = 5;
    pic.pixels = pixels.data();
    pic.palette = pal.data();
    pic.paletteBytes = pal.size();
    pic.xAspect = 1;
    pic.yAspect = 1;
    Bytes form = formWith(pic, fourCC("ILBM"),
                          {{fourCC("CRNG"), crngData(16384, 1, 4, 7)}, {fourCC("CRNG"), crngData(8192, 1, 8, 11)}});
    spit(path("cycling.iff"), form);
    Result r = mkshow({path("cycling.iff")});
    ASSERT_EQ(r.status, 0) << r.err;
    Stream s(readBytes(path("cycling.lbm")));
    Bytes picture(pictureSize);
    uint8_t palette[768];
    PictureReport report;
    ASSERT_EQ(readPicture(s.src, picture.data(), widthLimit, heightLimit, palette, 768, &report),
              ReadStatus::formRead);
    ASSERT_EQ(report.rangeCount, 2);
    EXPECT_EQ(report.ranges[0].low, 4);
    EXPECT_EQ(report.ranges[0].high, 7);
    EXPECT_EQ(report.ranges[1].low, 8);
    EXPECT_EQ(report.ranges[1].high, 11);
    EXPECT_EQ(Bytes(palette, palette + 96), pal);
    // Its own entries, and black for the bars.
    int inRanges = 0, others = 0;
    for (uint8_t v : picture) {
        others += v >= 32 && (palette[3 * v] | palette[3 * v + 1] | palette[3 * v + 2]) != 0;
        inRanges += v >= 4 && v <= 11;
    }
    EXPECT_EQ(others, 0);
    EXPECT_GT(inRanges, 10000);
    // On the screen they turn: a quarter of a second in, every pixel of a
    // range shows another colour, the others the same.
    std::string still = path("at0.ppm"), later = path("at.ppm");
    ASSERT_EQ(std::system((std::string(IFFSHOT) + " " + quote(path("cycling.lbm")) + " " + quote(still)).c_str()), 0);
    ASSERT_EQ(std::system((std::string(IFFSHOT) + " --at 0.25 " + quote(path("cycling.lbm")) + " " + quote(later))
                              .c_str()),
              0);
    Ppm a = readPpm(still), b = readPpm(later);
    ASSERT_EQ(a.w, 320);
    ASSERT_EQ(b.w, 320);
    int turned = 0, kept = 0;
    for (int i = 0; i < pictureSize; ++i) {
        bool differs = memcmp(&a.rgb[size_t(i) * 3], &b.rgb[size_t(i) * 3], 3) != 0;
        bool ranged = picture[i] >= 4 && picture[i] <= 11;
        turned += ranged && differs;
        kept += !ranged && !differs;
    }
    EXPECT_EQ(turned, inRanges);
    EXPECT_EQ(kept, pictureSize - inRanges);
}

}  // namespace
