// SPDX-License-Identifier: GPL-3.0-or-later
#include "animation.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include <gif_lib.h>
#include <libimagequant.h>

#include "anim.h"
#include "animwrite.h"
#include "dac.h"
#include "iff.h"
#include "readers.h"

namespace {

// Readers skip an ANNO; mkshow finds it to know a file it may replace.
const char mark[] = "Made by mkshow";

// The text goes in without its closing zero: sizeof counts it, so one is taken off and 14 bytes
// are stored.
Chunk markChunk() { return {fourCC("ANNO"), Bytes(mark, mark + sizeof mark - 1)}; }

// Nanoseconds to the 1/60 s of an ANHD, at least one.
uint16_t ticksOfNs(uint64_t ns) { return uint16_t(std::clamp<double>(std::round(ns * 60e-9), 1, 0xFFFF)); }

// Short reads count as failure: past the end of the file this returns false, with `out` already
// grown to n bytes.
bool readBytes(FILE* f, long long at, size_t n, Bytes& out) {
    out.resize(n);
    return fseeko(f, off_t(at), SEEK_SET) == 0 && std::fread(out.data(), 1, n, f) == n;
}

// The cycling chunks of a FORM's own chunks (not those of FORMs inside it),
// byte for byte, and its BMHD's pixel shape.
struct FirstChunks {
    std::vector<Chunk> cycling;
    // Both stay 0 when no BMHD of at least 16 bytes is found, which pixelShapeOf takes as no shape
    // given.
    uint8_t xAspect = 0, yAspect = 0;
};

// Walks the chunks from byte 12, behind the FORM's id, length and type. A FORM inside is stepped
// over like any other chunk, so what it holds is not collected. Data under 12 bytes leaves `out`
// as it was.
void firstChunks(const uint8_t* form, size_t size, FirstChunks& out) {
    if (size < 12) return;
    // The walk ends at the FORM's own length or at the bytes at hand, whichever comes first, so a
    // length that claims too much cannot lead past the buffer.
    size_t end = std::min<size_t>(size, 8 + size_t(be32(form + 4)));
    for (size_t at = 12; at + 8 <= end;) {
        uint32_t id = be32(form + at), n = be32(form + at + 4);
        // The loop's condition keeps end - at - 8 from going below zero. A chunk longer than what
        // remains ends the walk, and the chunks found before it are kept.
        if (n > end - at - 8) break;
        const uint8_t* d = form + at + 8;
        if (id == fourCC("BMHD") && n >= 16) out.xAspect = d[14], out.yAspect = d[15];
        if (id == fourCC("CRNG") || id == fourCC("CCRT") || id == fourCC("DRNG"))
            out.cycling.push_back({id, Bytes(d, d + n)});
        // Chunks are padded to an even length that their size field does not count: 5 bytes of
        // data move on by 8 + 6 = 14.
        at += 8 + (size_t(n) + 1) / 2 * 2;
    }
}

// The width of a pixel over its height. At 5/6, 320 x 200 is seen as about 267 x 200, the 4:3 of
// the monitor. Other sizes take the BMHD's aspect, 10:11 giving 0.91, and square pixels when
// either number is 0.
double pixelShapeOf(int w, int h, uint8_t xAspect, uint8_t yAspect) {
    if (w == 320 && h == 200) return 5.0 / 6;  // the screen it was made for
    if (xAspect && yAspect) return double(xAspect) / yAspect;
    return 1;
}

// Both ends of a range belong to it. A range with a step time of 0 stands still, so its entries
// keep their colour and do not count.
bool inMovingRange(const PictureReport& r, int index) {
    for (int i = 0; i < r.rangeCount; ++i)
        if (r.ranges[i].stepNs && index >= r.ranges[i].low && index <= r.ranges[i].high) return true;
    return false;
}

// The entry the bars take: black, and not one a range turns; made black
// among the entries the picture does not use when there is none.
uint8_t barEntry(uint8_t* palette, int entriesUsed, const PictureReport& r) {
    // Starts above the largest possible sum, 3 * 255 = 765, so the first entry that stands still
    // is taken as darkest until a darker one comes.
    int darkest = -1, darkness = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        if (inMovingRange(r, i)) continue;
        int sum = palette[3 * i] + palette[3 * i + 1] + palette[3 * i + 2];
        if (i < entriesUsed && sum == 0) return uint8_t(i);
        if (i < entriesUsed && sum < darkness) darkest = i, darkness = sum;
    }
    // Reached when no used entry is both black and still. The palette is changed here, so it must
    // be written out after this call, not before. With entriesUsed at 256 the loop has no passes
    // and the palette stays as it is.
    for (int i = entriesUsed; i < 256; ++i)
        if (!inMovingRange(r, i)) {
            palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = 0;
            return uint8_t(i);
        }
    // The darkest still entry serves when none can be made black; entry 0 when moving ranges take
    // in all of them.
    return uint8_t(std::max(darkest, 0));
}

