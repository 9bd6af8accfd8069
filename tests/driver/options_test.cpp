// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

struct Case {
    std::vector<std::string> args;  // after the program's name
    int first;                      // the first argument after the options; -1: refused
    ScreenChoice choice;
    std::string err;
};

// The options of the screen, with the others, at the front only and in any
// order; the first word that is none of them (a mode, a file, an unknown
// option) is left for the modes.
TEST(Options, TheScreensAreTakenAtTheFront) {
    const PictureScale sharp = PictureScale::sharp, integer = PictureScale::integer, nearest = PictureScale::nearest;
    const Case cases[] = {
        {{}, 1, {sharp, false, -1}, ""},
        {{"pictures.lbm"}, 1, {sharp, false, -1}, ""},
        {{"--fullscreen"}, 2, {sharp, true, -1}, ""},
        {{"--display", "1", "--hold", "2", "--scale", "integer", "a.lbm", "--fullscreen"}, 7, {integer, false, 1}, ""},
        {{"--scale", "nearest", "--display", "0", "--fullscreen", "-c"}, 6, {nearest, true, 0}, ""},
        {{"--fullscreen", "--", "--scale"}, 3, {sharp, true, -1}, ""},
        {{"./--fullscreen"}, 1, {sharp, false, -1}, ""},
        {{"--Fullscreen"}, 1, {sharp, false, -1}, ""},
        {{"--scale=integer"}, 1, {sharp, false, -1}, ""},
        {{"--scale"}, -1, {}, "vgashow: --scale needs a value (vgashow --help lists the options)\n"},
        {{"--scale", "blurry"}, -1, {}, "vgashow: --scale takes sharp, integer or nearest: blurry\n"},
        {{"--display", "-1"}, -1, {}, "vgashow: --display takes a monitor's number, 0 for the first: -1\n"},
        {{"--display", "2x"}, -1, {}, "vgashow: --display takes a monitor's number, 0 for the first: 2x\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "vgashow");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ViewerOptions o;
        ::testing::internal::CaptureStderr();
        int first = parseViewerOptions(int(args.size()), argv.data(), o);
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string what = args.size() > 1 ? args[1] : "(none)";
        EXPECT_EQ(first, c.first) << what;
        EXPECT_EQ(err, c.err) << what;
        if (c.first < 0) continue;
        EXPECT_EQ(o.screen.scale, c.choice.scale) << what;
        EXPECT_EQ(o.screen.fullScreen, c.choice.fullScreen) << what;
        EXPECT_EQ(o.screen.display, c.choice.display) << what;
    }
}

}  // namespace
