// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff: the first directory, through libtiff's RGBA
// interface (every photometric and sample layout it knows), a band of rows
// at a time (a strip or a row of tiles), as stored; the orientation tag
// turns the result as EXIF's would.
#include <algorithm>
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

thread_local std::string* lastError;
void onError(const char*, const char* format, va_list args) {
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    if (lastError && lastError->empty()) *lastError = text;
}

}  // namespace

bool readTiff(FILE* file, Conversion& c, std::string& why) {
    static const bool quiet = [] {
        TIFFSetErrorHandler(onError);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)quiet;
    std::string error;
    lastError = &error;
    TIFF* tiff =
        TIFFClientOpen("picture", "rm", file, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc);
    auto fail = [&](const std::string& what) {
        why = "damaged TIFF (" + (error.empty() ? what : error) + ")";
        if (tiff) TIFFClose(tiff);
        lastError = nullptr;
        return false;
    };
    if (!tiff) return fail("its header cannot be read");
    char message[1024];
    if (!TIFFRGBAImageOK(tiff, message)) return fail(message);
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tiff, 0, message)) return fail(message);
    int w = int(std::min<uint32_t>(image.width, 0x7FFFFFFF)), h = int(std::min<uint32_t>(image.height, 0x7FFFFFFF));
    // Rows come as stored; the orientation tag then turns the small result.
    uint16_t orientation = image.orientation;
    image.req_orientation = orientation;
    double scale;
    if (!planPicture(c, SourceShape{w, h, orientation >= 1 && orientation <= 8 ? orientation : 1, 1}, scale, why)) {
        TIFFRGBAImageEnd(&image);
        TIFFClose(tiff);
        lastError = nullptr;
        return false;
    }
    uint32_t band = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<uint32_t>(band, 1, uint32_t(h));
    size_t decoder = size_t(w) * band * 4 + size_t(TIFFIsTiled(tiff) ? TIFFTileSize(tiff) : TIFFStripSize(tiff));
    if (!startRows(c, w, h, decoder, why)) {
        TIFFRGBAImageEnd(&image);
        TIFFClose(tiff);
        lastError = nullptr;
        return false;
    }
    std::vector<uint32_t> raster(size_t(w) * band);
    for (uint32_t top = 0; top < uint32_t(h); top += band) {
        uint32_t rows = std::min<uint32_t>(band, uint32_t(h) - top);
        image.row_offset = int(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), uint32_t(w), rows)) {
            TIFFRGBAImageEnd(&image);
            return fail("its pixels cannot be read");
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
    TIFFRGBAImageEnd(&image);
    TIFFClose(tiff);
    lastError = nullptr;
    bool ok = error.empty();
    if (!ok) why = "damaged TIFF (" + error + ")";
    return ok;
}
