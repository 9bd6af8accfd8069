// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fixture.h"
#include "row.h"

namespace {

struct UnpackCase {
    const char* name;
    Bytes input;
    int32_t count;
    Bytes expected;  // the first bytes of the destination
    long end;        // stream position afterwards
};

Bytes repeat(uint8_t v, size_t n) { return Bytes(n, v); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<UnpackCase> unpackCases() {
    return {
        {"literal", {0x02, 0x41, 0x42, 0x43, 0x99}, 3, {0x41, 0x42, 0x43}, 4},
        {"run of three", {0xFE, 0x07}, 3, {7, 7, 7}, 2},
        {"run of two", {0xFF, 0x05}, 2, {5, 5}, 2},
        {"run of 128", {0x81, 0x00}, 128, repeat(0, 128), 2},
        {"128 is a no-op", {0x80, 0x01, 0xAA, 0xBB}, 2, {0xAA, 0xBB}, 4},
        {"last packet stored past the row", cat({{0x7F}, testPalette(128)}), 1, testPalette(128), 129},
        {"count 0 still takes a packet", {0x01, 0x11, 0x22, 0x33}, 0, {0x11, 0x22}, 3},
        {"packets adding up exactly", cat({{0x81, 9}, {0x81, 8}, {0xC2, 7}, {0x00, 6}}), 320,
         cat({repeat(9, 128), repeat(8, 128), repeat(7, 63), {6}}), 8},
        {"end inside a literal gives 255", {0x03, 0x10, 0x20}, 4, {0x10, 0x20, 255, 255}, 3},
        {"run byte missing gives 255", {0xFD}, 4, {255, 255, 255, 255}, 1},
        {"no control byte: the rest is 255", {0x00, 0x42}, 4, {0x42, 255, 255, 255}, 2},
    };
}

TEST(UnpackByteRun1, Packets) {
    for (const auto& c : unpackCases()) {
        SCOPED_TRACE(c.name);
        Stream s(c.input);
        std::vector<uint8_t> dest(size_t(std::max(c.count, 0)) + 127 + 16, 0xEE);
        uint32_t room = uint32_t(std::max(c.count, 0) + 127);
        unpackByteRun1(s.src, c.count, dest.data(), room);
        EXPECT_EQ(Bytes(dest.begin(), dest.begin() + long(c.expected.size())), c.expected);
        EXPECT_EQ(s.tell(), c.end);
        for (size_t i = room; i < dest.size(); ++i) ASSERT_EQ(dest[i], 0xEE) << "written past the room at " << i;
        if (c.count == 320) {
            EXPECT_EQ(dest[320], 0xEE) << "nothing behind an exact row";
        }
    }
}

TEST(UnpackIntoRowBuffer, Packets) {
    // Each case alone (taken near the end of the data), and buffered with
    // enough bytes behind it that the packets are taken in place, where it
    // must match the general path.
    for (const auto& c : unpackCases()) {
        SCOPED_TRACE(c.name);
        Stream s(c.input);
        unpackIntoRowBuffer(s.src, c.count);
        EXPECT_EQ(Bytes(RowBuffer, RowBuffer + c.expected.size()), c.expected);
        EXPECT_EQ(s.tell(), c.end);

        Bytes padded = cat({{0x77}, c.input, repeat(0x5A, 300)});
        Stream fast(padded), general(padded);
        getByte(fast.src);
        getByte(general.src);
        std::vector<uint8_t> expected(size_t(std::max(c.count, 0)) + 127);
        unpackByteRun1(general.src, c.count, expected.data(), uint32_t(expected.size()));
        unpackIntoRowBuffer(fast.src, c.count);
        expected.resize(c.expected.size());
        EXPECT_EQ(Bytes(RowBuffer, RowBuffer + c.expected.size()), expected);
        EXPECT_EQ(fast.tell(), general.tell());
    }
}

TEST(UnpackIntoRowBuffer, StoresWhatTheGeneralPathStores) {
    // Rows of runs and literals of many lengths back to back, cut at points
    // around the stream's buffer refills and inside rows: row by row both
    // paths store the same bytes and stop at the same place.
    const int w = 320, h = 60;
    Bytes packed;
    for (int y = 0; y < h; ++y) {
        Bytes row(w);
        for (int x = 0; x < w; ++x) row[size_t(x)] = uint8_t(y % 3 ? x / (1 + y * 7 % 140) : x * 13 + y);
        packByteRun1(row.data(), row.size(), packed);
    }
    for (size_t cut : {packed.size(), packed.size() - 1, packed.size() / 2, size_t(4095), size_t(4096), size_t(4097),
                       size_t(150), size_t(1), size_t(0)}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        Bytes input(packed.begin(), packed.begin() + long(cut));
        // From memory, and from a file refilled 4,096 bytes at a time.
        for (Via via : {Via::memory, Via::file}) {
            Stream fast(input, via, 4096), general(input, via, 4096);
            for (int y = 0; y < h; ++y) {
                uint8_t expected[w + 127];
                unpackByteRun1(general.src, w, expected, sizeof expected);
                unpackIntoRowBuffer(fast.src, w);
                ASSERT_EQ(Bytes(RowBuffer, RowBuffer + w), Bytes(expected, expected + w)) << "row " << y;
                ASSERT_EQ(fast.tell(), general.tell()) << "row " << y;
            }
        }
    }
}

TEST(UnpackIntoRowBuffer, TheWidestRowThatFitsFillsItToTheLastByte) {
    // Runs up to one byte short of the row, then a 128-byte literal: the
    // last packet ends at RowBuffer's last byte.
    int32_t count = rowBufferSize - 127;
    ASSERT_TRUE(fitsRowBuffer(uint32_t(count)));
    ASSERT_FALSE(fitsRowBuffer(uint32_t(count + 1)));
    Bytes row = cat({repeat(3, size_t(count - 1)), testPalette(128)});
    Bytes packed = {0x77};
    for (size_t i = 0; i + 128 <= size_t(count - 1); i += 128) packed.insert(packed.end(), {0x81, 3});
    packed.insert(packed.end(), {uint8_t(257 - (count - 1) % 128), 3, 0x7F});
    packed = cat({packed, testPalette(128), repeat(0x5A, 300)});
    Stream s(packed);
    getByte(s.src);
    unpackIntoRowBuffer(s.src, count);
    EXPECT_EQ(Bytes(RowBuffer, RowBuffer + rowBufferSize), row);
    EXPECT_EQ(s.tell(), long(packed.size() - 300));
}

TEST(UnpackByteRun1, RowLongerThanTheDestinationIsConsumedWhole) {
    // 3,000 bytes of row in packets, into 100 bytes of room: the stream ends
    // up after the row and nothing lands beyond the room.
    Bytes row = testPixels(3000, 1);
    Bytes packed;
    packByteRun1(row.data(), row.size(), packed);
    packed.push_back(0x5A);
    Stream s(packed);
    std::vector<uint8_t> dest(200, 0xEE);
    unpackByteRun1(s.src, 3000, dest.data(), 100);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 100), Bytes(row.begin(), row.begin() + 100));
    EXPECT_EQ(dest[100], 0xEE);
    EXPECT_EQ(s.tell(), long(packed.size() - 1));
}

