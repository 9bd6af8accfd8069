// SPDX-License-Identifier: GPL-3.0-or-later
// GIF through giflib: the first frame, on its logical screen, row by row
// (an interlaced frame's rows come in their four passes). What the frame
// does not cover, and its transparent pixels, are black.
#include <algorithm>
#include <vector>

#include <gif_lib.h>

#include "readers.h"

namespace {

// Walks the file's records to the first image, noting the transparent index on the way, then
// paints each line it needs on a black row as wide as the screen and adds that to the conversion.
// The frame's size is checked and the picture planned and its memory held before a row is read. A
// failed giflib call ends at `done`, which takes the reason from the library; refusals made here
// close the file and return with their own.
int readFromFile(GifFileType* gif, GifByteType* bytes, int n) {
    return int(std::fread(bytes, 1, size_t(n), static_cast<FILE*>(gif->UserData)));
}

std::string gifError(int code) {
    // giflib gives a null pointer for a code it has no text for.
    const char* text = GifErrorString(code);
    return std::string("damaged GIF (") + (text ? text : "unknown error") + ")";
}

}  // namespace

std::string gifFrameRefusal(int w, int h, int top, bool allRows, int screenW, int screenH) {
    // Counts the rows that will be decoded: on a screen 200 high, a frame 100 high from row 150
    // costs 50, but all 100 when interlaced.
    long long rows = allRows ? h : std::clamp<long long>((long long)screenH - top, 0, h);
    // A frame may reach past its screen (some encoders round its size up),
    // by a megapixel at most.
    if ((long long)w * rows <= (long long)screenW * screenH + (1 << 20)) return "";
    return "damaged GIF (a frame of " + std::to_string(w) + " × " + std::to_string(h) + " pixels on a screen of " +
           std::to_string(screenW) + " × " + std::to_string(screenH) + ")";
}

bool readGif(FILE* file, Conversion& c, std::string& why) {
    int error = 0;
    GifFileType* gif = DGifOpen(file, readFromFile, &error);
    if (!gif) {
        why = gifError(error);
        return false;
    }
    std::vector<uint8_t> indices, rgba;
    int transparent = -1;
    bool ok = false;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) break;
        if (record == TERMINATE_RECORD_TYPE) {
            why = "a GIF with no picture in it";
            DGifCloseFile(gif, &error);
            return false;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* data;
            if (DGifGetExtension(gif, &code, &data) == GIF_ERROR) break;
            // data[0] is the block's length, so the flags and the index are read only when they
            // are there.
            if (code == GRAPHICS_EXT_FUNC_CODE && data && data[0] >= 4 && (data[1] & 1)) transparent = data[4];
            // The extension's other blocks must be read through, until data is null, or the next
            // record would start in the wrong place.
            while (data)
                if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) goto done;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR) break;
        {
            const GifImageDesc& frame = gif->Image;
            // A file that gives its screen no size is shown at the frame's.
            int screenW = gif->SWidth > 0 ? gif->SWidth : frame.Width;
            int screenH = gif->SHeight > 0 ? gif->SHeight : frame.Height;
            // The frame's own colours go before the file's.
            const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
            // planPicture limits only the screen's size, so the frame's needs a check of its own.
            if (!(why = gifFrameRefusal(frame.Width, frame.Height, frame.Top, frame.Interlace, screenW, screenH))
                     .empty()) {
                DGifCloseFile(gif, &error);
                return false;
            }
            double scale;
            if (!planPicture(c, SourceShape{screenW, screenH, 1, 1}, scale, why) ||
                !startRows(c, screenW, screenH, size_t(screenW) * 8 + size_t(frame.Width), why)) {
                DGifCloseFile(gif, &error);
                return false;
            }
            if (!map || frame.Width < 1 || frame.Height < 1) {
                why = "damaged GIF (a frame without colours or size)";
                DGifCloseFile(gif, &error);
                return false;
            }
            indices.resize(size_t(frame.Width));
            rgba.assign(size_t(screenW) * 4, 0);
            // With 10 rows the passes bring rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
            static const int passStart[] = {0, 4, 2, 1}, passStep[] = {8, 8, 4, 2};
            int passes = frame.Interlace ? 4 : 1;
            // Rows past the screen's foot are not needed: a frame not
            // interlaced is read no further.
            int rows = frame.Interlace ? frame.Height : std::clamp(screenH - frame.Top, 0, frame.Height);
            for (int pass = 0; pass < passes; ++pass)
                for (int r = frame.Interlace ? passStart[pass] : 0; r < rows;
                     r += frame.Interlace ? passStep[pass] : 1) {
                    // Lines come only in the file's order, so one that falls outside the screen is
                    // decoded too and then dropped. A frame that breaks off fails as a whole,
                    // whatever rows were added.
                    if (DGifGetLine(gif, indices.data(), frame.Width) == GIF_ERROR) goto done;
                    int y = frame.Top + r;
                    if (y < 0 || y >= screenH) continue;
                    // The buffer serves every row: without this, pixels the frame leaves out would
                    // show the row before.
                    std::fill(rgba.begin(), rgba.end(), 0);
                    for (int i = 0; i < frame.Width; ++i) {
                        int x = frame.Left + i;
                        // With no transparent colour, -1 equals no index. An index past the colour
                        // table is left black rather than looked up.
                        if (x < 0 || x >= screenW || indices[i] == transparent || indices[i] >= map->ColorCount)
                            continue;
                        const GifColorType& colour = map->Colors[indices[i]];
                        uint8_t* p = &rgba[size_t(x) * 4];
                        p[0] = colour.Red, p[1] = colour.Green, p[2] = colour.Blue, p[3] = 255;
                    }
                    addRow(c, y, rgba.data(), 4);
                }
            // Rows of the screen the frame does not reach stay black: a row
            // never given adds nothing.
            ok = true;
            break;
        }
    }
done:
    // The error is read before DGifCloseFile, which frees gif.
    if (!ok) why = gifError(gif->Error);
    DGifCloseFile(gif, &error);
    return ok;
}
