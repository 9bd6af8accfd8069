// SPDX-License-Identifier: GPL-3.0-or-later
#include "list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "authoring.h"
#include "iff.h"
#include "messages.h"
#include "selfexe.h"

namespace {

// A form's length comes from the file itself and sizes a buffer before its data is read, so this
// bounds that allocation at 64 MiB, header included.
constexpr size_t mostFormBytes = size_t(64) << 20;

// %g drops trailing zeros: 5000 gives "5 s", 1020 gives "1.02 s".
std::string seconds(uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

}  // namespace

int listShow(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        tell(Line::problem, "Cannot read " + path + ": " + std::strerror(errno));
        return 1;
    }
    uint8_t head[12] = {};
    size_t got = std::fread(head, 1, 12, f);
    // A show's pictures lie behind its core; a file of FORMs starts with them.
    long long at = 0;
    if (got < 4 || std::memcmp(head, "FORM", 4) != 0) at = exeCoreLength(path.c_str());
    // Lines are kept until the walk ends, because the summary printed above them needs their count
    // and the first form's settings.
    std::vector<std::string> lines;
    ShowSettings wide;
    bool hasWide = false;
    for (int n = 1;; ++n) {
        if (fseeko(f, off_t(at), SEEK_SET) != 0 || std::fread(head, 1, 12, f) != 12 || std::memcmp(head, "FORM", 4))
            break;
        // IFF pads a chunk's data to an even length that its size field leaves out: a size of 5
        // takes 8 + 6 = 14 bytes. Widening before the + 1 keeps the largest size from wrapping to
        // 0 where size_t is 64 bits.
        size_t size = 8 + (size_t(be32(head + 4)) + 1) / 2 * 2;
        if (!showsForm(be32(head), be32(head + 8), false) || size > mostFormBytes) break;
        std::vector<uint8_t> form(size);
        fseeko(f, off_t(at), SEEK_SET);
        // A form cut short by the end of the file shrinks to the bytes that were there; the next
        // round then finds no header and ends the list.
        form.resize(std::fread(form.data(), 1, size, f));
        at += (long long)size;
        FormPlace place = placeOf(form);
        std::string kind(reinterpret_cast<const char*>(head + 8), 4), dims = kind;
        PictureSettings own;
        if (place.found) {
            for (size_t c = place.start + 12; c + 8 <= place.end;) {
                uint32_t id = be32(&form[c]), n8 = be32(&form[c + 4]);
                // Width and height are the first four bytes of BMHD's data, so both the stated
                // size and the bytes held must cover them. Without a usable BMHD the form's type
                // stands in for the dimensions.
                if (id == fourCC("BMHD") && n8 >= 4 && c + 12 <= form.size())
                    dims = std::to_string(be16(&form[c + 8])) + " x " + std::to_string(be16(&form[c + 10]));
                c += 8 + (size_t(n8) + 1) / 2 * 2;
            }
            if (place.animation) dims += " (ANIM)";
            if (place.settingsSize) readPictureSettings(&form[place.settingsAt], place.settingsSize, own);
            // Only the first form's show settings count, as when a show is written.
            if (n == 1 && place.showSize) hasWide = readShowSettings(&form[place.showAt], place.showSize, wide);
        }
        std::string line = std::to_string(n) + "  " + dims + "  hold " +
                           seconds(own.flags & holdGiven ? own.holdMs : 5000) + "  fade " +
                           seconds(own.flags & fadeGiven ? own.fadeMs : 1020);
        if (own.caption[0]) line += "  " + quoted(own.caption);
        lines.push_back(line);
    }
    std::fclose(f);
    if (lines.empty()) {
        tell(Line::problem, "Cannot read " + path + ": no pictures in it");
        return 1;
    }
    std::string about = path + ": " + std::to_string(lines.size()) + (lines.size() == 1 ? " picture" : " pictures");
    about += hasWide && (wide.flags & shuffleShow) ? ", shuffled" : ", in order";
    about += hasWide && (wide.flags & showOnce) ? ", played once" : ", round and round";
    if (hasWide && wide.title[0]) about += "; title " + quoted(wide.title);
    tell(Line::wrote, about);
    for (const std::string& line : lines) tell(Line::wrote, line);
    return 0;
}
