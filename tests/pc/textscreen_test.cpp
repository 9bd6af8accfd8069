// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "textscreen.h"
#include "vgafont.h"

namespace {

// Clears the screen before writing, so each test sees cells and a cursor that come from its own
// text alone. The size is passed along, so the text needs no closing zero byte.
TextScreen written(const std::string& text) {
    TextScreen s;
    clearTextScreen(s);
    writeTextScreen(s, text.data(), text.size());
    return s;
}

// A row's cells hold no closing zero, so the length is given as textColumns. On a blank row
// find_last_not_of gives npos, and npos + 1 wraps to 0, which yields "". Spaces that the text
// itself wrote at a row's end are cut as well, so they cannot be told from empty cells here.
std::string rowText(const TextScreen& s, int row) {
    std::string text(reinterpret_cast<const char*>(s.cells[row]), textColumns);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace

TEST(TextScreen, TheIntroductionLandsInItsCells) {
    TextScreen s = written(
        "vgashow 1.0 - slideshow\nUsage: vgashow\nThis demo requires a VGA video card.\n\n"
        "To exit, type ESCAPE or CONTROL-C.\n\nPress any key to begin.");
    const char* rows[] = {"vgashow 1.0 - slideshow",
                          "Usage: vgashow",
                          "This demo requires a VGA video card.",
                          "",
                          "To exit, type ESCAPE or CONTROL-C.",
                          "",
                          "Press any key to begin.",
                          ""};
    // The eighth row lies below the text and must have stayed blank.
    for (int row = 0; row < 8; ++row) EXPECT_EQ(rowText(s, row), rows[row]) << "row " << row;
    // The text holds six line ends, so the prompt stands on row 6, counted from 0.
    EXPECT_EQ(s.row, 6);
    EXPECT_EQ(s.column, 23);  // just after the prompt, where the cursor blinks
}

TEST(TextScreen, TeletypeControls) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> rows;
        int row, column;
    };
    // The tabs traced: a in column 0, tab to 8, b there, tab from 9 to 16, tab to 24, c there,
    // cursor at 25. The 80th character moves the cursor to row 1 at once, so a line end after it
    // goes on to row 2 and leaves row 1 empty.
    const Case cases[] = {
        {"CR goes back on the line", "abcd\rX", {"Xbcd"}, 0, 1},
        {"BS steps back, not past the start", "ab\b\b\bZ", {"Zb"}, 0, 1},
        {"TAB to the next multiple of 8", "a\tb\t\tc", {"a       b               c"}, 0, 25},
        {"BEL shows nothing", "a\ab", {"ab"}, 0, 2},
        {"the last column wraps", std::string(80, 'x') + "y", {std::string(80, 'x'), "y"}, 1, 1},
        {"a full line then a line end leaves one line",
         std::string(80, 'x') + "\ny",
         {std::string(80, 'x'), "", "y"},
         2,
         1},
        {"code page 437 bytes are glyphs", "\xC9\xCD\xBB", {"\xC9\xCD\xBB"}, 0, 3},
    };
    for (const auto& c : cases) {
        TextScreen s = written(c.text);
        // Compares just the rows that a case lists; the cursor is checked apart, since a control
        // can move it without changing a cell.
        for (size_t row = 0; row < c.rows.size(); ++row) EXPECT_EQ(rowText(s, int(row)), c.rows[row]) << c.name;
        EXPECT_EQ(s.row, c.row) << c.name;
        EXPECT_EQ(s.column, c.column) << c.name;
    }
}

TEST(TextScreen, TheLastLineScrollsUp) {
    std::string text;
    for (int line = 0; line < 30; ++line) text += "line " + std::to_string(line) + "\n";
    TextScreen s = written(text + "end");
    EXPECT_EQ(rowText(s, 0), "line 6");
    EXPECT_EQ(rowText(s, 23), "line 29");
    EXPECT_EQ(rowText(s, 24), "end");
    EXPECT_EQ(s.row, 24);
}

