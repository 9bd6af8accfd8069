// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>

#include "fixture.h"

namespace {

Bytes counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + i / 256);
    return b;
}

// The stream rules, alike on all three kinds of source: refills every 100
// bytes, so the reads below cross them.
TEST(ByteSource, GetsBlocksSeeksAndTheEndOfTheData) {
    Bytes data = counting(1000);
    for (Via via : {Via::memory, Via::file, Via::pipe}) {
        SCOPED_TRACE(viaName(via));
        Stream s(data, via, 100);
        EXPECT_EQ(getByte(s.src), data[0]);
        uint8_t block[250];
        EXPECT_EQ(readBlock(s.src, block, sizeof block), sizeof block);
        EXPECT_EQ(Bytes(block, block + 250), Bytes(data.begin() + 1, data.begin() + 251));
        EXPECT_EQ(s.tell(), 251);
        EXPECT_FALSE(s.src.eof);

        // Forward past several refills, then a little way back.
        ASSERT_TRUE(seekSource(s.src, 777));
        EXPECT_EQ(getByte(s.src), data[777]);
        ASSERT_TRUE(seekSource(s.src, 700));
        EXPECT_EQ(getByte(s.src), data[700]);

        // The last byte, then the end: -1, the flag set, the position stays.
        ASSERT_TRUE(seekSource(s.src, 999));
        EXPECT_EQ(getByte(s.src), data[999]);
        EXPECT_FALSE(s.src.eof);
        EXPECT_EQ(getByte(s.src), -1);
        EXPECT_TRUE(s.src.eof);
        EXPECT_EQ(s.tell(), 1000);

        // A seek clears the flag; a block read that meets the end sets it.
        ASSERT_TRUE(seekSource(s.src, 990));
        EXPECT_FALSE(s.src.eof);
        EXPECT_EQ(readBlock(s.src, block, 20), 10u);
        EXPECT_TRUE(s.src.eof);

        // Past the end, as on a file: the position is where it was sent,
        // and every read there meets the end.
        ASSERT_TRUE(seekSource(s.src, 5000));
        EXPECT_FALSE(s.src.eof);
        EXPECT_EQ(s.tell(), 5000);
        EXPECT_EQ(getByte(s.src), -1);
        EXPECT_TRUE(s.src.eof);
        EXPECT_EQ(s.tell(), 5000);
        for (int64_t to : {4000, 6000, 1000}) {
            ASSERT_TRUE(seekSource(s.src, to));
            EXPECT_EQ(s.tell(), to);
        }
        EXPECT_EQ(getByte(s.src), -1);
        EXPECT_FALSE(seekSource(s.src, -1));
        EXPECT_EQ(closeSource(s.src), 0);
    }
}

// A pipe keeps what it read last, so a step back into it works; further
// back it says so and stays where it was.
TEST(ByteSource, APipeGoesBackOnlyIntoWhatItKeeps) {
    Bytes data = counting(5000);
    Stream s(data, Via::pipe, 100);
    s.src.lookback = 300;
    ASSERT_FALSE(s.src.canSeek);
    ASSERT_TRUE(seekSource(s.src, 2000));
    EXPECT_EQ(getByte(s.src), data[2000]);
    // The refill that brought byte 2000 kept the 300 bytes before it.
    ASSERT_TRUE(seekSource(s.src, 1700));
    EXPECT_EQ(getByte(s.src), data[1700]);
    EXPECT_FALSE(seekSource(s.src, 1699));
    EXPECT_EQ(s.tell(), 1701);
    EXPECT_EQ(getByte(s.src), data[1701]);

    // A file seeks back anywhere.
    Stream f(data, Via::file, 100);
    ASSERT_TRUE(seekSource(f.src, 4000));
    EXPECT_EQ(getByte(f.src), data[4000]);
    ASSERT_TRUE(seekSource(f.src, 3));
    EXPECT_EQ(getByte(f.src), data[3]);
}

// A read that fails ends the data as its end would, and keeps the reason.
TEST(ByteSource, AReadErrorEndsTheData) {
    static int calls;
    calls = 0;
    auto read = [](void*, char* buf, size_t n) -> ssize_t {
        if (calls++) {
            errno = EIO;
            return -1;
        }
        memset(buf, 7, n = std::min<size_t>(n, 10));
        return ssize_t(n);
    };
    FILE* f = fopencookie(nullptr, "rb", cookie_io_functions_t{read, nullptr, nullptr, nullptr});
    auto s = std::make_unique<ByteSource>();
    sourceOfFile(*s, f, "failing");
    uint8_t block[20];
    EXPECT_EQ(readBlock(*s, block, 20), 10u);
    EXPECT_TRUE(s->eof);
    EXPECT_EQ(s->readError, EIO);
    EXPECT_EQ(getByte(*s), -1);
    closeSource(*s);
}

TEST(ByteSource, PositionsBeyond4GiBInASparseFile) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    const int64_t far = (int64_t(1) << 32) + 12345;
    ASSERT_EQ(fseeko(f, off_t(far), SEEK_SET), 0);
    ASSERT_EQ(fputc(0xAB, f), 0xAB);
    rewind(f);
    auto s = std::make_unique<ByteSource>();
    sourceOfFile(*s, f, "sparse");
    ASSERT_TRUE(seekSource(*s, far));
    EXPECT_EQ(sourceTell(*s), far);
    EXPECT_EQ(getByte(*s), 0xAB);
    EXPECT_EQ(getByte(*s), -1);
    EXPECT_EQ(sourceTell(*s), far + 1);
    EXPECT_EQ(closeSource(*s), 0);
}

}  // namespace
