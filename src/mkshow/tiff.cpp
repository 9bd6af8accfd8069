// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff: the first directory, through libtiff's RGBA
// interface (every photometric and sample layout it knows), a band of rows
// at a time (a strip or a row of tiles), as stored; the orientation tag
// turns the result as EXIF's would.
//
// The RGBA interface decodes a strip whole, and some files are one strip of
// the whole picture (14000 x 14000 in a 572 KB file is 588 MB decoded); it
// does not read 16-bit CMYK at all. Grey, RGB and CMYK of 8 or 16 bits a
// sample are read here instead, a row at a time as libtiff decodes them,
// when the strips are large or the RGBA interface cannot read them.
#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "readers.h"

namespace {

tsize_t readProc(thandle_t f, tdata_t data, tsize_t n) {
    return tsize_t(std::fread(data, 1, size_t(n), static_cast<FILE*>(f)));
}
tsize_t writeProc(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t seekProc(thandle_t f, toff_t at, int whence) {
    auto* file = static_cast<FILE*>(f);
    if (fseeko(file, off_t(at), whence) != 0) return toff_t(-1);
    return toff_t(ftello(file));
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t f) {
    auto* file = static_cast<FILE*>(f);
    off_t here = ftello(file);
    fseeko(file, 0, SEEK_END);
    off_t end = ftello(file);
    fseeko(file, here, SEEK_SET);
    return toff_t(end);
}
int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapProc(thandle_t, tdata_t, toff_t) {}

// The first of libtiff's complaints about this file; its warnings are dropped.
int onError(TIFF*, void* into, const char*, const char* format, va_list args) {
    auto* error = static_cast<std::string*>(into);
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    if (error->empty()) *error = text;
    return 1;
}
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A strip decoded whole past this size is read a row at a time, where the
// layout allows.
constexpr tmsize_t largeStrip = 16 << 20;

// How the samples of a row read a row at a time become RGB(A).
struct RowLayout {
    uint16_t photometric = 0, bits = 0, samples = 0;
    int colours = 0;  // 1 grey, 3 RGB, 4 CMYK
    bool alpha = false, associated = false;
};

// Whether the picture can be read a row at a time here: contiguous samples
// of 8 or 16 bits, grey, RGB or CMYK, with at most an alpha among the extra
// samples.
bool rowLayout(TIFF* tiff, RowLayout& l) {
    uint16_t planar = PLANARCONFIG_CONTIG, inkSet = INKSET_CMYK, extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFIsTiled(tiff) || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric)) return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (planar != PLANARCONFIG_CONTIG || (l.bits != 8 && l.bits != 16)) return false;
    switch (l.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: l.colours = 1; break;
    case PHOTOMETRIC_RGB: l.colours = 3; break;
    case PHOTOMETRIC_SEPARATED:
        if (inkSet != INKSET_CMYK) return false;
        l.colours = 4;
        break;
    default: return false;
    }
    if (l.samples < l.colours) return false;
    if (l.samples > l.colours && extraCount > 0 && extra) {
        l.alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
        l.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return true;
}

uint8_t sample(const uint8_t* row, size_t i, int bits) {
    if (bits == 8) return row[i];
    uint16_t v;
    std::memcpy(&v, row + i * 2, 2);  // libtiff gives samples in this machine's order
    return uint8_t((unsigned(v) * 255 + 32767) / 65535);
}

bool readRows(TIFF* tiff, const RowLayout& l, Conversion& c, int w, int h, std::string& why) {
    tmsize_t size = TIFFScanlineSize(tiff);
    if (size < tmsize_t(size_t(w) * l.samples * (l.bits / 8))) {
        why = "damaged TIFF (its rows are shorter than its width)";
        return false;
    }
    std::vector<uint8_t> stored(static_cast<size_t>(size)), rgba(size_t(w) * 4);
    // Alpha already multiplied in is the picture laid on black: its colours alone.
    int channels = l.alpha && !l.associated ? 4 : 3;
    // 8-bit RGB, or RGBA whose alpha is not multiplied in, is as the reducer takes it.
    bool asStored = l.bits == 8 && l.colours == 3 && l.samples == channels;
    for (int y = 0; y < h; ++y) {
        if (TIFFReadScanline(tiff, stored.data(), uint32_t(y), 0) < 0) {
            why = "its pixels cannot be read";
            return false;
        }
        if (asStored) {
            addRow(c, y, stored.data(), channels);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            size_t at = size_t(x) * l.samples;
            uint8_t* p = &rgba[size_t(x) * channels];
            if (l.colours == 1) {
                uint8_t v = sample(stored.data(), at, l.bits);
                if (l.photometric == PHOTOMETRIC_MINISWHITE) v = uint8_t(255 - v);
                p[0] = p[1] = p[2] = v;
            } else if (l.colours == 3) {
                for (int i = 0; i < 3; ++i) p[i] = sample(stored.data(), at + i, l.bits);
            } else {
                // Inks: what is left of white under each and under the black.
                unsigned k = 255 - sample(stored.data(), at + 3, l.bits);
                for (int i = 0; i < 3; ++i)
                    p[i] = uint8_t(((255 - sample(stored.data(), at + i, l.bits)) * k + 127) / 255);
            }
            if (channels == 4) p[3] = sample(stored.data(), at + l.colours, l.bits);
        }
        addRow(c, y, rgba.data(), channels);
    }
    return true;
}

bool readBands(TIFFRGBAImage& image, Conversion& c, int w, int h, uint32_t band, std::string& why) {
    std::vector<uint32_t> raster(size_t(w) * band);
    for (uint32_t top = 0; top < uint32_t(h); top += band) {
        uint32_t rows = std::min<uint32_t>(band, uint32_t(h) - top);
        image.row_offset = int(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), uint32_t(w), rows)) {
            why = "its pixels cannot be read";
            return false;
        }
        // Each 32-bit value holds R, G, B, A from its low byte up: in memory,
        // on a little-endian machine, the RGBA the reducer takes.
        for (uint32_t r = 0; r < rows; ++r) {
            uint32_t* px = &raster[size_t(r) * w];
            if constexpr (std::endian::native == std::endian::big)
                for (int x = 0; x < w; ++x) px[x] = __builtin_bswap32(px[x]);
            addRow(c, int(top + r), reinterpret_cast<const uint8_t*>(px), 4);
        }
    }
    return true;
}

}  // namespace

