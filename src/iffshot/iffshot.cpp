// SPDX-License-Identifier: MIT
// iffshot [--cmap] [--at SECONDS] [--frame N] [--size N] FILE [INDEX] OUT:
// decodes FORM number INDEX (from 0) of FILE (or of a show: the FORMs
// behind its core) the way the show reads it -
// every FORM before it read in turn, the palette carried from one to the
// next - and writes the 320 x 200 picture as PNG or PPM, in the colours the
// screen shows or, with --cmap, in the CMAP's own 8-bit colours; with --at,
// in the colours its cycling ranges have turned to that far into the hold;
// with --frame, frame N of an animation as the show plays them; with --size,
// as a PNG thumbnail of the screen in its 4:3 shape (what a file manager asks
// of a thumbnailer).
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "anim.h"
#include "cycle.h"
#include "dac.h"
#include "iff.h"
#include "safetext.h"
#include "selfexe.h"

namespace {

// What --help says is what man/iffshot.1 says: a test compares their options.
const char usage[] =
    "Usage: iffshot [--cmap] [--at SECONDS] [--frame N] [--size N]\n"
    "               FILE [INDEX] OUT.png|OUT.ppm\n"
    "Decodes FORM number INDEX (from 0, default 0) of FILE as the viewer does and\n"
    "writes the 320 x 200 picture as PNG or PPM, in the colours the screen shows.\n"
    "FILE may be a show: its pictures are counted from the first behind the viewer.\n"
    "  --cmap         the CMAP's own 8-bit colours instead of the screen's\n"
    "  --at SECONDS   the colours as the picture's cycling ranges have turned them\n"
    "                 that long into the hold (default 0: the CMAP's)\n"
    "  --frame N      frame N (from 0, default 0) of an animation, as the viewer\n"
    "                 plays them: past the last, the frames it loops back to\n"
    "  --size N       a PNG thumbnail of at most N x N pixels, whatever OUT's name:\n"
    "                 the screen in the 4:3 shape a monitor gives it, at most\n"
    "                 320 x 240\n"
    "  --help, -h     this text\n"
    "  --version      the version and the licence\n";

// Its messages hold names and arguments as given: made safe for a terminal
// whole, as nothing else in them is a control.
int fail(const std::string& message) {
    fprintf(stderr, "iffshot: %s\n", safeText(message).c_str());
    return 1;
}

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// Rows of RGB bytes.
struct Image {
    int width = widthLimit, height = heightLimit;
    std::vector<uint8_t> rgb;
};

bool writePpm(FILE* out, const Image& image) {
    fprintf(out, "P6\n%d %d\n255\n", image.width, image.height);
    return fwrite(image.rgb.data(), 1, image.rgb.size(), out) == image.rgb.size();
}

bool writePng(FILE* out, const Image& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, uint32_t(image.width), uint32_t(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.rgb.data() + size_t(y) * size_t(image.width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The one axis of `from` samples resampled to `to`, each new sample the mean
// of the stretch of old ones it covers, weighted by how much of each it
// covers. `stride` steps from one sample to the next, `step` from one line of
// them to the next.
std::vector<double> resampleAxis(const std::vector<double>& in, int from, int to, int lines, size_t stride,
                                 size_t step, size_t outStride, size_t outStep) {
    std::vector<double> out(size_t(to) * size_t(lines) * 3);
    const double scale = double(from) / to;
    for (int o = 0; o < to; ++o) {
        const double begin = o * scale, end = (o + 1) * scale;
        for (int line = 0; line < lines; ++line)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int i = int(begin); i < from && i < end; ++i) {
                    double cover = std::min(end, i + 1.0) - std::max(begin, double(i));
                    sum += cover * in[size_t(line) * step + size_t(i) * stride + size_t(c)];
                }
                out[size_t(line) * outStep + size_t(o) * outStride + size_t(c)] = sum / scale;
            }
    }
    return out;
}

// The 320 x 200 screen as a VGA monitor shows it, 4:3 (each pixel 1.2 times
// as tall as wide), in at most size x size pixels and never wider than the
// screen's 320.
Image thumbnail(const Image& screen, int size) {
    Image thumb;
    thumb.width = std::min(size, int(widthLimit));
    thumb.height = std::max(1, (thumb.width * 3 + 2) / 4);
    const size_t w = size_t(thumb.width);
    std::vector<double> in(screen.rgb.begin(), screen.rgb.end());
    std::vector<double> across = resampleAxis(in, screen.width, thumb.width, screen.height, 3,
                                              size_t(screen.width) * 3, 3, w * 3);
    std::vector<double> down = resampleAxis(across, screen.height, thumb.height, thumb.width, w * 3, 3, w * 3, 3);
    thumb.rgb.resize(down.size());
    for (size_t i = 0; i < down.size(); ++i) thumb.rgb[i] = uint8_t(std::clamp(std::lround(down[i]), 0L, 255L));
    return thumb;
}

// A 64-bit count of nanoseconds holds some 292 years.
constexpr double maxSeconds = 9e9;

bool secondsToNs(const char* text, int64_t& ns) {
    char* end;
    double s = strtod(text, &end);
    if (end == text || *end || !(s >= 0 && s <= maxSeconds)) return false;
    ns = llround(s * 1e9);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool cmapColours = false;
    int64_t atNs = 0;
    int thumbSize = 0;  // 0: the whole screen
    long frame = 0;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--cmap") {
            cmapColours = true;
        } else if (a == "--at") {
            if (i + 1 == argc) {
                fputs("iffshot: --at needs a value (iffshot --help lists the options)\n", stderr);
                return 2;
            }
            if (!secondsToNs(argv[++i], atNs)) {
                fprintf(stderr, "iffshot: --at takes a number of seconds from 0, as 2.5: %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--frame") {
            if (i + 1 == argc) {
                fputs("iffshot: --frame needs a value (iffshot --help lists the options)\n", stderr);
                return 2;
            }
            char* end;
            errno = 0;
            frame = strtol(argv[++i], &end, 10);
            if (*end || end == argv[i] || frame < 0 || errno) {
                fprintf(stderr, "iffshot: --frame takes a frame number from 0: %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--size") {
            char* end = nullptr;
            long n = i + 1 < argc ? strtol(argv[i + 1], &end, 10) : 0;
            if (i + 1 == argc) {
                fputs("iffshot: --size needs a value (iffshot --help lists the options)\n", stderr);
                return 2;
            }
            if (*end || end == argv[i + 1] || n < 1 || n > 100000) {
                fprintf(stderr, "iffshot: --size takes a number of pixels from 1, as 256: %s\n", argv[i + 1]);
                return 2;
            }
            thumbSize = int(n);
            ++i;
        } else if (a == "--help" || a == "-h") {
            fputs(usage, stdout);
            return 0;
        } else if (a == "--version") {
            printf(
                "iffshot %s\nCopyright (c) 2026 The vgashow authors\n"
                "MIT licence: the whole notice is in vgashow --version.\n",
                VGASHOW_VERSION);
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            fprintf(stderr, "iffshot: unknown option %s (iffshot --help lists them)\n", a.c_str());
            return 2;
        } else {
            args.push_back(a);
        }
    }
    if (args.size() < 2 || args.size() > 3) {
        fputs(usage, stderr);
        return 2;
    }
    const std::string& path = args[0];
    const std::string& outPath = args.back();
    long index = 0;
    if (args.size() == 3) {
        char* end;
        errno = 0;
        index = strtol(args[1].c_str(), &end, 10);
        if (*end || end == args[1].c_str() || index < 0 || errno)
            return fail("INDEX must be a number from 0: " + args[1]);
    }
    // A thumbnailer is given a scratch name of its caller's choosing.
    bool png = thumbSize || endsWith(outPath, ".png");
    if (!png && !endsWith(outPath, ".ppm")) return fail("OUT must end in .png or .ppm: " + outPath);

    FILE* in = fopen(path.c_str(), "rb");
    if (!in) return fail("Cannot open " + path + ": " + strerror(errno));
    static ByteSource source;
    sourceOfFile(source, in, path.c_str());
    // A show: its FORMs lie behind the viewer's core. (A pipe keeps the
    // bytes read for the step back.)
    uint8_t magic[4] = {};
    bool program = readBlock(source, magic, 4) == 4 && memcmp(magic, "\x7f" "ELF", 4) == 0;
    int32_t core = program ? exeCoreLength(path.c_str()) : 0;
    if (!seekSource(source, core) || (program && core <= 0)) {
        closeSource(source);
        return fail(path + " is a program, not a show: it holds no pictures");
    }
    static uint8_t loadedPalette[paletteCapacity];
    std::vector<uint8_t> picture(pictureSize);
    PictureReport report;
    static Animation animation;
    for (long i = 0; i <= index; ++i) {
        std::fill(picture.begin(), picture.end(), 0);
        ReadStatus status = readPicture(source, picture.data(), widthLimit, heightLimit, loadedPalette,
                                        paletteCapacity, &report, i == index ? &animation : nullptr);
        if (source.readError) {
            closeSource(source);
            return fail("Cannot read " + path + ": " + strerror(source.readError));
        }
        if (status == ReadStatus::cannotGoBack) {
            closeSource(source);
            return fail(pictureMessage(path.c_str(), i, status, report));
        }
        if (status != ReadStatus::formRead) {
            bool atEnd = source.eof;
            closeSource(source);
            if (atEnd)
                return fail(path + " has no FORM " + std::to_string(index) + " (it holds " + std::to_string(i) +
                            (i == 1 ? " FORM)" : " FORMs)"));
            return fail("FORM " + std::to_string(i) + " of " + path + " is not a picture (neither ILBM nor PBM)");
        }
    }
    closeSource(source);
    // The picture is written all the same: it is what the show would put on
    // the screen.
    std::string message = pictureMessage(path.c_str(), index, ReadStatus::formRead, report);
    if (!message.empty()) fprintf(stderr, "iffshot: %s\n", safeText(message).c_str());
    if (frame > 0 && animation.frameCount == 0)
        return fail("FORM " + std::to_string(index) + " of " + path + " is a still picture: it has only frame 0");
    for (long f = 0; f < frame; ++f)
        advanceAnimation(animation, picture.data(), widthLimit, heightLimit, loadedPalette, paletteCapacity);

    uint8_t palette[paletteCapacity];
    cyclePalette(loadedPalette, report.ranges, report.rangeCount, atNs, palette);
    Image image;
    image.rgb.resize(size_t(pictureSize) * 3);
    for (size_t p = 0; p < size_t(pictureSize); ++p)
        for (int c = 0; c < 3; ++c) {
            uint8_t v = palette[picture[p] * 3 + c];
            // The DAC keeps the upper six bits; the screen widens them back to eight.
            image.rgb[p * 3 + size_t(c)] = cmapColours ? v : dacTo8Bit(dacFrom8Bit(v));
        }
    if (thumbSize) image = thumbnail(image, thumbSize);
    FILE* out = fopen(outPath.c_str(), "wb");
    if (!out) return fail("Cannot write " + outPath + ": " + strerror(errno));
    bool ok = png ? writePng(out, image) : writePpm(out, image);
    if (fclose(out) != 0) ok = false;
    if (!ok) return fail("Cannot write " + outPath);
    return 0;
}