TEST(UnpackByteRun1, TheEdgeDecidesTheLastPacketAndTheMissingBytes) {
    // The same packets under the viewer's edge and an exact one, with room
    // to spare in the destination; the stream ends up in the same place.
    struct Case {
        const char* name;
        Bytes input;
        int32_t count;
        Bytes viewer, exact;  // the destination's first bytes, 0xEE untouched
        long end;
    };
    for (const auto& c : std::vector<Case>{
             {"literal past the row", {0x03, 1, 2, 3, 4}, 2, {1, 2, 3, 4, 0xEE}, {1, 2, 0xEE, 0xEE}, 5},
             {"run past the row", {0xFC, 9}, 3, {9, 9, 9, 9, 9, 0xEE}, {9, 9, 9, 0xEE}, 2},
             {"end inside a literal", {0x03, 0x10}, 4, {0x10, 255, 255, 255, 0xEE}, {0x10, 0, 0, 0, 0xEE}, 2},
             {"run byte missing", {0xFD}, 4, {255, 255, 255, 255, 0xEE}, {0, 0, 0, 0, 0xEE}, 1},
             {"no control byte", {0x00, 0x42}, 3, {0x42, 255, 255, 0xEE}, {0x42, 0, 0, 0xEE}, 2},
         }) {
        for (bool exact : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (exact ? ", exact" : ", viewer's"));
            Stream s(c.input);
            Bytes dest(16, 0xEE);
            unpackByteRun1(s.src, c.count, dest.data(), uint32_t(dest.size()), exact ? exactRowEdge : viewerRowEdge);
            const Bytes& want = exact ? c.exact : c.viewer;
            EXPECT_EQ(Bytes(dest.begin(), dest.begin() + long(want.size())), want);
            EXPECT_EQ(s.tell(), c.end);
        }
    }
}

