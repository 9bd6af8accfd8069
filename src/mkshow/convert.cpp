// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "animation.h"
#include "form.h"
#include "quantise.h"
#include "readers.h"
#include "sniff.h"

namespace {

constexpr size_t megabyte = size_t(1) << 20;
// The quantiser, the result and the odd buffer of one conversion.
constexpr size_t conversionBytes = 4 * megabyte;
constexpr size_t readBuffer = 64 << 10;

bool turned(int orientation) { return orientation >= 5 && orientation <= 8; }

struct Held {
    Conversion& c;
    ~Held() {
        if (c.held) releaseMemory(*c.budget, c.held);
        c.held = 0;
    }
};

}  // namespace

bool planPicture(Conversion& c, const SourceShape& shape, double& minimumScale, std::string& why) {
    if (shape.width < 1 || shape.height < 1) {
        why = "damaged picture (it says it is " + std::to_string(shape.width) + " x " + std::to_string(shape.height) +
              " pixels)";
        return false;
    }
    if ((long long)shape.width * shape.height > maxPixels) {
        why = "too large (" + std::to_string(shape.width) + " x " + std::to_string(shape.height) +
              "; mkshow reads pictures of up to 200 megapixels)";
        return false;
    }
    c.shape = shape;
    int w = shape.width, h = shape.height;
    bool turn = turned(shape.orientation);
    int seenW = turn ? h : w, seenH = turn ? w : h;
    Placement& p = c.placement;
    p = fitToScreen(seenW, seenH, c.options.fill, turn ? 1 / shape.pixelShape : shape.pixelShape);
    // The shown part of the picture as seen, back in stored pixels.
    double x0 = p.srcX, y0 = p.srcY, sw = p.srcW, sh = p.srcH;
    switch (shape.orientation) {
    case 2: c.cropX = w - x0 - sw, c.cropY = y0, c.cropW = sw, c.cropH = sh; break;
    case 3: c.cropX = w - x0 - sw, c.cropY = h - y0 - sh, c.cropW = sw, c.cropH = sh; break;
    case 4: c.cropX = x0, c.cropY = h - y0 - sh, c.cropW = sw, c.cropH = sh; break;
    case 5: c.cropX = y0, c.cropY = x0, c.cropW = sh, c.cropH = sw; break;
    case 6: c.cropX = y0, c.cropY = h - x0 - sw, c.cropW = sh, c.cropH = sw; break;
    case 7: c.cropX = w - y0 - sh, c.cropY = h - x0 - sw, c.cropW = sh, c.cropH = sw; break;
    case 8: c.cropX = w - y0 - sh, c.cropY = x0, c.cropW = sh, c.cropH = sw; break;
    default: c.cropX = x0, c.cropY = y0, c.cropW = sw, c.cropH = sh; break;
    }
    c.outW = turn ? p.dstH : p.dstW;
    c.outH = turn ? p.dstW : p.dstH;
    // The resampler needs three times the screen's pixels and a little more
    // (1000 across the screen's 320): a JPEG's reduced DCT scales average in
    // sRGB, not in light, which at twice the size that shows costs 0.6 dB of
    // PSNR on photos, and at exactly three times 0.7 dB on the most detailed
    // photos 1920 wide (decoded at 4/8); at 3.125 they stay whole, and a
    // 48-megapixel photo (8000 across) is decoded at 1/8.
    constexpr double enough = 3.125;
    minimumScale = std::min(1.0, std::max(enough * c.outW / c.cropW, enough * c.outH / c.cropH));
    return true;
}

std::string claimOf(const Conversion& c) {
    return "it claims " + std::to_string(c.shape.width) + " × " + std::to_string(c.shape.height) + " pixels in " +
           std::to_string(c.fileBytes) + " bytes";
}

size_t fileMayHold(long long fileBytes) {
    // A photo of the largest kind (48 megapixels, in a HEIC of 3 MB or a
    // progressive JPEG of 6 MB) needs about 600 MB to decode: 256 bytes for
    // each byte of the file covers it. Any file may take 240 MB, which keeps
    // a conversion of a small file within 300 MB all told.
    constexpr size_t anyFile = 240 * megabyte, perByte = 256;
    size_t bytes = fileBytes > 0 ? size_t(fileBytes) : 0;
    return std::max(anyFile, bytes > SIZE_MAX / perByte ? SIZE_MAX : bytes * perByte);
}

bool holdMemory(Conversion& c, size_t bytes, std::string& why) {
    if (c.held) releaseMemory(*c.budget, c.held);
    c.held = 0;
    if (bytes > fileMayHold(c.fileBytes)) {
        why = claimOf(c);
        return false;
    }
    if (!acquireMemory(*c.budget, bytes)) {
        why = "too large for the memory available";
        return false;
    }
    c.held = bytes;
    return true;
}

bool startRows(Conversion& c, int decodedW, int decodedH, size_t decoderBytes, std::string& why) {
    // The reducer's own buffers: a row, the filter weights (a column's six
    // taps in pairs of 8-wide vectors, 96 bytes), the rows still to be
    // filtered across (about eight) and the sums.
    size_t need = decoderBytes + conversionBytes + size_t(decodedW) * 272 + size_t(decodedH) * 40 +
                  size_t(c.outW + 1) * c.outH * 16;
    if (!holdMemory(c, need, why)) return false;
    double fx = double(decodedW) / c.shape.width, fy = double(decodedH) / c.shape.height;
    shrinkBegin(c.shrink, decodedW, decodedH, c.cropX * fx, c.cropY * fy, c.cropW * fx, c.cropH * fy, c.outW, c.outH);
    c.started = true;
    return true;
}

