// SPDX-License-Identifier: MIT
// Every input that once crashed, hung or split the reader (tests/iff/crashers/,
// one file each, named for what it caught) is read to its end again, as the
// fuzzer reads it: from memory and through a pipe, FORM for FORM alike.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"
#include "pictures.h"

namespace {

TEST(Crashers, EachIsReadToItsEnd) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VGASHOW_CRASHERS)) {
        if (entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        Bytes data = readFile(entry.path());
        Stream memory(data), pipe(data, Via::pipe, 64);
        uint8_t paletteA[768] = {}, paletteB[768] = {};
        std::vector<uint8_t> a(pictureSize), b(pictureSize);
        for (size_t forms = 0; forms <= data.size() / 12 + 1; ++forms) {
            std::fill(a.begin(), a.end(), 0);
            std::fill(b.begin(), b.end(), 0);
            ReadStatus sa = readPicture(memory.src, a.data(), widthLimit, heightLimit, paletteA, paletteCapacity);
            ReadStatus sb = readPicture(pipe.src, b.data(), widthLimit, heightLimit, paletteB, paletteCapacity);
            if (sb == ReadStatus::cannotGoBack) break;
            ASSERT_EQ(sa, sb) << "FORM " << forms;
            ASSERT_EQ(memory.tell(), pipe.tell()) << "FORM " << forms;
            ASSERT_EQ(a, b) << "FORM " << forms;
            ASSERT_EQ(0, memcmp(paletteA, paletteB, 768)) << "FORM " << forms;
            if (sa != ReadStatus::formRead) break;
        }
        ++files;
    }
    EXPECT_GE(files, 1);
}

}  // namespace
