// SPDX-License-Identifier: MIT
// For the graphics tests: does an image a terminal was sent (binary PPM)
// show the picture (binary PPM, 320 x 200) scaled into its rectangle X Y W H?
// Each picture pixel is looked up where its middle falls; prints the worst
// difference of a colour component; status 0 when it is within TOLERANCE.
// Usage: imagecompare IMAGE.ppm PICTURE.ppm X Y W H TOLERANCE
#include <cstdio>
#include <cstdlib>
#include <vector>

static bool readPpm(const char* path, int* width, int* height, std::vector<unsigned char>* rgb) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    int maxValue = 0;
    bool ok = std::fscanf(f, "P6 %d %d %d", width, height, &maxValue) == 3 && maxValue == 255 && std::fgetc(f) != EOF;
    if (ok) {
        rgb->resize(size_t(*width) * size_t(*height) * 3);
        ok = std::fread(rgb->data(), 1, rgb->size(), f) == rgb->size();
    }
    std::fclose(f);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: imagecompare IMAGE.ppm PICTURE.ppm X Y W H TOLERANCE\n");
        return 2;
    }
    int iw, ih, pw, ph;
    std::vector<unsigned char> image, picture;
    if (!readPpm(argv[1], &iw, &ih, &image) || !readPpm(argv[2], &pw, &ph, &picture) || pw != 320 || ph != 200) {
        std::fprintf(stderr, "imagecompare: cannot read the images\n");
        return 2;
    }
    int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
    int tolerance = std::atoi(argv[7]), worst = 0, wx = 0, wy = 0;
    if (x0 + w > iw || y0 + h > ih) {
        std::printf("the image is %dx%d, too small for %dx%d at %d,%d\n", iw, ih, w, h, x0, y0);
        return 1;
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int sx = x0 + int((2 * long(x) + 1) * w / 640), sy = y0 + int((2 * long(y) + 1) * h / 400);
            for (int c = 0; c < 3; ++c) {
                int d =
                    std::abs(int(image[(size_t(sy) * iw + sx) * 3 + c]) - int(picture[(size_t(y) * 320 + x) * 3 + c]));
                if (d > worst) worst = d, wx = x, wy = y;
            }
        }
    std::printf("image %dx%d: the picture's middles off by up to %d (at picture pixel %d,%d)\n", iw, ih, worst, wx, wy);
    return worst <= tolerance ? 0 : 1;
}