void applyOrientation(std::vector<uint8_t>& rgba, int& w, int& h, int orientation) {
    if (orientation < 2 || orientation > 8) return;
    bool swap = turned(orientation);
    int ow = swap ? h : w, oh = swap ? w : h;
    std::vector<uint8_t> out(rgba.size());
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x, sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y, sy = x; break;
            case 6: sx = y, sy = h - 1 - x; break;
            case 7: sx = w - 1 - y, sy = h - 1 - x; break;
            case 8: sx = w - 1 - y, sy = x; break;
            }
            std::memcpy(&out[(size_t(y) * ow + x) * 4], &rgba[(size_t(sy) * w + sx) * 4], 4);
        }
    rgba.swap(out);
    w = ow;
    h = oh;
}

namespace {

// Opens a regular file for reading, without blocking on a FIFO or a device.
FILE* openPicture(const char* path, long long& size, std::string& why) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        if (fd >= 0) close(fd);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode))
        why = "it is a folder";
    else if (!S_ISREG(st.st_mode))
        why = "not a file (mkshow reads pictures from files)";
    size = st.st_size;
    FILE* f = why.empty() ? fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (why.empty()) why = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return f;
}

bool readRows(FILE* f, long long offset, Conversion& c, std::vector<uint8_t>& asItIs, std::string& why) {
    uint8_t head[sniffBytes] = {};
    size_t got = 0;
    if (offset == 0) {
        got = std::fread(head, 1, sizeof head, f);
        if (std::ferror(f)) {
            why = std::strerror(errno);
            return false;
        }
        std::rewind(f);
    }
    Kind kind = offset ? Kind::iff : sniffKind(head, got);
    switch (kind) {
    case Kind::jpeg: return readJpeg(f, c, why);
    case Kind::png: return pngMoves(f) ? readAnimatedPng(f, c, asItIs, why) : readPng(f, c, why);
    case Kind::gif: return gifFrames(f, 2).size() > 1 ? readAnimatedGif(f, c, asItIs, why) : readGif(f, c, why);
    case Kind::bmp: return readBmp(f, c, why);
    case Kind::webp: return readWebp(f, c, asItIs, why);
    case Kind::heif: return readHeif(f, c, why);
    case Kind::tiff: return readTiff(f, c, why);
    case Kind::iff: return readIff(f, offset, c, asItIs, why);
    case Kind::program: why = "a program with no pictures in it"; return false;
    case Kind::unknown: break;
    }
    why = got == 0 ? "an empty file" : notAPicture;
    return false;
}

bool convertToScreen(const PictureSource& source, const ConvertOptions& options, MemoryBudget& budget,
                     ScreenPicture& picture, std::vector<uint8_t>& asItIs, std::string& why) {
    long long size = 0;
    FILE* f = openPicture(source.path.c_str(), size, why);
    if (!f) return false;
    // Readers take a few kilobytes at a time: one system call for 16 of them.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[readBuffer]);
    if (buffer) std::setvbuf(f, buffer.get(), _IOFBF, readBuffer);
    Conversion c;
    c.options = options;
    c.budget = &budget;
    c.fileBytes = size;
    Held held{c};
    bool ok = false;
    try {
        ok = readRows(f, source.offset, c, asItIs, why);
        if (ok && asItIs.empty()) {
            if (!c.started) {
                why = "damaged picture";
                ok = false;
            } else {
                std::vector<uint8_t> rgba = shrinkFinish(c.shrink);
                c.shrink = Shrink{};
                int w = c.outW, h = c.outH;
                applyOrientation(rgba, w, h, c.shape.orientation);
                ok = quantise(rgba, c.placement, options.colours, picture, why);
            }
        }
    } catch (const std::bad_alloc&) {
        why = "too large for the memory available";
        ok = false;
    }
    std::fclose(f);
    // A library's message, on the one line of the picture.
    std::replace(why.begin(), why.end(), '\n', ' ');
    while (!why.empty() && why.back() == ' ') why.pop_back();
    return ok;
}

}  // namespace

bool convertPicture(const PictureSource& source, const ConvertOptions& options, MemoryBudget& budget,
                    std::vector<uint8_t>& form, std::string& why) {
    auto picture = std::make_unique<ScreenPicture>();
    std::vector<uint8_t> asItIs;
    if (!convertToScreen(source, options, budget, *picture, asItIs, why)) return false;
    if (!asItIs.empty())
        form.swap(asItIs);
    else
        form = pbmForm(*picture);
    return true;
}

bool convertPicture(const char* path, const ConvertOptions& options, ScreenPicture& picture, std::string& why) {
    std::vector<uint8_t> asItIs;
    MemoryBudget budget;
    budget.total = budget.largest = SIZE_MAX;
    bool ok = convertToScreen({path, 0}, options, budget, picture, asItIs, why);
    if (ok && !asItIs.empty()) {
        why = "an IFF picture the viewer shows as it is";
        return false;
    }
    return ok;
}
