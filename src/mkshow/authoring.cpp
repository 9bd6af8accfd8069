// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "caption.h"
#include "exif.h"
#include "iff.h"
#include "iffwrite.h"

namespace {

// Reads four bytes with no bounds check of its own, so callers make sure that at + 4 lies within b
// first.
uint32_t be32At(const std::vector<uint8_t>& b, size_t at) { return be32(&b[at]); }

void setBE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// mkshow's own mark is no caption.
const char mark[] = "Made by mkshow";

// What the caption code needs from a picture's chunks: the CMAP's size in bytes (0 when there is
// none) and the first usable NAME and ANNO, each empty when absent.
struct Chunks {
    size_t cmapSize = 0;
    std::string name, anno;
};

// Walks the chunks of the picture FORM at [start, end).
template <typename Each>
void eachChunk(const std::vector<uint8_t>& b, size_t start, size_t end, Each each) {
    // The first 12 bytes are FORM, its size and its type. end must not exceed b.size(), since each
    // chunk header is read on the strength of end alone; placeOf caps it so.
    for (size_t at = start + 12; at + 8 <= end;) {
        uint32_t id = be32At(b, at), size = be32At(b, at + 4);
        // Chunks are padded to an even length that their size leaves out: a size of 5 puts the
        // next header 6 bytes after data.
        size_t data = at + 8, next = data + (size_t(size) + 1) / 2 * 2;
        // A chunk that runs past the end stops the walk, so the callback is handed whole chunks
        // only. A form cut short, such as the head captionFor reads, still gives the chunks before
        // the cut.
        if (data + size > end) break;
        each(id, data, size_t(size));
        at = next;
    }
}

Chunks chunksOf(const std::vector<uint8_t>& b, const FormPlace& p) {
    Chunks c;
    eachChunk(b, p.start, p.end, [&](uint32_t id, size_t data, size_t size) {
        std::string text(reinterpret_cast<const char*>(&b[data]), size);
        // The text ends at its first NUL; with none, find gives npos and substr keeps it whole.
        text = text.substr(0, text.find('\0'));
        if (id == fourCC("CMAP")) c.cmapSize = size;
        if (id == fourCC("NAME") && c.name.empty()) c.name = text;
        if (id == fourCC("ANNO") && c.anno.empty() && text != mark) c.anno = text;
    });
    return c;
}

std::string stemOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // Only the last extension goes: "a/b.tar.gz" gives "b.tar". A name whose only dot comes first,
    // such as ".photo", stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Up to `most` bytes of the file from offset on.
std::vector<uint8_t> bytesAt(const std::string& path, long long offset, size_t most) {
    std::vector<uint8_t> b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    if (fseeko(f, off_t(offset), SEEK_SET) == 0) {
        b.resize(most);
        // Shrinks to what was really read, so a short file gives fewer bytes; a file that can't be
        // opened or sought gives none.
        b.resize(std::fread(b.data(), 1, most, f));
    }
    std::fclose(f);
    return b;
}

// The picture decoded as the viewer shows it.
struct Decoded {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(pictureSize), 0);
    uint8_t palette[paletteCapacity] = {};
    PictureReport report;
};

bool decode(const std::vector<uint8_t>& form, Decoded& d) {
    auto s = std::make_unique<ByteSource>();  // its buffer is large for a worker's stack
    sourceOfMemory(*s, form.data(), form.size());
    return readPicture(*s, d.pixels.data(), widthLimit, heightLimit, d.palette, paletteCapacity, &d.report) ==
           ReadStatus::formRead;
}

// The still picture again, with its new pixels: a PBM of the screen, its
// colours and the chunks that describe it (cycling ranges, names, notes)
// as they were.
std::vector<uint8_t> reencoded(const std::vector<uint8_t>& form, const FormPlace& p, const Decoded& d,
                               size_t cmapSize) {
    // CMAP and BODY are not in this list because the colours and pixels go to formWith through
    // pic. The picture's settings are not either: authorForm builds them anew and adds them
    // afterwards.
    static constexpr uint32_t keep[] = {fourCC("CRNG"), fourCC("CCRT"), fourCC("DRNG"), fourCC("ANNO"), fourCC("NAME"),
                                        fourCC("AUTH"), fourCC("(c) "), fourCC("TEXT"), fourCC("FVER")};
    std::vector<Chunk> kept;
    eachChunk(form, p.start, p.end, [&](uint32_t id, size_t data, size_t size) {
        if (std::find(std::begin(keep), std::end(keep), id) != std::end(keep))
            kept.push_back({id, Bytes(form.begin() + long(data), form.begin() + long(data + size))});
    });
    IffPicture pic;
    pic.pixels = d.pixels.data();
    // A picture without a CMAP passes no palette on, rather than the one in d.
    pic.palette = cmapSize ? d.palette : nullptr;
    pic.paletteBytes = std::min<size_t>(cmapSize, paletteCapacity);
    return formWith(pic, fourCC("PBM "), kept);
}

