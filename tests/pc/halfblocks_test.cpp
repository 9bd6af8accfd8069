// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "halfblocks.h"

TEST(HalfBlocks, PictureTakesTheLargest4By3RectangleCentred) {
    struct Case {
        int columns, rows, cellWidth, cellHeight;
        CellRect r;  // column, row, columns, rows, halfRows
    };
    const Case cases[] = {
        {80, 24, 0, 0, {8, 0, 64, 24, 48}},      // cells taken as 1:2: 64 x 48 half cells
        {100, 30, 0, 0, {10, 0, 80, 30, 60}},    // height decides
        {80, 60, 0, 0, {0, 15, 80, 30, 60}},     // width decides, centred in the rows
        {80, 100, 0, 0, {0, 35, 80, 30, 60}},    // centred vertically
        {81, 24, 0, 0, {8, 0, 64, 24, 48}},      // a spare column goes to the bar
        {40, 11, 0, 0, {5, 0, 29, 11, 22}},      // rounded to the nearest column
        {80, 24, 10, 20, {8, 0, 64, 24, 48}},    // the pixel sizes the terminal reports, 1:2
        {80, 24, 8, 24, {0, 2, 80, 20, 40}},     // 1:3 cells: fewer half cells for the same height
        {80, 25, 9, 16, {10, 0, 59, 25, 50}},    // 9 x 16: a little wider than 1:2
        {200, 25, 10, 20, {66, 0, 67, 25, 50}},  // wide terminal: bars left and right
        {3, 1, 0, 0, {0, 0, 3, 1, 2}},           // tiny: never empty
        {0, 0, 0, 0, {0, 0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        CellRect r = placePicture(c.columns, c.rows, c.cellWidth, c.cellHeight);
        std::string at = std::to_string(c.columns) + "x" + std::to_string(c.rows);
        EXPECT_EQ(r.column, c.r.column) << at;
        EXPECT_EQ(r.row, c.r.row) << at;
        EXPECT_EQ(r.columns, c.r.columns) << at;
        EXPECT_EQ(r.rows, c.r.rows) << at;
        EXPECT_EQ(r.halfRows, c.r.halfRows) << at;
    }
}

namespace {

// Picture with distinct colours: index 1 on the left half, 2 on the right,
// and the bottom 100 rows a fine checker of 3 and 4.
struct Picture {
    uint8_t frame[64000];
    uint8_t rgb[768] = {};
    Picture() {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) frame[y * 320 + x] = y < 100 ? (x < 160 ? 1 : 2) : ((x + y) % 2 ? 3 : 4);
        const uint8_t colours[5][3] = {{0, 0, 0}, {63, 0, 0}, {0, 32, 0}, {0, 0, 63}, {63, 63, 0}};
        std::memcpy(rgb, colours, sizeof colours);
    }
};

}  // namespace

TEST(HalfBlocks, EachHalfCellAveragesThePixelsItCovers) {
    Picture p;
    CellRect r{0, 0, 4, 2, 4};  // 4 x 4 half cells: 80 x 50 pixels each
    std::vector<uint32_t> halves(16);
    shrinkPicture(p.frame, p.rgb, r, halves.data());
    // 6-bit DAC values widened to 8 bits: 63 -> 255, 32 -> 130; the checker
    // is half blue, half yellow.
    const uint32_t red = 0xFF0000, green = 0x008200, mix = 0x808080;
    const std::vector<uint32_t> want = {red, red, green, green, red, red, green, green,
                                        mix, mix, mix,   mix,   mix, mix, mix,   mix};
    EXPECT_EQ(halves, want);

    // An odd number of half rows leaves the last cell's lower half black.
    CellRect odd{0, 0, 2, 2, 3};
    std::vector<uint32_t> three(8);
    shrinkPicture(p.frame, p.rgb, odd, three.data());
    EXPECT_EQ(three[6], 0u);
    EXPECT_EQ(three[7], 0u);
    EXPECT_EQ(three[0], red);
}

TEST(HalfBlocks, Nearest256Colours) {
    struct Case {
        uint32_t rgb;
        int index;
    };
    const Case cases[] = {
        {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x00FF00, 46},  {0x0000FF, 21},  {0x5F87AF, 67},
        {0x808080, 244}, {0x080808, 232}, {0xEEEEEE, 255}, {0x767676, 243}, {0xE77928, 172}, {0x008200, 28},
    };
    for (const auto& c : cases) EXPECT_EQ(nearest256(c.rgb), c.index) << std::hex << c.rgb;
}

TEST(HalfBlocks, OnlyChangedCellsAreSent) {
    CellRect r{10, 2, 3, 1, 2};  // three cells at column 11, row 3 (1-based)
    std::vector<uint32_t> shown(6, unknownColour);
    // Upper halves: red, red, green; lower: blue, red, green.
    std::vector<uint32_t> next = {0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00};
    std::string out;
    encodeChanges(r, next.data(), shown.data(), TerminalColours::direct, out);
    EXPECT_EQ(out,
              "\x1b[3;11H\x1b[38;2;255;0;0;48;2;0;0;255m\xE2\x96\x80"  // two colours: the upper half block
              "\x1b[48;2;255;0;0m "                                    // one colour: a blank on it
              "\x1b[48;2;0;255;0m ");
    EXPECT_EQ(shown, next);

    out.clear();
    encodeChanges(r, next.data(), shown.data(), TerminalColours::direct, out);
    EXPECT_EQ(out, "") << "nothing changed, nothing sent";

    next[2] = 0x0000FF;  // the third cell's upper half
    encodeChanges(r, next.data(), shown.data(), TerminalColours::direct, out);
    EXPECT_EQ(out, "\x1b[3;13H\x1b[38;2;0;0;255;48;2;0;255;0m\xE2\x96\x80");

    std::vector<uint32_t> indexed = {196, 196, 46, 21, 196, 46};
    std::fill(shown.begin(), shown.end(), unknownColour);
    out.clear();
    encodeChanges(r, indexed.data(), shown.data(), TerminalColours::palette256, out);
    EXPECT_EQ(out, "\x1b[3;11H\x1b[38;5;196;48;5;21m\xE2\x96\x80\x1b[48;5;196m \x1b[48;5;46m ");
}
