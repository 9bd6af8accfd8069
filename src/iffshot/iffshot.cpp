// SPDX-License-Identifier: MIT
// iffshot [--cmap] [--at SECONDS] [--frame N] FILE [INDEX] OUT: decodes FORM
// number INDEX (from 0) of FILE the way the show reads it - every FORM
// before it read in turn, the palette carried from one to the next - and
// writes the 320 x 200 picture as PNG or PPM, in the colours the screen
// shows or, with --cmap, in the CMAP's own 8-bit colours; with --at, in the
// colours its cycling ranges have turned to that far into the hold; with
// --frame, frame N of an animation as the show plays them.
#include <png.h>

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

namespace {

// What --help says is what man/iffshot.1 says: a test compares their options.
const char usage[] =
    "Usage: iffshot [--cmap] [--at SECONDS] [--frame N] FILE [INDEX] OUT.png|OUT.ppm\n"
    "Decodes FORM number INDEX (from 0, default 0) of FILE as the viewer does and\n"
    "writes the 320 x 200 picture as PNG or PPM, in the colours the screen shows.\n"
    "  --cmap         the CMAP's own 8-bit colours instead of the screen's\n"
    "  --at SECONDS   the colours as the picture's cycling ranges have turned them\n"
    "                 that long into the hold (default 0: the CMAP's)\n"
    "  --frame N      frame N (from 0, default 0) of an animation, as the viewer\n"
    "                 plays them: past the last, the frames it loops back to\n"
    "  --help, -h     this text\n"
    "  --version      the version and the licence\n";

int fail(const std::string& message) {
    fprintf(stderr, "iffshot: %s\n", message.c_str());
    return 1;
}

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

bool writePpm(FILE* out, const std::vector<uint8_t>& rgb) {
    fprintf(out, "P6\n%d %d\n255\n", widthLimit, heightLimit);
    return fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
}

bool writePng(FILE* out, const std::vector<uint8_t>& rgb) {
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
    png_set_IHDR(png, info, widthLimit, heightLimit, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < heightLimit; ++y) png_write_row(png, rgb.data() + size_t(y) * widthLimit * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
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
    bool png = endsWith(outPath, ".png");
    if (!png && !endsWith(outPath, ".ppm")) return fail("OUT must end in .png or .ppm: " + outPath);

    FILE* in = fopen(path.c_str(), "rb");
    if (!in) return fail("Cannot open " + path + ": " + strerror(errno));
    static ByteSource source;
    sourceOfFile(source, in, path.c_str());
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
    if (!message.empty()) fprintf(stderr, "iffshot: %s\n", message.c_str());
    if (frame > 0 && animation.frameCount == 0)
        return fail("FORM " + std::to_string(index) + " of " + path + " is a still picture: it has only frame 0");
    for (long f = 0; f < frame; ++f)
        advanceAnimation(animation, picture.data(), widthLimit, heightLimit, loadedPalette, paletteCapacity);

    uint8_t palette[paletteCapacity];
    cyclePalette(loadedPalette, report.ranges, report.rangeCount, atNs, palette);
    std::vector<uint8_t> rgb(size_t(pictureSize) * 3);
    for (size_t p = 0; p < size_t(pictureSize); ++p)
        for (int c = 0; c < 3; ++c) {
            uint8_t v = palette[picture[p] * 3 + c];
            // The DAC keeps the upper six bits; the screen widens them back to eight.
            rgb[p * 3 + size_t(c)] = cmapColours ? v : dacTo8Bit(uint8_t(v >> 2));
        }
    FILE* out = fopen(outPath.c_str(), "wb");
    if (!out) return fail("Cannot write " + outPath + ": " + strerror(errno));
    bool ok = png ? writePng(out, rgb) : writePpm(out, rgb);
    if (fclose(out) != 0) ok = false;
    if (!ok) return fail("Cannot write " + outPath);
    return 0;
}