// The picture FORM with its chunk `drop` taken out and `extra` chunks
// before its BODY, where a picture's properties stand, or at its end when
// it has none; an animation's sizes follow.
std::vector<uint8_t> withChunks(const std::vector<uint8_t>& form, const FormPlace& p, uint32_t drop,
                                const std::vector<Chunk>& extra) {
    // Copies the 12 header bytes; the size among them is stale until it is set below, once all the
    // chunks are in.
    std::vector<uint8_t> inner(form.begin() + long(p.start), form.begin() + long(p.start + 12));
    bool added = false;
    auto add = [&] {
        for (const Chunk& c : extra) appendChunk(inner, c.id, c.data);
        added = true;
    };
    eachChunk(form, p.start, p.end, [&](uint32_t id, size_t data, size_t size) {
        // The flag keeps a second BODY from adding the extra chunks again. With extra empty, the
        // call only removes drop.
        if (id == fourCC("BODY") && !added) add();
        if (id != drop) appendChunk(inner, id, &form[data], size);
    });
    if (!added) add();
    setBE32(inner, 4, uint32_t(inner.size() - 8));
    std::vector<uint8_t> out(form.begin(), form.begin() + long(p.start));
    out.insert(out.end(), inner.begin(), inner.end());
    // Whatever follows the picture FORM is carried over unchanged; in an animation that is the
    // later frames.
    out.insert(out.end(), form.begin() + long(std::min(p.end, form.size())), form.end());
    // The outer FORM's size at offset 4 covers the picture's too, so it must follow any change in
    // length.
    if (p.animation) setBE32(out, 4, uint32_t(out.size() - 8));
    return out;
}

}  // namespace

FormPlace placeOf(const std::vector<uint8_t>& form) {
    FormPlace p;
    if (form.size() < 12 || be32At(form, 0) != fourCC("FORM")) return p;
    uint32_t type = be32At(form, 8);
    if (type == fourCC("ANIM")) {
        // The outer header takes 12 bytes, so the first frame's FORM is at 12 and its type at 20,
        // which needs 24 bytes in all.
        if (form.size() < 24 || be32At(form, 12) != fourCC("FORM") || be32At(form, 20) != fourCC("ILBM")) return p;
        p.animation = true;
        p.start = 12;
    } else if (type != fourCC("PBM ") && type != fourCC("ILBM")) {
        return p;
    }
    // A FORM's size counts from just after the size field: a still at 0 with size 100 ends at 108.
    // The cap keeps a form cut short within its bytes.
    p.end = std::min(form.size(), p.start + 8 + size_t(be32At(form, p.start + 4)));
    p.found = true;
    // The first non-empty chunk of each kind counts. The places kept are offsets into form, so
    // they hold only until form is changed.
    eachChunk(form, p.start, p.end, [&](uint32_t id, size_t data, size_t size) {
        if (id == pictureSettingsId && !p.settingsSize) p.settingsAt = data, p.settingsSize = size;
        if (id == showSettingsId && !p.showSize) p.showAt = data, p.showSize = size;
    });
    return p;
}

std::string captionFor(const PictureChoices& c, const std::string& path, long long offset) {
    switch (c.caption) {
    case CaptionChoice::text: return c.text;
    case CaptionChoice::date: return photoDateTaken(path.c_str());
    case CaptionChoice::name: {
        // An IFF picture may carry its own name.
        std::vector<uint8_t> head = bytesAt(path, offset, 1 << 20);
        // A file that is no IFF picture is not found here and takes its file name; in one that is,
        // NAME goes before ANNO.
        if (FormPlace p = placeOf(head); p.found) {
            Chunks chunks = chunksOf(head, p);
            if (!chunks.name.empty()) return chunks.name;
            if (!chunks.anno.empty()) return chunks.anno;
        }
        return stemOf(path);
    }
    default: return "";
    }
}