bool readTiff(FILE* file, Conversion& c, std::string& why) {
    std::string error;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        why = "too large for the memory available";
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, nullptr);
    // Nothing libtiff reserves for one tag or one strip may pass what the
    // file can need at all.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(std::min<size_t>(fileMayHold(c.fileBytes), TIFF_TMSIZE_T_MAX)));
    TIFF* tiff = TIFFClientOpenExt("picture", "rm", file, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                   unmapProc, options);
    TIFFOpenOptionsFree(options);
    TIFFRGBAImage image{};
    bool begun = false;
    auto finish = [&](bool ok, const std::string& what) {
        if (!ok && why.empty()) why = "damaged TIFF (" + (error.empty() ? what : error) + ")";
        if (begun) TIFFRGBAImageEnd(&image);
        if (tiff) TIFFClose(tiff);
        return ok;
    };
    if (!tiff) return finish(false, "its header cannot be read");
    uint32_t w32 = 0, h32 = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w32);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h32);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    RowLayout layout;
    bool byRows = rowLayout(tiff, layout) &&
                  (TIFFStripSize(tiff) > largeStrip || (layout.colours == 4 && layout.bits == 16));
    char message[1024];
    if (!byRows && !TIFFRGBAImageOK(tiff, message)) return finish(false, message);
    if (!byRows) {
        if (!TIFFRGBAImageBegin(&image, tiff, 0, message)) return finish(false, message);
        begun = true;
        w32 = image.width, h32 = image.height;
        // Rows come as stored; the orientation tag then turns the small result.
        orientation = image.orientation;
        image.req_orientation = orientation;
    }
    int w = int(std::min<uint32_t>(w32, 0x7FFFFFFF)), h = int(std::min<uint32_t>(h32, 0x7FFFFFFF));
    double scale;
    if (!planPicture(c, SourceShape{w, h, orientation >= 1 && orientation <= 8 ? orientation : 1, 1}, scale, why))
        return finish(false, "");
    uint32_t band = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<uint32_t>(band, 1, uint32_t(h));
    // Decoded a band at a time: the band, and the strip or tiles decoded
    // whole; a row at a time: a row, and the strip as stored (at most the file).
    size_t stripBytes = size_t(std::max<tmsize_t>(TIFFIsTiled(tiff) ? TIFFTileSize(tiff) : TIFFStripSize(tiff), 0));
    size_t decoder = byRows ? size_t(std::max<tmsize_t>(TIFFScanlineSize(tiff), 0)) + size_t(w) * 4 +
                                  size_t(std::min<long long>(c.fileBytes, (long long)stripBytes))
                            : size_t(w) * band * 4 + stripBytes;
    if (!startRows(c, w, h, decoder, why)) return finish(false, "");
    bool ok = byRows ? readRows(tiff, layout, c, w, h, why) : readBands(image, c, w, h, band, why);
    if (!ok) {
        why = "damaged TIFF (" + (error.empty() ? why : error) + ")";
        return finish(false, "");
    }
    return finish(error.empty(), "");
}
