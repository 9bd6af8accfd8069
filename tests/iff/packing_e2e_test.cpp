// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"
#include "pictures.h"

namespace {

// Re-packs the rows of the paint program's ByteRun1 "PBM " pictures: our
// packing must never be longer than theirs.
TEST(PackByteRun1, AtLeastAsTightAsThePaintProgram) {
    SKIP_WITHOUT_PICTURES();
    size_t theirs = 0, ours = 0;
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(picturesDir() / "secondreality")) {
        Bytes file = readFile(entry.path());
        // The FORM type is at byte 8; files shorter than the 12-byte header are passed over before
        // it is compared.
        if (file.size() < 12 || memcmp(file.data() + 8, "PBM ", 4) != 0) continue;
        Stream s(file);
        seekSource(s.src, 12);
        BitMapHeader bmhd{};
        for (;;) {
            ChunkHeader ck;
            readChunkHeader(s.src, ck);
            // The end shows only after a header read has run into it, so ck is not used before
            // this test.
            if (s.src.eof) break;
            if (ck.ckID == fourCC("BMHD")) {
                readBitMapHeader(s.src, bmhd);
                continue;
            }
            if (ck.ckID != fourCC("BODY")) {
                // An odd-sized chunk is followed by a pad byte: ckSize 3 moves on by 4.
                seekSource(s.src, s.tell() + ck.ckSize + (ck.ckSize & 1));
                continue;
            }
            ASSERT_EQ(bmhd.compression, 1);
            long start = s.tell();
            std::vector<uint8_t> pixels(size_t(bmhd.w) * bmhd.h, 0);
            // The picture's own size serves as the limits too, so no pixel falls outside them.
            decodePbmBody(s.src, bmhd, pixels.data(), int16_t(bmhd.w), int16_t(bmhd.h));
            // Counts what the decoder consumed, not the chunk's ckSize.
            size_t used = size_t(s.tell() - start);
            Bytes packed;
            // Rows are packed one by one, so no run crosses a row end.
            for (size_t y = 0; y < bmhd.h; ++y) packByteRun1(pixels.data() + y * bmhd.w, bmhd.w, packed);
            EXPECT_LE(packed.size(), used) << entry.path().filename();
            std::cout << "  " << entry.path().filename().string() << ": " << bmhd.w << " x " << bmhd.h
                      << ", paint program " << used << " bytes, ours " << packed.size() << "\n";
            theirs += used;
            ours += packed.size();
            ++files;
            break;
        }
    }
    std::cout << "  " << files << " pictures: paint program " << theirs << " bytes, ours " << ours << "\n";
    // Fails if the walk finds too few pictures to compare.
    EXPECT_GE(files, 8);
}

}  // namespace
