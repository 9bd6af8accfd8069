// SPDX-License-Identifier: MIT
// For the window tests: does a screenshot of the window (binary PPM) show
// the text screen that the given text makes? Each of its 720 x 400 pixels is
// looked up where the window shows its middle, in the 4:3 rectangle; the
// cursor's cell is left out, as it blinks. Prints how many differ; status 0
// when none does. Usage: textcompare TEXT-FILE SCREENSHOT.ppm
#include <cstdio>
#include <string>
#include <vector>

#include "letterbox.h"
#include "textscreen.h"

static bool readPpm(const char* path, int* width, int* height, std::vector<uint8_t>* rgb) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    int maxValue = 0;
    bool ok = std::fscanf(f, "P6 %d %d %d", width, height, &maxValue) == 3 && maxValue == 255 && std::fgetc(f) != EOF;
    if (ok) {
        rgb->resize(size_t(*width) * *height * 3);
        ok = std::fread(rgb->data(), 1, rgb->size(), f) == rgb->size();
    }
    std::fclose(f);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: textcompare TEXT-FILE SCREENSHOT.ppm\n");
        return 2;
    }
    std::string text;
    if (FILE* f = std::fopen(argv[1], "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
        std::fclose(f);
    }
    TextScreen screen;
    clearTextScreen(screen);
    writeTextScreen(screen, text.data(), text.size());
    static uint32_t want[textWidth * textHeight];
    drawTextScreen(screen, false, want);

    int width, height;
    std::vector<uint8_t> shot;
    if (!readPpm(argv[2], &width, &height, &shot)) {
        std::fprintf(stderr, "textcompare: cannot read %s\n", argv[2]);
        return 2;
    }
    ScreenRect r = letterbox(width, height);
    int differ = 0;
    for (int y = 0; y < textHeight; ++y)
        for (int x = 0; x < textWidth; ++x) {
            if (y / cellHeight == screen.row && x / cellWidth == screen.column) continue;
            int wx = r.x + int((2 * int64_t(x) + 1) * r.w / (2 * textWidth));
            int wy = r.y + int((2 * int64_t(y) + 1) * r.h / (2 * textHeight));
            const uint8_t* p = &shot[(size_t(wy) * width + wx) * 3];
            uint32_t got = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            if (got != want[y * textWidth + x]) {
                if (differ < 5)
                    std::printf("text pixel (%d,%d), window (%d,%d): %06X, not %06X\n", x, y, wx, wy, got & 0xFFFFFF,
                                want[y * textWidth + x] & 0xFFFFFF);
                ++differ;
            }
        }
    std::printf("%d of %d pixels differ\n", differ, textWidth * textHeight);
    return differ == 0 ? 0 : 1;
}