// The w x h picture of palette indices fitted to the placement by choosing,
// for each screen pixel, the index most of the source pixels it covers have.
void fitIndexed(const uint8_t* src, int w, int h, const Placement& p, uint8_t bar, uint8_t* out) {
    // The whole screen starts as bar colour; the loops below overwrite just the placement's
    // rectangle, and what they leave is the bars.
    std::memset(out, bar, size_t(screenWidth) * screenHeight);
    // The source columns or rows under screen step i, as first up to but not including end.
    // Halving 640 to 320, step 10 covers 20 and 21; doubling 160 to 320, step 3 runs from 1.5 to 2
    // and takes column 1. The clamps keep at least one sample and stay inside the picture when
    // rounding reaches its edge.
    auto span = [](double from, double length, int steps, int i, int limit, int& first, int& end) {
        double a = from + length * i / steps, b = from + length * (i + 1) / steps;
        first = std::clamp(int(std::floor(a)), 0, limit - 1);
        end = std::clamp(int(std::ceil(b)), first + 1, limit);
    };
    int counts[256];
    for (int dy = 0; dy < p.dstH; ++dy) {
        int y0, y1;
        span(p.srcY, p.srcH, p.dstH, dy, h, y0, y1);
        for (int dx = 0; dx < p.dstW; ++dx) {
            int x0, x1;
            span(p.srcX, p.srcW, p.dstW, dx, w, x0, x1);
            // Indices cannot be averaged, as neighbouring numbers may be unrelated colours. Where
            // one source pixel is covered, as when enlarging, it is taken without counting.
            uint8_t best = src[size_t(y0) * w + x0];
            if ((y1 - y0) * (x1 - x0) > 1) {
                std::memset(counts, 0, sizeof counts);
                int most = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) {
                        uint8_t v = src[size_t(y) * w + x];
                        // On a tie the index that reached the count first wins: 7, 9, 9, 7 gives
                        // 9, because the second 7 equals the count of 2 but does not exceed it.
                        if (++counts[v] > most) most = counts[v], best = v;
                    }
            }
            out[size_t(p.dstY + dy) * screenWidth + p.dstX + dx] = best;
        }
    }
}

