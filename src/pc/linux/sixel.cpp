// SPDX-License-Identifier: MIT
#include "sixel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dac.h"
#include "scaler.h"

namespace {

// count sixels of one pattern, as a repeat where that is shorter.
void put(std::string& out, char sixel, int count) {
    // Also drops the empty run that encodeSixel flushes before its first pattern.
    if (count <= 0) return;
    // A repeat takes at least three characters, so it saves nothing until four: "!4" and the sixel
    // against four sixels.
    if (count > 3) {
        char repeat[16];
        std::snprintf(repeat, sizeof repeat, "!%d", count);
        out += repeat;
        out += sixel;
    } else {
        out.append(size_t(count), sixel);
    }
}

}  // namespace

void encodeSixel(const uint8_t frame[64000], const uint8_t rgb[768], int offsetX, int offsetY, int w, int h,
                 std::string& out) {
    AxisMap columns = mapAxis(320, 0, w, PictureScale::nearest), rows = mapAxis(200, 0, h, PictureScale::nearest);
    int width = offsetX + w, height = offsetY + h;
    char text[64];
    // P2 = 1: pixels the image leaves unset keep what is under them.
    std::snprintf(text, sizeof text, "\x1bP0;1;0q\"1;1;%d;%d", width, height);
    out += text;
    for (int i = 0; i < 256; ++i) {
        // Rounds to the nearest percent: 128 gives 12927 / 255 = 50, and 255 gives 100.
        auto percent = [&](int c) { return (dacTo8Bit(rgb[i * 3 + c]) * 100 + 127) / 255; };
        std::snprintf(text, sizeof text, "#%d;2;%d;%d;%d", i, percent(0), percent(1), percent(2));
        out += text;
    }
    // Per band of six rows: each colour's six-bit pattern in each picture
    // column, and the columns it spans.
    static uint8_t masks[256][320];
    int first[256], last[256];
    bool inBand[256] = {};
    std::vector<int> used;
    for (int top = 0; top < height; top += 6) {
        used.clear();
        for (int r = 0; r < 6 && top + r < height; ++r) {
            int y = top + r - offsetY;
            if (y < 0) continue;
            const uint8_t* row = frame + rows.first[size_t(y)] * 320;
            for (int x = 0; x < 320; ++x) {
                // Skipping unshown columns means first[c] is a shown one, so its firstShown is a
                // real position when the line is placed below.
                if (columns.firstShown[size_t(x)] >= columns.endShown[size_t(x)]) continue;
                uint8_t c = row[x];
                if (!inBand[c]) {
                    inBand[c] = true;
                    used.push_back(c);
                    first[c] = x;
                    last[c] = x;
                }
                // The lowest bit is the band's top row: rows 0 and 2 make 5, sent as character 68,
                // 'D'.
                masks[c][x] |= uint8_t(1 << r);
                first[c] = std::min(first[c], x);
                last[c] = std::max(last[c], x);
            }
        }
        for (size_t u = 0; u < used.size(); ++u) {
            int c = used[u];
            inBand[c] = false;
            std::snprintf(text, sizeof text, "#%d", c);
            out += text;
            // '?' is the empty pattern (63 + 0), so it moves right without painting.
            put(out, '?', offsetX + columns.firstShown[size_t(first[c])]);
            char pending = 0;
            int run = 0;
            for (int x = first[c]; x <= last[c]; ++x) {
                char sixel = char(63 + masks[c][x]);
                // Cleared as it is read, because masks is static and the next band or call expects
                // zeros. Bits lie only between first and last, so this loop reaches them all.
                masks[c][x] = 0;
                int n = columns.endShown[size_t(x)] - columns.firstShown[size_t(x)];
                if (n <= 0) continue;
                if (sixel != pending) {
                    put(out, pending, run);
                    pending = sixel;
                    run = 0;
                }
                // A column counts once per screen pixel it fills, so equal neighbours merge into
                // one run.
                run += n;
            }
            put(out, pending, run);
            // '$' returns to the left edge of the same band, where the next colour is laid over
            // it.
            out += u + 1 < used.size() ? "$" : "";
        }
        // '-' moves down a band, and is sent even when the band held no picture row, to keep the
        // offset.
        if (top + 6 < height) out += '-';
    }
    out += "\x1b\\";
}
