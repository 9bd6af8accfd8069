// SPDX-License-Identifier: GPL-3.0-or-later
#include "iffline.h"

#include <algorithm>
#include <cstring>

#include "iff.h"

namespace {

void set12(uint8_t* entry, uint16_t rgb) {
    entry[0] = uint8_t(((rgb >> 8) & 15) * 17);
    entry[1] = uint8_t(((rgb >> 4) & 15) * 17);
    entry[2] = uint8_t((rgb & 15) * 17);
}

constexpr uint16_t pchg12Bit = 1, pchg32Bit = 2;

// The changes of one PCHG line, applied to the colours.
void applyChanges(LinePalette& p) {
    const std::vector<uint8_t>& d = p.changes;
    size_t& at = p.changesAt;
    if (p.flags & pchg12Bit) {
        if (at + 2 > d.size()) return;
        int low = d[at], high = d[at + 1];
        at += 2;
        for (int i = 0; i < low + high && at + 2 <= d.size(); ++i, at += 2) {
            uint16_t v = be16(&d[at]);
            int reg = (v >> 12) + (i < low ? 0 : 16);
            set12(&p.colours[reg * 3], v & 0xFFF);
        }
    } else if (p.flags & pchg32Bit) {
        if (at + 2 > d.size()) return;
        int count = be16(&d[at]);
        at += 2;
        // Register, then alpha, red, blue, green.
        for (int i = 0; i < count && at + 6 <= d.size(); ++i, at += 6) {
            int reg = be16(&d[at]);
            if (reg > 255) continue;
            p.colours[reg * 3] = d[at + 3];
            p.colours[reg * 3 + 1] = d[at + 5];
            p.colours[reg * 3 + 2] = d[at + 4];
        }
    }
}

void advanceChanges(LinePalette& p, int line) {
    for (; p.nextLine <= line && p.nextLine < p.startLine + p.lineCount; ++p.nextLine) {
        int i = p.nextLine - p.startLine;
        if (size_t(i / 8) < p.lineMask.size() && (p.lineMask[size_t(i / 8)] & (0x80 >> (i % 8)))) applyChanges(p);
    }
}

// PCHG's Huffman coding: after the sizes of the tree and of the data it
// unpacks to, a tree of 16-bit words and the bits, first bit highest. The
// search starts at the tree's last word; a 1 follows that word (a leaf's
// byte, or a negative distance in bytes to a subtree), a 0 steps to the word
// before (a leaf when it is positive with bit 8 set).
bool unpackHuffman(std::vector<uint8_t>& data, std::string& why) {
    why = "damaged IFF picture (its PCHG chunk's compressed line palettes cannot be unpacked)";
    if (data.size() < 8) return false;
    uint32_t treeBytes = be32(&data[0]), size = be32(&data[4]);
    if (treeBytes < 2 || treeBytes % 2 || treeBytes > data.size() - 8 || size > (16u << 20)) return false;
    std::vector<int16_t> tree(treeBytes / 2);
    for (size_t i = 0; i < tree.size(); ++i) tree[i] = int16_t(be16(&data[8 + 2 * i]));
    size_t root = tree.size() - 1, at = root, bit = (8 + size_t(treeBytes)) * 8, end = data.size() * 8;
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        if (bit >= end) return false;
        bool one = data[bit / 8] & (0x80 >> (bit % 8));
        ++bit;
        if (one) {
            if (tree[at] >= 0) {
                out.push_back(uint8_t(tree[at]));
                at = root;
                continue;
            }
            long next = long(at) + tree[at] / 2;
            if (next < 0) return false;
            at = size_t(next);
        } else {
            if (at == 0) return false;
            --at;
            if (tree[at] > 0 && (tree[at] & 0x100)) {
                out.push_back(uint8_t(tree[at]));
                at = root;
            }
        }
    }
    data.swap(out);
    why.clear();
    return true;
}

}  // namespace

bool startLinePalette(LinePalette& p, const std::vector<uint8_t>& cmap, uint32_t camg, int planes,
                      const std::vector<uint8_t>& sham, const std::vector<uint8_t>& ctbl,
                      const std::vector<uint8_t>& pchg, int height, std::string& why) {
    size_t entries = std::min<size_t>(cmap.size() / 3, 256);
    if (entries == 0 && planes <= 8) {
        // No colours given: grey steps, as many as the planes can tell.
        int n = 1 << planes;
        for (int i = 0; i < n; ++i) std::memset(&p.colours[i * 3], n > 1 ? i * 255 / (n - 1) : 0, 3);
    }
    if (entries) std::memcpy(p.colours, cmap.data(), entries * 3);  // a deep picture has no CMAP at all
    bool ham = camg & 0x800;
    // Six planes without HAM are extra half-brite on the machine they were
    // made for: colours 32 to 63 are 0 to 31 at half brightness.
    if (planes == 6 && !ham && entries <= 32)
        for (int i = 0; i < 32 * 3; ++i) p.colours[32 * 3 + i] = uint8_t(p.colours[i] >> 1);
    if (!sham.empty() || !ctbl.empty()) {
        // SHAM starts with a version word; CTBL has none.
        const std::vector<uint8_t>& t = sham.empty() ? ctbl : sham;
        size_t skip = sham.empty() ? 0 : 2;
        size_t words = t.size() > skip ? (t.size() - skip) / 2 : 0;
        p.perRow = !sham.empty() || words < size_t(height) * 32 ? 16 : 32;
        p.tableRows = int(words / size_t(p.perRow));
        p.table.assign(t.begin() + long(std::min(skip, t.size())), t.end());
        // A table of half the rows serves an interlaced picture, a row pair each.
        p.laced = p.tableRows > 0 && p.tableRows * 2 <= height && p.tableRows < height;
    }
    if (pchg.size() >= 20) {
        uint16_t compression = be16(&pchg[0]);
        p.flags = be16(&pchg[2]);
        p.startLine = int16_t(be16(&pchg[4]));
        p.lineCount = be16(&pchg[6]);
        std::vector<uint8_t> data(pchg.begin() + 20, pchg.end());
        if (compression == 1 && !unpackHuffman(data, why)) return false;
        if (compression > 1) {
            why = "an IFF picture whose PCHG line palettes are compressed in a way mkshow does not read";
            return false;
        }
        size_t maskBytes = size_t((p.lineCount + 31) / 32) * 4;
        if (maskBytes > data.size()) {
            why = "damaged IFF picture (its PCHG chunk is cut short)";
            return false;
        }
        p.lineMask.assign(data.begin(), data.begin() + long(maskBytes));
        p.changes.assign(data.begin() + long(maskBytes), data.end());
        p.nextLine = p.startLine;
        advanceChanges(p, -1);  // lines above the picture set its first colours
    }
    return true;
}

const uint8_t* linePaletteFor(LinePalette& p, int y) {
    if (!p.table.empty()) {
        int row = std::min(p.laced ? y / 2 : y, p.tableRows - 1);
        if (row >= 0)
            for (int i = 0; i < p.perRow; ++i) set12(&p.colours[i * 3], be16(&p.table[size_t(row * p.perRow + i) * 2]));
    }
    if (!p.lineMask.empty()) advanceChanges(p, y);
    return p.colours;
}