// An IFF FORM (or a bare Large Page file) read whole from the file.
bool formBytes(FILE* f, long long offset, bool bare, Bytes& bytes, std::string& why) {
    struct stat st;
    if (fstat(fileno(f), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    Bytes head;
    if (!readBytes(f, offset, 8, head)) {
        why = "damaged IFF file (it ends in a FORM's header)";
        return false;
    }
    // A FORM is 8 bytes of header and its length rounded up to even, so a length of 101 asks for
    // 110 bytes, cut to what the file still has. A bare file has no such length and is taken
    // whole; its offset is 0.
    long long size = bare ? st.st_size : std::min<long long>(8 + ((long long)be32(head.data() + 4) + 1) / 2 * 2,
                                                             st.st_size - offset);
    if (!readBytes(f, offset, size_t(size), bytes)) {
        why = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

// What playFrames gathers. The palette is the one the first frame was read with, and delays are in
// 1/60 s, one for each counted frame.
struct Frames {
    int w = 0, h = 0;
    uint32_t count = 0;  // the frames played, without those leading back to the start
    std::vector<Bytes> screens;  // each frame fitted to the screen, when asked for
    std::vector<uint16_t> delays;
    uint8_t palette[768] = {};
    PictureReport report;
};

// Plays every frame of an animation at its full size, as the viewer plays
// them, without the frames at its end that lead back to its start. With a
// conversion, each frame is fitted to the screen as it comes (only the
// screens are kept), its cost held first.
bool playFrames(const Bytes& bytes, Conversion* c, Frames& out, std::string& why) {
    // A ByteSource carries its 128 KB buffer inside itself, too much to put on the stack lightly.
    auto source = std::make_unique<ByteSource>();
    Animation a;
    uint8_t dot = 0, palette[768] = {};
    sourceOfMemory(*source, bytes.data(), bytes.size());
    out.report = PictureReport{};
    out.screens.clear();
    out.delays.clear();
    // A window of one pixel is enough to learn the size, the frame count and the memory the
    // animation holds, before a full picture is allocated.
    readPicture(*source, &dot, 1, 1, palette, 768, &out.report, &a);
    // The limit of 4000 also keeps the width and height within the int16_t they are cast to below.
    if (a.frameCount == 0 || a.w > 4000 || a.h > 4000) {
        why = "an IFF animation mkshow cannot fit to the screen (" + std::to_string(a.w) + " x " +
              std::to_string(a.h) + ")";
        return false;
    }
    uint32_t n = a.frameCount;
    // The loop frame tells how many closing frames repeat the start: with 12 frames, a loop to
    // frame 2 leaves 10 and a loop to frame 1 leaves 11. Very short animations keep them all.
    if (a.loopFrame == 2 && n > 3) n -= 2;
    if (a.loopFrame == 1 && n > 2) n -= 1;
    out.w = a.w;
    out.h = a.h;
    out.count = n;
    Placement p{};
    if (c) {
        // The first factor is widened to 64 bits so that the product is not worked out in 32.
        if ((long long)n * a.w * a.h > maxPixels) {
            why = "too large (" + std::to_string(n) + " frames of " + std::to_string(a.w) + " x " +
                  std::to_string(a.h) + "; mkshow reads animations of up to 200 megapixels in all)";
            return false;
        }
        // The file, the frame and the animation's bitmaps, and each frame's
        // screen twice: as fitted and in the FORM made of them.
        size_t screen = size_t(screenWidth) * screenHeight;
        if (!holdMemory(*c, bytes.size() + size_t(a.w) * a.h * 4 + a.heldSize + size_t(n) * screen * 2, why))
            return false;
    }
    // Reading starts over from the first byte, as the one-pixel reading has moved the source on.
    // This time the picture is read at its full size, onto zeros.
    Bytes picture(size_t(a.w) * a.h, 0);
    sourceOfMemory(*source, bytes.data(), bytes.size());
    readPicture(*source, picture.data(), int16_t(a.w), int16_t(a.h), out.palette, 768, &out.report, &a);
    // Playing on is given this copy, so out.palette stays that of the first frame, the one
    // animForm writes for the whole animation.
    std::memcpy(palette, out.palette, sizeof palette);
    uint8_t bar = 0;
    if (c) {
        FirstChunks first;
        // An ANIM's own id, length and type take 12 bytes, and the first picture's FORM follows
        // them. A large page has no such FORM here, so its pixels count as square unless it is 320
        // x 200.
        if (a.kind != AnimationKind::largePage && bytes.size() > 12)
            firstChunks(bytes.data() + 12, bytes.size() - 12, first);
        p = fitToScreen(a.w, a.h, c->options.fill, pixelShapeOf(a.w, a.h, first.xAspect, first.yAspect));
        // Later frames may use any index, so all 256 entries count as used. The palette is
        // therefore not changed, and the bars may get the darkest still entry instead of black.
        bar = barEntry(out.palette, 256, out.report);
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Frame 0 is already in `picture` from readPicture. The later ones are built on the frame
        // before, so none can be left out or taken out of order.
        if (i) advanceAnimation(a, picture.data(), int16_t(a.w), int16_t(a.h), palette, 768);
        out.delays.push_back(ticksOfNs(frameHoldNs(a, i)));
        if (!c) continue;
        Bytes screen(size_t(screenWidth) * screenHeight);
        fitIndexed(picture.data(), a.w, a.h, p, bar, screen.data());
        out.screens.push_back(std::move(screen));
    }
    return true;
}

// Owns the quantiser's objects, so each early return of quantiseFrames releases what exists by
// then. The images refer to the callers' RGBA rows without copying them, so those rows must
// outlive this.
struct Liq {
    liq_attr* attr = nullptr;
    liq_histogram* histogram = nullptr;
    std::vector<liq_image*> images;
    liq_result* result = nullptr;
    ~Liq() {
        if (result) liq_result_destroy(result);
        for (liq_image* i : images) liq_image_destroy(i);
        if (histogram) liq_histogram_destroy(histogram);
        if (attr) liq_attr_destroy(attr);
    }
};

// One palette for all the frames (dstW x dstH RGBA each), the colours the
// screen can show; each frame dithered, a pixel that does not change from
// the frame before keeping its entry, so what stands still stays still.
bool quantiseFrames(const std::vector<std::vector<uint8_t>>& rgba, const Placement& p, int colours,
                    std::vector<Bytes>& screens, uint8_t* palette, std::string& why) {
    Liq q;
    q.attr = liq_attr_create();
    // A posterization of 2 leaves the two lowest bits of each channel out of account, the same two
    // the palette loop below shifts away. The histogram is made last, once the settings have been
    // accepted.
    if (!q.attr || liq_set_speed(q.attr, 5) != LIQ_OK || liq_set_max_colors(q.attr, colours) != LIQ_OK ||
        liq_set_min_posterization(q.attr, 2) != LIQ_OK || !(q.histogram = liq_histogram_create(q.attr))) {
        why = "cannot set up the quantiser";
        return false;
    }
    // When the picture leaves part of the screen free, black is put in the histogram as a set
    // colour, so that the palette has an entry for the bars.
    bool bars = p.dstW < screenWidth || p.dstH < screenHeight;
    if (bars) liq_histogram_add_fixed_color(q.histogram, liq_color{0, 0, 0, 255}, 0);
    for (const auto& frame : rgba) {
        liq_image* image = liq_image_create_rgba(q.attr, frame.data(), p.dstW, p.dstH, 0);
        if (!image || liq_histogram_add_image(q.histogram, q.attr, image) != LIQ_OK) {
            // An image that could not be added is not in q.images yet, so it has to be destroyed
            // here.
            if (image) liq_image_destroy(image);
            why = "cannot set up the quantiser";
            return false;
        }
        q.images.push_back(image);
    }
    if (liq_histogram_quantize(q.histogram, q.attr, &q.result) != LIQ_OK) {
        why = "cannot make a palette";
        return false;
    }
    liq_set_dithering_level(q.result, 1.0f);
    const liq_palette* pal = liq_get_palette(q.result);
    // Entries beyond those the quantiser returns stay black.
    std::memset(palette, 0, 768);
    int black = 0;
    for (unsigned i = 0; i < pal->count; ++i) {
        // Eight bits are cut to the six the DAC holds and widened again, so the file has the
        // colours the screen will show: 255 goes in as 63.
        palette[i * 3 + 0] = dacTo8Bit(uint8_t(pal->entries[i].r >> 2));
        palette[i * 3 + 1] = dacTo8Bit(uint8_t(pal->entries[i].g >> 2));
        palette[i * 3 + 2] = dacTo8Bit(uint8_t(pal->entries[i].b >> 2));
        // Looks at the quantiser's own value, before the cut to six bits, so a very dark colour
        // such as 3, 3, 3 is not mistaken for the bars' black.
        if ((pal->entries[i].r | pal->entries[i].g | pal->entries[i].b) == 0) black = int(i);
    }
    Bytes indices(size_t(p.dstW) * p.dstH), before;
    for (size_t f = 0; f < rgba.size(); ++f) {
        if (liq_write_remapped_image(q.result, q.images[f], indices.data(), indices.size()) != LIQ_OK) {
            why = "cannot map the picture to its palette";
            return false;
        }
        // The source colours are compared, not the indices, since dithering can give an unchanged
        // pixel another entry in each frame.
        if (f)
            for (size_t i = 0; i < indices.size(); ++i)
                if (std::memcmp(&rgba[f][i * 4], &rgba[f - 1][i * 4], 4) == 0) indices[i] = before[i];
        // Taken after the entries were carried over, so they last: a pixel alike in frames 3, 4
        // and 5 keeps in all of them what it got in frame 3.
        before = indices;
        Bytes screen(size_t(screenWidth) * screenHeight, uint8_t(black));
        for (int y = 0; y < p.dstH; ++y)
            std::memcpy(&screen[size_t(p.dstY + y) * screenWidth + p.dstX], &indices[size_t(y) * p.dstW], p.dstW);
        screens.push_back(std::move(screen));
    }
    return true;
}

// The plan holds pointers to the screens and the palette, so both must stay in place until
// makeAnimForm returns. The mark goes before the other extra chunks.
Bytes animForm(const std::vector<Bytes>& screens, const std::vector<uint16_t>& delays, const uint8_t* palette,
               std::vector<Chunk> extra) {
    AnimPlan plan;
    plan.palette = palette;
    plan.paletteBytes = 768;
    for (const Bytes& s : screens) plan.frames.push_back(s.data());
    plan.delays = delays;
    extra.insert(extra.begin(), markChunk());
    plan.extra = std::move(extra);
    return makeAnimForm(plan);
}

}  // namespace

// Delays of 10 ms or less, and a NaN, count as 100 ms, which is 6 ticks. Otherwise a millisecond
// is 0.06 ticks, rounded: 40 ms is 2.4 and becomes 2. The result is at least 1 and fits the 16
// bits of the field.
uint16_t ticksOfMs(double ms) {
    if (!(ms > 10)) ms = 100;
    return uint16_t(std::clamp<double>(std::round(ms * 0.06), 1, 0xFFFF));
}

// To be called once planPicture has set the output size in `c`, and before the first
// addMovingFrame. The total is worked out in double, where three large factors cannot overflow.
bool startMoving(Conversion& c, MovingFrames& m, int w, int h, size_t frames, size_t decoderBytes, std::string& why) {
    if (double(frames) * w * h > double(maxPixels)) {
        why = "too large (" + std::to_string(frames) + " frames of " + std::to_string(w) + " x " + std::to_string(h) +
              "; mkshow reads animations of up to 200 megapixels in all)";
        return false;
    }
    m.w = w;
    m.h = h;
    // Each frame's reduction and its screen picture, kept until all are
    // quantised together.
    size_t frameBytes = size_t(c.outW) * c.outH * 4 + size_t(screenWidth) * screenHeight;
    // The 8 bytes a source pixel cover two RGBA copies of the whole screen: the canvas, and the
    // one saved for frames that are undone.
    return startRows(c, w, h, decoderBytes + size_t(w) * h * 8 + frameBytes * frames, why);
}

// Takes a whole m.w x m.h RGBA canvas, not just the part a frame changed. startMoving has readied
// the reduction for the first frame; for each later one it is begun again here, as shrinkFinish
// has ended it.
void addMovingFrame(Conversion& c, MovingFrames& m, const uint8_t* rgba, uint16_t ticks) {
    if (!m.shrunk.empty())
        shrinkBegin(c.shrink, m.w, m.h, c.cropX, c.cropY, c.cropW, c.cropH, c.outW, c.outH);
    for (int y = 0; y < m.h; ++y) shrinkRow(c.shrink, y, rgba + size_t(y) * m.w * 4, 4);
    m.shrunk.push_back(shrinkFinish(c.shrink));
    m.delays.push_back(ticks);
}

bool finishMoving(Conversion& c, MovingFrames& m, std::vector<uint8_t>& form, std::string& why) {
    // The reduction's memory is given back before the quantiser needs its own.
    c.shrink = Shrink{};
    std::vector<Bytes> screens;
    uint8_t palette[768];
    if (!quantiseFrames(m.shrunk, c.placement, c.options.colours, screens, palette, why)) return false;
    // Freed once quantiseFrames has returned, as its images refer to these rows until then. The
    // frames are gone after this, so `m` cannot be finished twice.
    m.shrunk = {};
    form = animForm(screens, m.delays, palette, {});
    return true;
}

// A count below n tells giflib that the file has ended.
int readGifBytes(GifFileType* g, GifByteType* b, int n) {
    return int(std::fread(b, 1, size_t(n), static_cast<FILE*>(g->UserData)));
}

// Lists the frames' places and sizes without decoding a pixel, at most `most` of them. Damage is
// not reported: the walk ends there and the frames found so far are returned. The file is at its
// start again afterwards.
std::vector<GifFrame> gifFrames(FILE* file, size_t most) {
    std::vector<GifFrame> frames;
    int error = 0;
    std::rewind(file);
    GifFileType* gif = DGifOpen(file, readGifBytes, &error);
    bool ok = gif != nullptr;
    while (ok && frames.size() < most) {
        GifRecordType record;
        GifByteType* data = nullptr;
        int code;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            // An extension is a chain of blocks; `data` becomes null at its end, and the whole
            // chain must be read to reach the next record.
            ok = DGifGetExtension(gif, &code, &data) != GIF_ERROR;
            while (ok && data) ok = DGifGetExtensionNext(gif, &data) != GIF_ERROR;
        } else if (record == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif) != GIF_ERROR) {
            const GifImageDesc& d = gif->Image;
            // Listed before its pixels are passed over, so a frame whose data breaks off is still
            // in the list.
            frames.push_back({d.Left, d.Top, d.Width, d.Height, bool(d.Interlace)});
            // Its pixels passed over without decoding them.
            ok = DGifGetCode(gif, &code, &data) != GIF_ERROR;
            while (ok && data) ok = DGifGetCodeNext(gif, &data) != GIF_ERROR;
        } else {
            break;
        }
    }
    if (gif) DGifCloseFile(gif, &error);
    std::rewind(file);
    return frames;
}

bool readAnimatedGif(FILE* file, Conversion& c, std::vector<uint8_t>& form, std::string& why) {
    // Every frame is decoded whole and laid on the whole screen, which is
    // then reduced: what that costs is known, and refused, before any of it.
    std::vector<GifFrame> described = gifFrames(file);
    MovingFrames moving;
    int error = 0;
    std::rewind(file);
    GifFileType* gif = DGifOpen(file, readGifBytes, &error);
    if (gif) {
        int screenW = gif->SWidth, screenH = gif->SHeight;
        double scale;
        bool ok = planPicture(c, SourceShape{screenW, screenH, 1, 1}, scale, why);
        size_t pixels = 0;
        for (const GifFrame& f : described) {
            // Asked only while nothing has been refused, as the assignment would otherwise
            // overwrite the first reason with a later answer, even an empty one.
            if (ok && !(why = gifFrameRefusal(f.width, f.height, f.top, true, screenW, screenH)).empty()) ok = false;
            // One byte a pixel, which is what the decoded indices take: 10 frames of 100 x 100 add
            // 100,000 bytes to the memory held.
            pixels += size_t(f.width) * size_t(f.height);
        }
        if (ok) ok = startMoving(c, moving, screenW, screenH, described.size(), pixels, why);
        if (!ok) {
            DGifCloseFile(gif, &error);
            return false;
        }
    }
    if (!gif || DGifSlurp(gif) == GIF_ERROR) {
        // Without a GifFileType the reason is in `error`; with one it is in the structure, so it
        // must be read before that is closed.
        const char* text = GifErrorString(gif ? gif->Error : error);
        why = std::string("damaged GIF (") + (text ? text : "unknown error") + ")";
        if (gif) DGifCloseFile(gif, &error);
        return false;
    }
    // From here on each return closes the GIF; the returns above had to do it themselves.
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> owned(gif, [](GifFileType* g) {
        int e;
        DGifCloseFile(g, &e);
    });
    int screenW = gif->SWidth, screenH = gif->SHeight, frames = gif->ImageCount;
    // The memory was held for the frames listed beforehand, so the decoder must have found the
    // same number.
    if (size_t(frames) != described.size()) {
        why = "damaged GIF (its frames cannot all be read)";
        return false;
    }
    // The canvas the frames are laid on, and what a frame to be undone covered.
    std::vector<uint8_t> canvas(size_t(screenW) * screenH * 4, 0), saved;
    // The order within a frame matters: save the canvas if it is to be undone, draw, hand over the
    // result, and only then dispose, so that the disposal shows in the next frame.
    for (int f = 0; f < frames; ++f) {
        const SavedImage& image = gif->SavedImages[f];
        const GifImageDesc& d = image.ImageDesc;
        // What holds for a frame without a control block: it stays on the canvas, has no
        // transparent index, and its delay of 0 becomes 100 ms in ticksOfMs.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, f, &gcb);
        // A frame's own colours go before those of the whole GIF.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (!map || !image.RasterBits) {
            why = "damaged GIF (a frame without colours)";
            return false;
        }
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                int cx = d.Left + x, cy = d.Top + y;
                int v = image.RasterBits[size_t(y) * d.Width + x];
                // Pixels off the screen, transparent ones and indices beyond the colour map leave
                // the canvas as the frames before made it.
                if (cx < 0 || cy < 0 || cx >= screenW || cy >= screenH || v == gcb.TransparentColor ||
                    v >= map->ColorCount)
                    continue;
                uint8_t* p = &canvas[(size_t(cy) * screenW + cx) * 4];
                p[0] = map->Colors[v].Red, p[1] = map->Colors[v].Green, p[2] = map->Colors[v].Blue, p[3] = 255;
            }
        // GIF delays are in hundredths of a second: 4 is 40 ms, or 2 ticks.
        addMovingFrame(c, moving, canvas.data(), ticksOfMs(gcb.DelayTime * 10.0));
        // The frame's rectangle is cleared to transparent, not to the GIF's background colour, and
        // cut to the screen first, as a frame may reach beyond it.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = std::max(0, d.Top); y < std::min(screenH, d.Top + d.Height); ++y)
                for (int x = std::max(0, d.Left); x < std::min(screenW, d.Left + d.Width); ++x)
                    std::memset(&canvas[(size_t(y) * screenW + x) * 4], 0, 4);
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS && !saved.empty()) {
            canvas = saved;
        }
    }
    return finishMoving(c, moving, form, why);
}