// Returns false only when the picture can't be decoded for a new caption; a form that holds no
// picture is left alone and counts as success. Hold and fade changes alone rewrite the settings
// chunk and leave the pixels as they are.
bool authorForm(std::vector<uint8_t>& form, const Authoring& a, std::string& why) {
    FormPlace place = placeOf(form);
    if (!place.found) return true;
    PictureSettings own;
    bool hasOwn = place.settingsSize && readPictureSettings(&form[place.settingsAt], place.settingsSize, own);
    const PictureChoices& c = a.choices;
    PictureSettings next;
    // Choices not given keep the picture's earlier settings, flags included.
    next.flags = hasOwn ? own.flags : 0;
    next.holdMs = own.holdMs;
    next.fadeMs = own.fadeMs;
    if (c.holdGiven) next.flags |= holdGiven, next.holdMs = c.holdMs;
    if (c.fadeGiven) next.flags |= fadeGiven, next.fadeMs = c.fadeMs;

    // A picture from a show (behind a program's core) has no name or date of
    // its own to give: it keeps the caption it had.
    std::vector<uint8_t> head = bytesAt(a.path, 0, 4);
    // An offset in a file that itself starts with FORM does not count as a show, so such a picture
    // may still take a name or date.
    bool fromShow = a.offset > 0 && (head.size() < 4 || std::memcmp(head.data(), "FORM", 4) != 0);
    std::string had = hasOwn ? own.caption : "";
    std::string caption = had;
    if (c.caption == CaptionChoice::none) caption.clear();
    if (c.caption == CaptionChoice::text || (!fromShow && c.caption != CaptionChoice::keep))
        caption = captionFor(c, a.path, a.offset);
    caption = caption.substr(0, maxSettingsText);
    while (!caption.empty() && (uint8_t(caption.back()) & 0xC0) == 0x80) caption.pop_back();  // a whole character
    std::strncpy(next.caption, caption.c_str(), maxSettingsText);

    // The rows under the caption as they were, kept so that another caption
    // can take its place.
    Decoded d;
    std::vector<uint8_t> under;
    // A firstRow of heightLimit means no caption is drawn. The restored rows are copied out of
    // d.pixels because decode below writes the picture over them.
    if (hasOwn && own.firstRow < heightLimit &&
        restoreRowsUnderCaption(&form[place.settingsAt], place.settingsSize, own, d.pixels.data())) {
        next.firstRow = own.firstRow;
        under.assign(d.pixels.begin() + long(own.firstRow) * widthLimit, d.pixels.end());
    }
    // An animation's frames would draw over a caption: it is the title's alone.
    if (caption != had && !place.animation) {
        if (!decode(form, d)) {
            why = "cannot be read back to draw its caption";
            return false;
        }
        // Putting the saved rows back wipes the old caption out of the decoded picture before a
        // new one is drawn.
        if (!under.empty()) std::copy(under.begin(), under.end(), d.pixels.begin() + long(next.firstRow) * widthLimit);
        under.clear();
        next.firstRow = heightLimit;
        if (!caption.empty()) {
            // The rows must be saved before drawCaption paints on them, and top must be the row it
            // returns, as the settings store these rows together with firstRow.
            int top = captionTop(captionLines(caption).size());
            under.assign(d.pixels.begin() + long(top) * widthLimit, d.pixels.end());
            size_t cmapSize = chunksOf(form, place).cmapSize;
            // Three bytes a colour: a CMAP of 48 bytes gives 16 colours, one of 768 or more gives
            // 256, and so does having none.
            int colours = int(cmapSize ? std::min<size_t>(cmapSize / 3, 256) : 256);
            next.firstRow = uint8_t(
                drawCaption(d.pixels.data(), d.palette, colours, d.report.ranges, d.report.rangeCount, caption));
        }
        form = reencoded(form, place, d, chunksOf(form, place).cmapSize);
        // The form was rebuilt, so the old offsets no longer point at its chunks.
        place = placeOf(form);
    }
    std::vector<Chunk> extra;
    if (next.flags || next.caption[0])
        extra.push_back({pictureSettingsId, pictureSettingsData(next, under.empty() ? nullptr : under.data())});
    // Nothing to store and nothing stored before: no rewrite is needed. If an old settings chunk
    // is there, the call below goes on to remove it even with extra empty.
    if (extra.empty() && !place.settingsSize) return true;
    form = withChunks(form, place, pictureSettingsId, extra);
    return true;
}

bool showSettingsOf(const std::vector<uint8_t>& form, ShowSettings& settings) {
    FormPlace p = placeOf(form);
    return p.found && p.showSize && readShowSettings(&form[p.showAt], p.showSize, settings);
}

// Null settings remove the chunk; otherwise the new one replaces any that was there. A form
// without a picture, or with nothing to remove, is left as it is.
void setShowSettings(std::vector<uint8_t>& form, const ShowSettings* settings) {
    FormPlace p = placeOf(form);
    if (!p.found || (!p.showSize && !settings)) return;
    std::vector<Chunk> extra;
    if (settings) extra.push_back({showSettingsId, showSettingsData(*settings)});
    form = withChunks(form, p, showSettingsId, extra);
}