TEST(PackByteRun1, RoundTripsAndIsShortest) {
    struct Case {
        Bytes row;
        size_t packedSize;
    };
    std::vector<Case> cases = {
        {{}, 0},
        {{1}, 2},
        {{1, 1}, 2},
        {{1, 2, 3}, 4},
        {{1, 1, 2}, 4},
        {{1, 2, 2, 3}, 5},        // 2-run inside a literal: literal of 4 is as short
        {{1, 1, 1, 2, 2, 2}, 4},  // two runs
        {repeat(7, 128), 2},
        {repeat(7, 129), 4},
        {repeat(7, 300), 6},
        {testPixels(128, 1), 129},
        {testPixels(129, 1), 131},
        {cat({testPixels(10, 1), repeat(3, 3), testPixels(10, 1)}), 24},  // literal, run, literal
    };
    for (const auto& c : cases) {
        Bytes packed;
        packByteRun1(c.row.data(), c.row.size(), packed);
        EXPECT_EQ(packed.size(), c.packedSize) << "row of " << c.row.size();
        Stream s(packed);
        std::vector<uint8_t> back(c.row.size() + 127, 0);
        if (!c.row.empty()) unpackByteRun1(s.src, int32_t(c.row.size()), back.data(), uint32_t(back.size()));
        EXPECT_EQ(Bytes(back.begin(), back.begin() + long(c.row.size())), c.row);
        EXPECT_EQ(s.tell(), long(packed.size())) << "no packet reaches past the row";
    }
}

// The packing by the plain search over every packet length: the shortest,
// preferring a run, then the shorter packet, on a tie.
Bytes packedBySearch(const Bytes& row) {
    size_t n = row.size();
    std::vector<uint32_t> cost(n + 1, 0);
    std::vector<int> choice(n + 1, 0), runLen(n + 1, 0);
    for (size_t i = n; i-- > 0;) {
        runLen[i] = i + 1 < n && row[i + 1] == row[i] ? runLen[i + 1] + 1 : 1;
        uint32_t best = UINT32_MAX;
        for (int len = 2; len <= std::min(runLen[i], 128); ++len)
            if (2 + cost[i + size_t(len)] < best) best = 2 + cost[i + size_t(len)], choice[i] = -len;
        for (int len = 1; len <= int(std::min<size_t>(n - i, 128)); ++len)
            if (1 + uint32_t(len) + cost[i + size_t(len)] < best)
                best = 1 + uint32_t(len) + cost[i + size_t(len)], choice[i] = len;
        cost[i] = best;
    }
    Bytes out;
    for (size_t i = 0; i < n;) {
        int len = choice[i];
        out.push_back(uint8_t(len < 0 ? 257 + len : len - 1));
        if (len < 0) out.push_back(row[i]);
        if (len > 0) out.insert(out.end(), row.begin() + long(i), row.begin() + long(i) + len);
        i += size_t(len < 0 ? -len : len);
    }
    return out;
}

TEST(PackByteRun1, PacksAsTheSearchOverEveryLengthDoes) {
    // Rows of runs and literals of every length around the packets' 128,
    // mixed at random: the same bytes as the plain search, packet for packet.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (int trial = 0; trial < 400; ++trial) {
        Bytes row;
        size_t width = 1 + next() % 700;
        while (row.size() < width) {
            uint32_t kind = next() % 4, len = 1 + next() % (kind == 0 ? 300 : kind == 1 ? 4 : 140);
            uint8_t v = uint8_t(next() % 3);  // few values: runs meet runs of the same byte
            for (uint32_t k = 0; k < len && row.size() < width; ++k) row.push_back(kind == 2 ? uint8_t(next() % 5) : v);
        }
        Bytes packed;
        packByteRun1(row.data(), row.size(), packed);
        ASSERT_EQ(packed, packedBySearch(row)) << "trial " << trial << ", row of " << row.size();
    }
}

}  // namespace
