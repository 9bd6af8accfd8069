// SPDX-License-Identifier: MIT
// Writes one chunky "PBM " picture for the demo slideshow: the Mandelbrot
// set in 256 colours, made with the program's own IFF writer.
//   demo-pbm OUTPUT
#include <cmath>
#include <cstdio>

#include "iffwrite.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-pbm OUTPUT\n");
        return 2;
    }
    static uint8_t pixels[320 * 200];
    static uint8_t palette[768];
    for (int i = 0; i < 255; i++) {
        double t = i / 254.0;
        palette[3 * i] = uint8_t(255 * std::pow(t, 0.5));
        palette[3 * i + 1] = uint8_t(255 * t * t);
        palette[3 * i + 2] = uint8_t(255 * (0.5 + 0.5 * std::sin(6.2832 * t * 3)));
    }
    // Index 255, black, is the set itself.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            // The pixels of the show are 1.2 times as tall as wide.
            double cr = -2.2 + x * (3.2 / 320), ci = -1.2 + y * (3.2 / 320 * 1.2);
            double zr = 0, zi = 0;
            int n = 0;
            while (n < 254 && zr * zr + zi * zi < 4) {
                double t = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = t;
                n++;
            }
            pixels[y * 320 + x] = n == 254 ? 255 : uint8_t(n * 5 % 255);
        }
    IffPicture pic;
    pic.pixels = pixels;
    pic.palette = palette;
    Bytes form = makePbmForm(pic);
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(form.data(), 1, form.size(), out) != form.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "demo-pbm: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