// Data that does not begin as an animation gives false with `why` left alone. The frames are
// played once to judge the file, and a second time only if they must be fitted to the screen.
bool readIffAnimation(FILE* file, long long offset, Conversion& c, std::vector<uint8_t>& form, std::string& why) {
    Bytes head;
    if (!readBytes(file, offset, 20, head)) return false;
    // A bare Large Page file has no FORM around it: it starts with its type, and has ANIM at byte
    // 16.
    bool bare = offset == 0 && std::memcmp(head.data(), "LPF ", 4) == 0 && std::memcmp(&head[16], "ANIM", 4) == 0;
    uint32_t type = be32(&head[8]);
    if (!bare && (std::memcmp(head.data(), "FORM", 4) != 0 || (type != fourCC("ANIM") && type != fourCC("LPF "))))
        return false;
    Bytes bytes;
    if (!holdMemory(c, size_t(std::max(0LL, c.fileBytes - offset)), why) ||
        !formBytes(file, offset, bare, bytes, why))
        return false;
    Frames frames;
    if (!playFrames(bytes, nullptr, frames, why)) return false;
    const PictureReport& r = frames.report;
    bool largePage = bare || type == fourCC("LPF ");
    // As it is when the viewer plays it as it was painted.
    bool asPainted = r.animationStop == AnimationStop::none && !r.truncated && !r.ham && !r.deep &&
                     !r.unknownCompression && !r.linePalettes && !r.bodyBeforeBitMapHeader;
    // The file's bytes go into the show unchanged, which keeps its chunks, timing and compression
    // as they are.
    if (asPainted && frames.w <= screenWidth && frames.h <= screenHeight) {
        // The missing FORM header is put in front. The pad byte of an odd length is not counted in
        // it: 1001 bytes give a length of 1001 and 1010 bytes in all.
        if (bare) {
            putBE32(form, fourCC("FORM"));
            putBE32(form, uint32_t(bytes.size()));
            form.insert(form.end(), bytes.begin(), bytes.end());
            if (bytes.size() & 1) form.push_back(0);
        } else {
            form = bytes;
        }
        return true;
    }
    // Fitted to the screen in its own colours, its ranges kept.
    if (!playFrames(bytes, &c, frames, why)) return false;
    FirstChunks first;
    if (!largePage && bytes.size() > 12) firstChunks(bytes.data() + 12, bytes.size() - 12, first);
    // fitIndexed picks from the existing indices and never renumbers them, so the copied ranges
    // still name the right colours.
    form = animForm(frames.screens, frames.delays, frames.palette, first.cycling);
    return true;
}

