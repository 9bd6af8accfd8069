// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One picture to one screen picture: a reader decodes the picture's rows
// (at a reduced scale where its format allows), each row is reduced as it
// comes, and the small result is turned upright, quantised and stored as the
// viewer's usual FORM.
#include <cstdint>
#include <string>
#include <vector>

#include "budget.h"
#include "fit.h"
#include "picture.h"
#include "resample.h"

struct ConvertOptions {
    bool fill = false;  // crop to the screen's shape instead of adding bars
    int colours = 256;
    size_t memory = 0;  // what the pictures converted at once may take; 0: as the machine allows
};

// What a reader knows before its first row.
struct SourceShape {
    int width = 0, height = 0;  // as stored
    int orientation = 1;        // as EXIF says: 1 as stored, 2 to 8 mirrored and/or turned
    double pixelShape = 1;      // width / height of one stored pixel
};

// One picture on its way from a reader to the screen.
struct Conversion {
    ConvertOptions options;
    MemoryBudget* budget = nullptr;
    size_t held = 0;
    long long fileBytes = 0;  // the size of the file the picture is in
    SourceShape shape;
    Placement placement;                // the picture as seen, on the screen
    double cropX, cropY, cropW, cropH;  // what is shown of it, in stored pixels
    int outW = 0, outH = 0;             // its size on the screen, as stored
    Shrink shrink;
    bool started = false;
};

// Pictures past this many pixels are refused rather than decoded.
constexpr long long maxPixels = 200'000'000;

// For the reader, once it knows the shape: places the picture and returns the
// smallest scale of it (at most 1) that still gives the resampler enough
// pixels (three times and a little more the screen's of it). False with `why`
// for a size out of bounds.
bool planPicture(Conversion& c, const SourceShape& shape, double& minimumScale, std::string& why);

// "it claims W × H pixels in N bytes", of the shape planned.
std::string claimOf(const Conversion& c);

// What a file may cost, whatever the memory: enough for any photo of its
// size, and far less than a few bytes claiming an enormous picture would.
size_t fileMayHold(long long fileBytes);

// Holds `bytes` of the budget for the conversion (in place of what it held),
// waiting until they fit; false with `why` when the file cannot need so much
// (its claim is out of proportion to its size) or there can never be enough.
bool holdMemory(Conversion& c, size_t bytes, std::string& why);

// The reader will give rows of decodedW x decodedH (the stored picture, maybe
// reduced) and holds decoderBytes meanwhile; waits for that memory, false
// with `why` when there can never be enough.
bool startRows(Conversion& c, int decodedW, int decodedH, size_t decoderBytes, std::string& why);

inline void addRow(Conversion& c, int y, const uint8_t* pixels, int channels, int x0 = 0, int step = 1) {
    shrinkRow(c.shrink, y, pixels, channels, x0, step);
}

// Where a picture is: a file, and for files of several pictures (a file of
// FORMs, a show) the offset of its FORM.
struct PictureSource {
    std::string path;
    long long offset = 0;
    size_t argument = 0;  // the command line's argument that named it
};

// The picture's FORM as the viewer shows it: converted, or an IFF picture the
// viewer already shows as it is, byte for byte. On failure `why` completes
// "Cannot read PATH: why".
bool convertPicture(const PictureSource& source, const ConvertOptions& options, MemoryBudget& budget,
                    std::vector<uint8_t>& form, std::string& why);

// The same for a file, into a ScreenPicture (tests and the benchmark).
bool convertPicture(const char* path, const ConvertOptions& options, ScreenPicture& picture, std::string& why);

// Turns the w x h RGBA picture as `orientation` says (5 to 8 swap w and h).
void applyOrientation(std::vector<uint8_t>& rgba, int& w, int& h, int orientation);
