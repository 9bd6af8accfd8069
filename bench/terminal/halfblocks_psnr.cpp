// SPDX-License-Identifier: MIT
// The half blocks in a 256-colour terminal against the picture: each
// picture pixel given the colour of the half cell it falls in, as the
// terminal shows the xterm palette's colours, and the PSNR of that against
// the picture. The same for what chafa drew of the picture (its output read
// from standard input), cell for cell on the same grid.
// Usage: halfblocks_psnr PICTURE.ppm COLUMNS ROWS [CHAFA-OUTPUT]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "halfblocks.h"

namespace {

// The xterm palette: the 16 system colours as xterm has them, the cube and
// the greys.
uint32_t paletteColour(int code) {
    static const uint32_t system[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
                                        0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (code < 16) return system[code];
    if (code >= 232) {
        uint32_t v = uint32_t(8 + 10 * (code - 232));
        return v << 16 | v << 8 | v;
    }
    static const int levels[6] = {0, 95, 135, 175, 215, 255};
    int c = code - 16;
    return uint32_t(levels[c / 36]) << 16 | uint32_t(levels[c / 6 % 6]) << 8 | uint32_t(levels[c % 6]);
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint32_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < b.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            double d = double(a[3 * i + size_t(c)]) - double(b[i] >> (16 - 8 * c) & 0xFF);
            sum += d * d;
        }
    double mse = sum / (3.0 * double(b.size()));
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// Each picture pixel the colour of the half cell of the grid (columns x
// halfRows) that holds it, as shrinkPicture divides the picture.
std::vector<uint32_t> spread(const std::vector<uint32_t>& halves, int columns, int halfRows) {
    std::vector<uint32_t> out(64000);
    for (int y = 0; y < halfRows; ++y) {
        int y0 = y * 200 / halfRows, y1 = std::max(y0 + 1, (y + 1) * 200 / halfRows);
        for (int x = 0; x < columns; ++x) {
            int x0 = x * 320 / columns, x1 = std::max(x0 + 1, (x + 1) * 320 / columns);
            for (int py = y0; py < y1; ++py)
                for (int px = x0; px < x1; ++px) out[size_t(py) * 320 + size_t(px)] = halves[size_t(y * columns + x)];
        }
    }
    return out;
}

// chafa's cells: SGR colours, then the upper or lower half block, a full
// block or a blank.
std::vector<uint32_t> chafaHalves(const std::string& text, int columns, int rows) {
    std::vector<uint32_t> halves(size_t(columns) * size_t(rows) * 2, 0);
    int fg = 7, bg = 0, x = 0, y = 0;
    bool inverse = false;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = i + 2;
            while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
            if (end < text.size() && text[end] == 'm') {
                std::vector<int> p;
                for (size_t at = i + 2; at <= end;) {
                    p.push_back(std::atoi(text.c_str() + at));
                    size_t semi = text.find(';', at);
                    if (semi == std::string::npos || semi > end) break;
                    at = semi + 1;
                }
                for (size_t k = 0; k < p.size(); ++k) {
                    if (p[k] == 0) fg = 7, bg = 0, inverse = false;
                    if (p[k] == 7) inverse = true;
                    if (p[k] == 27) inverse = false;
                    if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                        (p[k] == 38 ? fg : bg) = p[k + 2];
                        k += 2;
                    }
                }
            }
            i = end + 1;
            continue;
        }
        if (c == '\n') {
            ++y, x = 0, ++i;
            continue;
        }
        if (c < 0x20) {
            ++i;
            continue;
        }
        int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string glyph = text.substr(i, size_t(length));
        i += size_t(length);
        int f = inverse ? bg : fg, b = inverse ? fg : bg;
        uint32_t top = paletteColour(b), bottom = paletteColour(b);
        if (glyph == "\xE2\x96\x80")
            top = paletteColour(f);  // upper half
        else if (glyph == "\xE2\x96\x84")
            bottom = paletteColour(f);  // lower half
        else if (glyph == "\xE2\x96\x88")
            top = bottom = paletteColour(f);  // full
        if (x < columns && y < rows) {
            halves[size_t(2 * y * columns + x)] = top;
            halves[size_t((2 * y + 1) * columns + x)] = bottom;
        }
        ++x;
    }
    return halves;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: halfblocks_psnr PICTURE.ppm COLUMNS ROWS [CHAFA-OUTPUT]\n");
        return 2;
    }
    FILE* f = std::fopen(argv[1], "rb");
    int w, h, maxValue;
    std::vector<uint8_t> rgb(64000 * 3);
    if (!f || std::fscanf(f, "P6 %d %d %d", &w, &h, &maxValue) != 3 || w != 320 || h != 200 || std::fgetc(f) == EOF ||
        std::fread(rgb.data(), 1, rgb.size(), f) != rgb.size()) {
        std::fprintf(stderr, "halfblocks_psnr: %s is no 320 x 200 PPM\n", argv[1]);
        return 2;
    }
    std::fclose(f);
    // The picture as the screen's frame and DAC (its colours are the DAC's).
    std::vector<uint8_t> frame(64000), dac(768);
    std::map<uint32_t, int> index;
    for (size_t i = 0; i < 64000; ++i) {
        uint32_t c = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        auto [at, added] = index.emplace(c, int(index.size()) & 0xFF);
        if (added)
            for (int k = 0; k < 3; ++k) dac[size_t(at->second * 3 + k)] = uint8_t(rgb[3 * i + size_t(k)] >> 2);
        frame[i] = uint8_t(at->second);
    }
    CellRect r = placePicture(std::atoi(argv[2]), std::atoi(argv[3]), 0, 0);
    std::vector<uint32_t> halves(size_t(r.columns) * size_t(r.rows) * 2);
    shrinkPicture(frame.data(), dac.data(), r, halves.data());
    std::vector<uint32_t> mapped = halves;
    toTerminalColours(mapped.data(), int(mapped.size()), TerminalColours::palette256);
    for (auto& c : mapped) c = paletteColour(int(c));
    std::printf("%d x %d cells: vgashow %.2f dB (24-bit %.2f dB)", r.columns, r.rows,
                psnr(rgb, spread(mapped, r.columns, r.halfRows)), psnr(rgb, spread(halves, r.columns, r.halfRows)));
    if (argc > 4) {
        std::string text;
        if (FILE* c = std::fopen(argv[4], "rb")) {
            for (int ch; (ch = std::fgetc(c)) != EOF;) text += char(ch);
            std::fclose(c);
        }
        std::printf(", chafa %.2f dB", psnr(rgb, spread(chafaHalves(text, r.columns, r.rows), r.columns, r.rows * 2)));
    }
    std::printf("\n");
    return 0;
}