// For a still picture whose colours cycle: its pixels keep their palette entries, where a new
// palette would part them from the ranges. A picture this does not suit gives false without a
// reason written here.
bool fitStillInOwnPalette(FILE* file, long long offset, Conversion& c, std::vector<uint8_t>& form, std::string& why) {
    Bytes bytes;
    if (!holdMemory(c, size_t(std::max(0LL, c.fileBytes - offset)), why) || !formBytes(file, offset, false, bytes, why))
        return false;
    auto source = std::make_unique<ByteSource>();
    sourceOfMemory(*source, bytes.data(), bytes.size());
    FirstChunks first;
    firstChunks(bytes.data(), bytes.size(), first);
    PictureReport r;
    uint8_t dot = 0, palette[768] = {};
    // Its size first, from a window of one pixel.
    uint16_t w = 0, h = 0;
    // The 28 bytes are a chunk's header and the 20 of a BMHD, so the width and height read below
    // lie inside the buffer.
    for (size_t at = 12; at + 28 <= bytes.size(); at += 8 + (size_t(be32(&bytes[at + 4])) + 1) / 2 * 2)
        if (be32(&bytes[at]) == fourCC("BMHD")) {
            w = be16(&bytes[at + 8]);
            h = be16(&bytes[at + 10]);
            break;
        }
    if (readPicture(*source, &dot, 1, 1, palette, 768, &r) != ReadStatus::formRead || w == 0 || h == 0 ||
        w > 4000 || h > 4000)
        return false;
    bool moving = false;
    for (int i = 0; i < r.rangeCount; ++i) moving = moving || r.ranges[i].stepNs;
    // Each of these means that the indices and the one palette do not give the whole picture, or
    // that there is no range to keep. In HAM, for one, a pixel may depend on its neighbour to the
    // left.
    if (!moving || r.ham || r.deep || r.unknownCompression || r.linePalettes || r.truncated ||
        r.bodyBeforeBitMapHeader || first.cycling.empty())
        return false;
    if (!holdMemory(c, bytes.size() + size_t(w) * h + size_t(screenWidth) * screenHeight * 2, why)) return false;
    Bytes picture(size_t(w) * h, 0);
    // Cleared so that the full reading starts from the same black palette as the one-pixel reading
    // did.
    std::memset(palette, 0, sizeof palette);
    sourceOfMemory(*source, bytes.data(), bytes.size());
    readPicture(*source, picture.data(), int16_t(w), int16_t(h), palette, 768, &r);
    // How many entries the pixels can name: 5 planes give 32, a PBM's whole bytes 256. Extra
    // half-brite has 64, its second 32 being darker copies of the first.
    int entries = r.nPlanes >= 8 || be32(&bytes[8]) == fourCC("PBM ") ? 256 : 1 << r.nPlanes;
    if (r.ehb) entries = 64;
    Placement p = fitToScreen(w, h, c.options.fill, pixelShapeOf(w, h, first.xAspect, first.yAspect));
    // Entries past those the pixels can name are free here: a 32-colour picture without a still
    // black gets its bars from entry 32, made black, if no moving range covers it.
    uint8_t bar = barEntry(palette, entries, r);
    Bytes screen(size_t(screenWidth) * screenHeight);
    fitIndexed(picture.data(), w, h, p, bar, screen.data());
    IffPicture pic;
    pic.pixels = screen.data();
    pic.palette = palette;
    std::vector<Chunk> chunks{markChunk()};
    chunks.insert(chunks.end(), first.cycling.begin(), first.cycling.end());
    form = formWith(pic, fourCC("PBM "), chunks);
    return true;
}
