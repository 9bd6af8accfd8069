// SPDX-License-Identifier: GPL-3.0-or-later
// Every input that once broke one of mkshow's own readers
// (tests/mkshow/crashers/, one file each, named for what it caught) is
// converted again; under the sanitizers' build, any stray access shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "convert.h"

namespace {

TEST(MkshowCrashers, EachIsConvertedOrNamedOnOneLine) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MKSHOW_CRASHERS)) {
        if (entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        auto picture = std::make_unique<ScreenPicture>();
        std::string why;
        if (!convertPicture(entry.path().c_str(), ConvertOptions{}, *picture, why)) {
            EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        }
        ++files;
    }
    EXPECT_GE(files, 1);
}

}  // namespace