// Pixels of one cell as '#' and '.', row by row.
static std::vector<std::string> cellPixels(const std::vector<uint32_t>& pixels, int row, int column) {
    std::vector<std::string> lines;
    for (int y = 0; y < cellHeight; ++y) {
        std::string line;
        for (int x = 0; x < cellWidth; ++x) {
            // For the cell at row 1, column 3, with cells of 9 x 16 pixels in lines of 720, the
            // first pixel is 16 * 720 + 27 = 11547.
            uint32_t p = pixels[size_t(row * cellHeight + y) * textWidth + column * cellWidth + x];
            // Without this check a third colour would pass for background, as the next line turns
            // all but the foreground into '.'.
            EXPECT_TRUE(p == textForeground || p == textBackground);
            line += p == textForeground ? '#' : '.';
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(TextScreen, DrawsTheVgaGlyphsInNineDotCells) {
    // The leading line end and the spaces put the glyphs at row 1, columns 3 to 5, so that an
    // error in either offset shows.
    TextScreen s = written("\n   A\xC4\xB3");
    std::vector<uint32_t> pixels(size_t(textWidth) * textHeight);
    drawTextScreen(s, false, pixels.data());
    const std::vector<std::string> a = {
        ".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..", "##...##..", "#######..",
        "##...##..", "##...##..", "##...##..", "##...##..", ".........", ".........", ".........", ".........",
    };
    EXPECT_EQ(cellPixels(pixels, 1, 3), a);
    // A line-drawing character fills the ninth column to join its neighbour;
    // others leave it blank.
    std::vector<std::string> line = cellPixels(pixels, 1, 4);
    EXPECT_EQ(line[7], "#########");
    std::vector<std::string> bar = cellPixels(pixels, 1, 5);
    // The vertical bar is a line-drawing character too, but its ninth column repeats an eighth
    // that is blank.
    EXPECT_EQ(bar[7], "...##....");
    // The blank cells on both sides of the glyphs, and the row's last one, show that no glyph
    // spills over.
    for (int column : {0, 1, 2, 6, 79})
        EXPECT_EQ(cellPixels(pixels, 1, column), std::vector<std::string>(cellHeight, ".........")) << column;
}

TEST(TextScreen, TheCursorIsAnUnderlineWhereItBlinksOn) {
    TextScreen s = written("ab");
    std::vector<uint32_t> on(size_t(textWidth) * textHeight), off(on.size());
    drawTextScreen(s, true, on.data());
    drawTextScreen(s, false, off.data());
    // After "ab" the cursor stands in column 2, a blank cell, so all that is seen there is the
    // cursor.
    std::vector<std::string> cursor = cellPixels(on, 0, 2);
    for (int y = 0; y < cellHeight; ++y) EXPECT_EQ(cursor[y], (y == 13 || y == 14) ? "#########" : ".........") << y;
    for (size_t i = 0; i < on.size(); ++i) {
        int x = int(i % textWidth), y = int(i / textWidth);
        bool inCursorCell = y < cellHeight && x >= 2 * cellWidth && x < 3 * cellWidth;
        if (!inCursorCell) {
            // Outside the cursor's cell, x 18 to 26 and y 0 to 15, both drawings must agree.
            // ASSERT stops at the first difference instead of reporting up to 288000 pixels.
            ASSERT_EQ(on[i], off[i]) << x << "," << y;
        }
    }
}

// A show's title comes as UTF-8: each character the VGA has lands in the cell
// of its code page 437 code; other bytes show as the codes they are, as
// before.
TEST(TextScreen, UnicodeTextLandsAsItsCodes) {
    // The lone \xe9 bytes are not valid UTF-8 before "t" or a space, so they stay as they are. The
    // euro sign is valid but has no code in page 437, so its three bytes E2 82 AC fill three
    // cells.
    TextScreen s = written("K\u00f6ln \u00bd \u03c0\n\xe9t\xe9 \u20ac");
    EXPECT_EQ(rowText(s, 0), "K\x94ln \xab \xe3");
    EXPECT_EQ(rowText(s, 1), "\xe9t\xe9 \xe2\x82\xac");
}
