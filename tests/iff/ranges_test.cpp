// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "fixture.h"
#include "pictures.h"

namespace {

// min, max, rate, flags, then the cells: (cell, index) pairs only.
Bytes drng(uint8_t min, uint8_t max, uint16_t rate, uint16_t flags, std::vector<std::pair<uint8_t, uint8_t>> cells) {
    Bytes b = {min, max};
    putBE16(b, rate);
    putBE16(b, flags);
    // Offsets 6 and 7 hold two counts: cells with a colour of their own, none here, and cells that
    // name a palette index. The second is cast to one byte, so a list has to stay below 256 pairs.
    // Without cells the chunk is 8 bytes long.
    b.insert(b.end(), {0, uint8_t(cells.size())});
    for (auto [cell, index] : cells) b.insert(b.end(), {cell, index});
    return b;
}

TEST(CycleRanges, EachChunkKind) {
    struct Case {
        const char* name;
        uint32_t id;
        Bytes data;
        bool read;
        CycleRange range;
    };
    // The expected step is 16,384 / (60 x rate) seconds, rounded to the nearest nanosecond: rate
    // 16,384 gives 16,666,666.7 and so ends in 667, rate 8,192 gives 33,333,333.3 and so ends in
    // 333. Rate 5,460 in the table comes to 50,012,210 the same way.
    const uint64_t sixtieth = 16'666'667, thirtieth = 33'333'333;  // ns, rates 16,384 and 8,192
    Bytes dcolor = drng(0, 3, 16384, 1, {});
    // drng left this count at zero; 1 announces the four bytes appended next, cell 2 and its red,
    // green and blue. The range must still come out as min to max, 0 to 3.
    dcolor[6] = 1;  // one cell of a colour of its own
    dcolor.insert(dcolor.end(), {2, 255, 0, 0});
    Bytes unpadded = ccrtData(1, 0, 3, 1, 0);
    // Twelve bytes hold all the fields: direction, start, end, seconds and microseconds (2 + 1 + 1
    // + 4 + 4). A chunk of this length must be read, while the 11-byte row in the table must be
    // refused.
    unpadded.resize(12);
    // A row with read false yields no range at all; a row with read true and stepNs 0 yields a
    // range that stands still. In the run row, cells 0 to 2 name 40, 41 and 42, so the range is 40
    // to 42 and not min to max. CCRT times add up: 2 s and 500,000 microseconds make 2,500,000,000
    // ns.
    const Case cases[] = {
        {"CRNG active", fourCC("CRNG"), crngData(16384, 1, 1, 16), true, {1, 16, false, sixtieth}},
        {"CRNG reverse", fourCC("CRNG"), crngData(8192, 3, 32, 47), true, {32, 47, true, thirtieth}},
        {"CRNG of the raytraced picture", fourCC("CRNG"), crngData(5460, 1, 1, 16), true, {1, 16, false, 50'012'210}},
        {"CRNG inactive", fourCC("CRNG"), crngData(16384, 0, 1, 16), true, {1, 16, false, 0}},
        {"CRNG rate 0", fourCC("CRNG"), crngData(0, 1, 1, 16), true, {1, 16, false, 0}},
        {"CRNG low = high", fourCC("CRNG"), crngData(16384, 1, 5, 5), false, {}},
        {"CRNG low > high", fourCC("CRNG"), crngData(16384, 1, 9, 5), false, {}},
        {"CRNG too short", fourCC("CRNG"), Bytes{0, 0, 0x40, 0, 0, 1, 1}, false, {}},
        {"CCRT forward", fourCC("CCRT"), ccrtData(1, 0, 3, 0, 100), true, {0, 3, false, 100'000}},
        {"CCRT backward", fourCC("CCRT"), ccrtData(-1, 10, 20, 2, 500'000), true, {10, 20, true, 2'500'000'000}},
        {"CCRT still", fourCC("CCRT"), ccrtData(0, 10, 20, 1, 0), true, {10, 20, false, 0}},
        {"CCRT without its pad", fourCC("CCRT"), unpadded, true, {0, 3, false, 1'000'000'000}},
        {"CCRT too short", fourCC("CCRT"), Bytes{0, 1, 0, 3, 0, 0, 0, 1, 0, 0, 0}, false, {}},
        {"CCRT start >= end", fourCC("CCRT"), ccrtData(1, 7, 7, 1, 0), false, {}},
        {"DRNG plain", fourCC("DRNG"), drng(4, 9, 16384, 1, {}), true, {4, 9, false, sixtieth}},
        {"DRNG cells naming a run",
         fourCC("DRNG"),
         drng(0, 2, 16384, 1, {{0, 40}, {1, 41}, {2, 42}}),
         true,
         {40, 42, false, sixtieth}},
        {"DRNG cells out of order",
         fourCC("DRNG"),
         drng(0, 3, 8192, 1, {{0, 0}, {1, 2}, {2, 1}, {3, 3}}),
         true,
         {0, 3, false, thirtieth}},
        {"DRNG with a colour cell", fourCC("DRNG"), dcolor, true, {0, 3, false, sixtieth}},
        {"DRNG inactive", fourCC("DRNG"), drng(4, 9, 16384, 0, {}), true, {4, 9, false, 0}},
        {"DRNG too short", fourCC("DRNG"), Bytes{4, 9, 0x40, 0, 0, 1, 0}, false, {}},
        {"DRNG min >= max", fourCC("DRNG"), drng(9, 4, 16384, 1, {}), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CycleRange r{};
        ASSERT_EQ(cycleRangeOf(c.id, c.data.data(), uint32_t(c.data.size()), r), c.read);
        // Refused rows stop here: they have no fields to compare, and the check inside a FORM
        // below expects exactly one range.
        if (!c.read) continue;
        EXPECT_EQ(r.low, c.range.low);
        EXPECT_EQ(r.high, c.range.high);
        EXPECT_EQ(r.reverse, c.range.reverse);
        EXPECT_EQ(r.stepNs, c.range.stepNs);

        // The same inside a FORM, the picture untouched by it.
        Bytes pix = testPixels(16, 2);
        IffPicture p;
        p.w = 16;
        p.h = 2;
        p.pixels = pix.data();
        uint8_t palette[768] = {};
        Decoded d = decodeForm(formWith(p, fourCC("PBM "), {{c.id, c.data}}), palette);
        EXPECT_EQ(d.picture, windowOf(pix, 16, 2));
        // Fatal on a mismatch, so that ranges[0] is compared only when the reader has filled it
        // in.
        ASSERT_EQ(d.report.rangeCount, 1);
        EXPECT_EQ(d.report.ranges[0].stepNs, c.range.stepNs);
    }
}

TEST(CycleRanges, SixteenAtMostInTheOrderMet) {
    Bytes pix = testPixels(16, 2);
    IffPicture p;
    p.w = 16;
    p.h = 2;
    p.pixels = pix.data();
    std::vector<Chunk> before, after;
    for (int i = 0; i < 10; ++i) before.push_back({fourCC("CRNG"), crngData(100, 1, uint8_t(i), uint8_t(i + 1))});
    before.push_back({fourCC("CRNG"), crngData(100, 1, 7, 7)});  // no range: does not count
    before.push_back({fourCC("CRNG"), Bytes{1, 2, 3}});          // too short: does not count
    // These come after the BODY and are of the other kind, yet they continue the same list: lows 0
    // to 9 come from the CRNGs, 10 to 15 from here, and the last four, 16 to 19, find the list
    // full.
    for (int i = 10; i < 20; ++i) after.push_back({fourCC("CCRT"), ccrtData(1, uint8_t(i), uint8_t(i + 1), 1, 0)});
    uint8_t palette[768] = {};
    Decoded d = decodeForm(formWith(p, fourCC("PBM "), before, after), palette);
    EXPECT_EQ(d.picture, windowOf(pix, 16, 2));
    ASSERT_EQ(d.report.rangeCount, 16);
    // Each low equals its place in the list, so a refused chunk that took a slot, or a change of
    // order, would show as a shifted number.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.report.ranges[i].low, i) << i;
}

TEST(CycleRanges, TheRaytracedPicture) {
    SKIP_WITHOUT_PICTURES();
    Bytes file = readFile(picturesDir() / "pydpainter/iff_pics__RaytracedLoRes.iff");
    uint8_t palette[768] = {};
    Decoded d = decodeForm(file, palette);
    ASSERT_EQ(d.status, ReadStatus::formRead);
    // Six CRNGs: colours 1-16 active at rate 5,460, 17-31 active at rate
    // 0; the other four have no colours (low = high).
    ASSERT_EQ(d.report.rangeCount, 2);
    const CycleRange& r = d.report.ranges[0];
    EXPECT_EQ(r.low, 1);
    EXPECT_EQ(r.high, 16);
    EXPECT_FALSE(r.reverse);
    EXPECT_EQ(r.stepNs, 50'012'210u);
    EXPECT_EQ(d.report.ranges[1].low, 17);
    // Rate 0 keeps the range in the report with a step of 0; it is low = high that leaves a CRNG
    // out.
    EXPECT_EQ(d.report.ranges[1].stepNs, 0u);
}

}  // namespace
