// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

struct Case {
    std::vector<std::string> args;  // after the program's name
    int used;                       // -1: refused
    ScreenChoice choice;
    std::string err;
};

// The options at the front are taken, in any order and either spelling of
// a value; the first word that is none of them (a mode, a file, an unknown
// option, --help) is left for the modes, as if it came first.
TEST(Options, TakenAtTheFrontOnly) {
    const PictureScale sharp = PictureScale::sharp, integer = PictureScale::integer, nearest = PictureScale::nearest;
    const Case cases[] = {
        {{}, 0, {sharp, false, -1}, ""},
        {{"pictures.lbm"}, 0, {sharp, false, -1}, ""},
        {{"--fullscreen"}, 1, {sharp, true, -1}, ""},
        {{"--fullscreen", "-a", "x.lbm"}, 1, {sharp, true, -1}, ""},
        {{"--display", "1", "--scale", "integer", "a.lbm", "--fullscreen"}, 4, {integer, false, 1}, ""},
        {{"--scale=nearest", "--display=0", "--fullscreen", "-c"}, 3, {nearest, true, 0}, ""},
        {{"--scale", "sharp", "--help"}, 2, {sharp, false, -1}, ""},
        {{"./--fullscreen"}, 0, {sharp, false, -1}, ""},
        {{"--Fullscreen"}, 0, {sharp, false, -1}, ""},
        {{"--fullscreenx"}, 0, {sharp, false, -1}, ""},
        {{"-a", "--fullscreen"}, 0, {sharp, false, -1}, ""},
        {{"--scale"}, -1, {}, "vgashow: --scale needs a value (vgashow --help lists the options)\n"},
        {{"--scale", "blurry"}, -1, {}, "vgashow: --scale takes sharp, integer or nearest, not \"blurry\"\n"},
        {{"--scale="}, -1, {}, "vgashow: --scale takes sharp, integer or nearest, not \"\"\n"},
        {{"--display", "-1"}, -1, {}, "vgashow: --display takes a monitor's number, 0 for the first, not \"-1\"\n"},
        {{"--display", "2x"}, -1, {}, "vgashow: --display takes a monitor's number, 0 for the first, not \"2x\"\n"},
        {{"--fullscreen=yes"}, -1, {}, "vgashow: --fullscreen takes no value (vgashow --help lists the options)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "vgashow");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ViewerOptions o;
        ::testing::internal::CaptureStderr();
        int used = readViewerOptions(int(args.size()), argv.data(), &o);
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string what = args.size() > 1 ? args[1] : "(none)";
        EXPECT_EQ(used, c.used) << what;
        EXPECT_EQ(err, c.err) << what;
        if (c.used < 0) continue;
        EXPECT_EQ(o.screen.scale, c.choice.scale) << what;
        EXPECT_EQ(o.screen.fullScreen, c.choice.fullScreen) << what;
        EXPECT_EQ(o.screen.display, c.choice.display) << what;
    }
}

}  // namespace
