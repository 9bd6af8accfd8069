// SPDX-License-Identifier: GPL-3.0-or-later
#include "caption.h"

#include <algorithm>

#include "dac.h"
#include "vgafont8.h"

namespace {

constexpr int glyph = 8;
// One row lies between lines of letters, and the outlines of both share it.
constexpr int lineStep = glyph + 1;
constexpr size_t maxLines = 3;
// Room for the outline at both ends.
constexpr size_t lineChars = (widthLimit - 2) / glyph;
constexpr int bottomMargin = 2;

// The next code point of UTF-8 text; a byte that begins none is taken alone.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    uint8_t c = uint8_t(s[i++]);
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = more ? c & (0x3F >> more) : c;
    for (int k = 0; k < more; ++k) {
        // A sequence that is cut short gives the replacement character, and i stays on the byte
        // that broke it, so that byte starts the next code point.
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = cp << 6 | (uint8_t(s[i++]) & 0x3F);
    }
    return cp;
}

// Each code point becomes exactly one byte, so captionLines can take string sizes as widths. A tab
// turns into a space and so separates words; a line break is no separator.
char codeOf(uint32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return char(cp);
    for (int code = 0x80; code < 256; ++code)
        if (vgaFont8Unicode[code] == cp) return char(code);
    return cp == '\t' ? ' ' : '?';
}

// The 6-bit colour the screen shows of an entry, and its distance to grey g.
int distance(const uint8_t* palette, int entry, int g) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
        int v = dacFrom8Bit(palette[3 * entry + c]) - g;
        d += v * v;
    }
    return d;
}

bool moves(int entry, const CycleRange* ranges, int rangeCount) {
    // Both ends of a range belong to it; one whose stepNs is 0 stands still and rules out nothing.
    for (int r = 0; r < rangeCount; ++r)
        if (ranges[r].stepNs && entry >= ranges[r].low && entry <= ranges[r].high) return true;
    return false;
}

// The second pass runs only when the first found no entry. Of equally near entries the lowest
// wins, and with no colours at all the result is 0.
int nearest(const uint8_t* palette, int colours, const CycleRange* ranges, int rangeCount, int g) {
    int best = -1, bestDistance = 0;
    for (int pass = 0; pass < 2 && best < 0; ++pass)
        for (int e = 0; e < colours; ++e) {
            // Entries of moving ranges only when there are no others.
            if (pass == 0 && moves(e, ranges, rangeCount)) continue;
            int d = distance(palette, e, g);
            if (best < 0 || d < bestDistance) best = e, bestDistance = d;
        }
    return std::max(best, 0);
}

}  // namespace

std::vector<std::string> captionLines(const std::string& utf8) {
    std::string text;
    for (size_t i = 0; i < utf8.size();) text += codeOf(nextCodePoint(utf8, i));
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end;
        while (!word.empty()) {
            // Cannot wrap below zero: a line that reaches lineChars is pushed at once, so here it
            // has at most lineChars - 1 characters. The 1 taken off is for the space before the
            // word.
            size_t room = line.empty() ? lineChars : lineChars - line.size() - 1;
            if (word.size() <= room) {
                line += (line.empty() ? "" : " ") + word;
                word.clear();
            } else if (line.empty()) {
                line = word.substr(0, lineChars);
                word.erase(0, lineChars);
            }
            // A rest of the word means this line can take no more. A word of 50 characters on an
            // empty line fills one of 39 and leaves 11 for the next; a word that does not fit
            // behind others is tried again on an empty line.
            if (!word.empty() || line.size() == lineChars) {
                lines.push_back(line);
                line.clear();
            }
        }
    }
    if (!line.empty()) lines.push_back(line);
    // The dots count towards the width: the last line keeps at most 36 characters, so it still
    // fits in 39.
    if (lines.size() > maxLines) {
        lines.resize(maxLines);
        std::string& last = lines.back();
        last = last.substr(0, std::min(last.size(), lineChars - 3)) + "...";
    }
    return lines;
}

// With 200 rows, one line gives 189 and three give 171. The 1 taken off at the end is the
// outline's row above the letters. Needs at least one line.
int captionTop(size_t lines) { return heightLimit - bottomMargin - glyph - lineStep * int(lines - 1) - 1; }

int drawCaption(uint8_t* pixels, const uint8_t* palette, int colours, const CycleRange* ranges, int rangeCount,
                const std::string& utf8) {
    std::vector<std::string> lines = captionLines(utf8);
    // No row is covered, so the picture stays as it was.
    if (lines.empty()) return heightLimit;
    const uint8_t white = uint8_t(nearest(palette, colours, ranges, rangeCount, 63));
    const uint8_t black = uint8_t(nearest(palette, colours, ranges, rangeCount, 0));
    // The letters' pixels, then the outline: every pixel next to one.
    std::vector<uint8_t> ink(size_t(pictureSize), 0);
    int top = captionTop(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        int y0 = top + 1 + lineStep * int(l);
        // Centred; a full line of 39 characters starts at column 4, which leaves the outline room
        // at both sides.
        int x0 = (widthLimit - glyph * int(lines[l].size())) / 2;
        for (size_t c = 0; c < lines[l].size(); ++c)
            for (int y = 0; y < glyph; ++y)
                for (int x = 0; x < glyph; ++x)
                    if (vgaFont8[uint8_t(lines[l][c])][y] & (0x80 >> x))
                        ink[size_t(y0 + y) * widthLimit + size_t(x0 + int(c) * glyph + x)] = 1;
    }
    // The outline is looked up in ink, not in pixels, since the picture itself may already use the
    // white entry. Letters win over outline where they touch.
    for (int y = top; y < heightLimit; ++y)
        for (int x = 0; x < widthLimit; ++x) {
            size_t p = size_t(y) * widthLimit + size_t(x);
            if (ink[p]) {
                pixels[p] = white;
                continue;
            }
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    int ny = y + dy, nx = x + dx;
                    edge = ny >= 0 && ny < heightLimit && nx >= 0 && nx < widthLimit &&
                           ink[size_t(ny) * widthLimit + size_t(nx)];
                }
            if (edge) pixels[p] = black;
        }
    return top;
}
