// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "safetext.h"

namespace {

// Names a terminal would act on, or that are not UTF-8, beside names it shows
// as they are.
const std::vector<std::string> names = {
    "x\033]0;PWNED\007\033[2J\033[31mRED.bmp",  // title, clear, colour
    "two\nlines.lbm",
    "tab\tand\rreturn\b\f\v.lbm",
    "del\177.lbm",
    "csi\302\233"
    "2J.lbm",                // U+009B, a C1 control
    "latin1-\351t\351.lbm",  // not UTF-8
    "overlong\300\257 surrogate\355\240\200 past\364\220\200\200 cut\342\202",
    "stray\200\277 lead\370\210\200\200\200",
    "back\\slash.lbm",
    "\001\002\037 low controls",
    "plain name.lbm",
    "\303\251t\303\251 \345\206\231\347\234\237 \360\237\230\200.lbm",  // été 写真 😀
};

std::string lsEscaped(const std::string& name) {
    char dir[] = "/tmp/safetext-XXXXXX";
    if (!mkdtemp(dir)) return "(no folder)";
    std::string path = std::string(dir) + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
    std::string command = std::string("LC_ALL=C.UTF-8 ls -b ") + dir;
    std::string out;
    if (FILE* ls = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, ls)) > 0) out.append(buffer, n);
        pclose(ls);
    }
    std::remove(path.c_str());
    rmdir(dir);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    // ls -b also escapes a space, for the shell; safeText keeps it.
    for (size_t at; (at = out.find("\\ ")) != std::string::npos;) out.erase(at, 1);
    return out;
}

// What ls shows for each name, made into a file of that name.
TEST(SafeText, ShowsNamesAsLsEscapesThem) {
    for (const std::string& name : names) EXPECT_EQ(safeText(name), lsEscaped(name)) << lsEscaped(name);
}

TEST(SafeText, LeavesNothingATerminalActsOn) {
    using namespace std::literals;
    EXPECT_EQ(safeText("FORM\0\0\0\014\033[2J"sv), "FORM\\000\\000\\000\\f\\033[2J");
    EXPECT_EQ(safeText("a\nb"), "a\\nb");
    EXPECT_EQ(safeText(""), "");
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += char(b);
    for (const std::string& text : {everyByte, names[0], names[4]})
        for (unsigned char c : safeText(text)) EXPECT_TRUE(c >= 0x20 && c != 0x7F && c < 0x80) << int(c);
}

}  // namespace
