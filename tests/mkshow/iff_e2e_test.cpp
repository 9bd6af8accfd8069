// SPDX-License-Identifier: GPL-3.0-or-later
// IFF pictures as input: what the viewer shows as it is goes through byte
// for byte; every other kind is decoded in its true colours, as netpbm's
// ilbmtoppm decodes it, and converted.
#include <functional>

#include "e2e.h"

namespace {

// Display mode bits as the CAMG chunk holds them: extra half-brite is bit 7, hold-and-modify bit
// 11.
constexpr uint32_t ehb = 0x80, ham = 0x800;

// Joins words in big-endian order, the byte order of IFF data.
Bytes be16s(const std::vector<uint16_t>& words) {
    Bytes b;
    for (uint16_t w : words) putBE16(b, w);
    return b;
}

// Indices with structure in every plane: diagonal bands and blocks.
std::vector<uint32_t> pattern(int w, int h, uint32_t colours) {
    // Values run row by row and stay below `colours`, so they fit the planes as long as `colours`
    // is at most 2 to the number of planes. With 16 colours, x = 35 and y = 20 give 11 + 10 + 2 *
    // 2 = 25, stored as 9.
    std::vector<uint32_t> v(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = uint32_t((x / 3 + y / 2 + (x / 16) * (y / 8)) % colours);
    return v;
}

// The components wrap at 256: entry 1 is (37, 244, 90), entry 30 has green 255 - 330, which wraps
// to 181. As 37 is odd, red alone differs between all of up to 256 entries, so a wrong index shows
// as a wrong colour.
Bytes rampCmap(int entries) {
    Bytes cmap;
    for (int i = 0; i < entries; ++i)
        cmap.insert(cmap.end(), {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 90)});
    return cmap;
}

// A header for square pixels and a page the size of the picture. The caller still has to set the
// colour map and the body, and the body must be packed in the way `compression` says.
IlbmParts parts(int w, int h, int planes, uint8_t compression = 0) {
    IlbmParts p;
    p.bmhd.w = uint16_t(w), p.bmhd.h = uint16_t(h), p.bmhd.nPlanes = uint8_t(planes);
    p.bmhd.compression = compression, p.bmhd.xAspect = 1, p.bmhd.yAspect = 1;
    p.bmhd.pageWidth = int16_t(w), p.bmhd.pageHeight = int16_t(h);
    return p;
}

// The vertical run-length BODY: for each plane a VDAT of column-major
// words, runs of equal words as repeats, the rest as literals.
Bytes verticalBody(const std::vector<uint32_t>& values, int w, int h, int planes) {
    // Starts from the ordinary layout, where each row holds its planes one after another, and
    // regroups that by plane and column.
    Bytes rows = planarBody(values, w, h, planes);
    // Each plane's row is padded to whole 16-bit words: 352 pixels take 44 bytes, 97 would take
    // 14.
    size_t rowBytes = size_t(w + 15) / 16 * 2;
    Bytes body;
    for (int p = 0; p < planes; ++p) {
        std::vector<uint16_t> words;
        for (size_t col = 0; col < rowBytes / 2; ++col)
            for (int y = 0; y < h; ++y) {
                // With 4 planes of 44 bytes, row 2, plane 1, column 3 lies at (2 * 4 + 1) * 44 + 6
                // = 402.
                const uint8_t* b = &rows[(size_t(y) * planes + p) * rowBytes + col * 2];
                words.push_back(uint16_t(b[0] << 8 | b[1]));
            }
        // Commands and data words are gathered apart because a VDAT stores all its commands first
        // and the data after them.
        Bytes commands, data;
        for (size_t i = 0; i < words.size();) {
            size_t run = 1;
            while (i + run < words.size() && run < 127 && words[i + run] == words[i]) ++run;
            // A repeat is written as its count, 2 to 127, with a single data word. Counts of 0 and
            // 1 are not written, since those commands take their count from the data instead.
            if (run >= 2) {
                commands.push_back(uint8_t(run));
                putBE16(data, words[i]);
                i += run;
                continue;
            }
            // A literal stretch ends just before the next pair of equal words, so that the pair
            // can start a repeat. For A B C C it stops at two words, A and B.
            size_t literal = 1;
            while (i + literal < words.size() && literal < 127 &&
                   !(i + literal + 1 < words.size() && words[i + literal] == words[i + literal + 1]))
                ++literal;
            // The negative of the count as a signed byte: two literal words give 254, that is -2.
            // The limit of 127 keeps the value at 129 or above, clear of the positive repeat
            // counts.
            commands.push_back(uint8_t(256 - literal));
            for (size_t k = 0; k < literal; ++k) putBE16(data, words[i + k]);
            i += literal;
        }
        Bytes vdat;
        // The leading length covers the command bytes and its own two bytes, so three commands
        // give 5; a reader finds the start of the data from it.
        putBE16(vdat, uint16_t(commands.size() + 2));
        vdat.insert(vdat.end(), commands.begin(), commands.end());
        vdat.insert(vdat.end(), data.begin(), data.end());
        appendChunk(body, fourCC("VDAT"), vdat);
    }
    return body;
}

// PCHG's Huffman coding of `data`: sizes, the tree as 16-bit words (a node's
// word is its 1-child, a leaf byte or a negative distance in bytes; its
// 0-child lies just before it, a leaf as 0x100 | byte), then the codes.
Bytes pchgHuffman(const Bytes& data) {
    // A leaf has `byte` set and no children; an inner node has both children and `byte` at -1.
    // Children are indices rather than pointers because the vector grows while the tree is built.
    struct Node {
        int zero = -1, one = -1, byte = -1;
    };
    std::vector<Node> nodes;
    std::vector<std::pair<size_t, int>> queue;  // (count, node), smallest taken first
    size_t counts[256] = {};
    for (uint8_t b : data) ++counts[b];
    // Only bytes that occur become leaves. `data` must hold at least two different values, so that
    // the root is an inner node with two children to emit.
    for (int b = 0; b < 256; ++b)
        if (counts[b]) queue.push_back({counts[b], int(nodes.size())}), nodes.push_back({-1, -1, b});
    // Sorting in descending order leaves the two rarest nodes at the back. The first one taken
    // becomes the 0-child, and equal counts are settled by node index, so the same data gives the
    // same tree.
    while (queue.size() > 1) {
        std::sort(queue.begin(), queue.end(), std::greater<>());
        auto a = queue.back();
        queue.pop_back();
        auto b = queue.back();
        queue.pop_back();
        queue.push_back({a.first + b.first, int(nodes.size())});
        nodes.push_back({a.second, b.second, -1});
    }
    std::vector<int16_t> words;
    // Writes a subtree and returns the index of its top node's word. Children come before their
    // parent, so the root is the last word of the tree and decoding starts from the end.
    std::function<size_t(int)> emit = [&](int n) {
        const Node& node = nodes[size_t(n)];
        // The 1-child's subtree has to be written first. Written after the 0-child it would come
        // between that child and this node, and the 0-child must be the word just before.
        size_t oneAt = nodes[size_t(node.one)].byte < 0 ? emit(node.one) : 0;
        if (nodes[size_t(node.zero)].byte >= 0)
            words.push_back(int16_t(0x100 | nodes[size_t(node.zero)].byte));
        else
            emit(node.zero);
        size_t k = words.size();
        int oneByte = nodes[size_t(node.one)].byte;
        // Words are two bytes, so a 1-child at word 4 seen from word 9 gives (4 - 9) * 2 = -10. A
        // leaf is 0 to 255 here, and the sign tells the two apart.
        words.push_back(int16_t(oneByte >= 0 ? oneByte : (long(oneAt) - long(k)) * 2));
        return k;
    };
    emit(queue.front().second);
    std::vector<std::string> codes(256);
    // Reads each byte's code off the path from the root, "0" for the 0-child and "1" for the
    // 1-child. It walks the same tree that `emit` wrote, so codes and stored words agree.
    std::function<void(int, std::string)> walk = [&](int n, std::string code) {
        if (nodes[size_t(n)].byte >= 0) return void(codes[size_t(nodes[size_t(n)].byte)] = code);
        walk(nodes[size_t(n)].zero, code + "0");
        walk(nodes[size_t(n)].one, code + "1");
    };
    walk(queue.front().second, "");
    Bytes out;
    // Two sizes in bytes go first: that of the tree, and that of the data once decoded, which
    // tells a decoder where to stop despite the padding bits.
    putBE32(out, uint32_t(words.size() * 2));
    putBE32(out, uint32_t(data.size()));
    for (int16_t w : words) putBE16(out, uint16_t(w));
    std::string bits;
    for (uint8_t b : data) bits += codes[b];
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t byte = 0;
        // Bits fill each byte from the top, and the last byte is padded with zeros: a remainder of
        // "101" becomes 0xA0.
        for (size_t k = 0; k < 8; ++k) byte = uint8_t(byte << 1 | (i + k < bits.size() && bits[i + k] == '1'));
        out.push_back(byte);
    }
    return out;
}

TEST_F(MkshowE2e, APictureTheViewerShowsAsItIsGoesThroughByteForByte) {
    std::vector<uint8_t> pixels(64000), palette(768);
    // The sums reach 319 + 199 = 518 and wrap at 256, so every index occurs.
    for (int i = 0; i < 64000; ++i) pixels[i] = uint8_t(i % 320 + i / 320);
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 7);
    IffPicture pic;
    pic.pixels = pixels.data(), pic.palette = palette.data();
    // Colour cycling ranges ride along: a CRNG before and after the BODY.
    const Chunk crng{fourCC("CRNG"), crngData(0x0AAA, 1, 16, 31)};
    Bytes ilbm = formWith(pic, fourCC("ILBM"), {crng}, {crng});
    ASSERT_TRUE(writeBytes(path("cycling.iff"), ilbm));
    Bytes pbm = makePbmForm(pic);
    ASSERT_TRUE(writeBytes(path("plain.pbm"), pbm));
    std::vector<std::string> args{"--viewer", VGASHOW, "-o", path("show"), path("cycling.iff"), path("plain.pbm")};
    // The expected bytes are appended in the order of the arguments, as the show is the viewer
    // followed by the FORMs in that order.
    std::vector<uint8_t> expectedData = ilbm;
    expectedData.insert(expectedData.end(), pbm.begin(), pbm.end());
    // This sample is optional: where it is absent the test says so and still checks the two
    // pictures made here.
    std::string real = std::string(PICTURES) + "/secondreality/ALKU__PIC001.LBM";
    if (fs::exists(real)) {
        args.push_back(real);
        std::vector<uint8_t> alku = readBytes(real);
        expectedData.insert(expectedData.end(), alku.begin(), alku.end());
    } else {
        std::cout << "(the sample pictures are absent: " << real << " not passed through)\n";
    }
    Result r = mkshow(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> show = readBytes(path("show"));
    size_t core = fs::file_size(VGASHOW);
    // Must hold before the comparison below, which reads as many bytes from `show` as are expected
    // and would otherwise run past its end.
    ASSERT_EQ(show.size(), core + expectedData.size());
    EXPECT_TRUE(std::equal(expectedData.begin(), expectedData.end(), show.begin() + long(core)));
    // Beside it too.
    r = mkshow({path("cycling.iff")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readBytes(path("cycling.lbm")) == ilbm);
}

// The name up to its first dot becomes the output's stem, so it has to be unique among the kinds.
struct Kind {
    const char* name;
    Bytes form;
};

TEST_F(MkshowE2e, EveryOtherKindOfIffPictureIsDecodedAsNetpbmDecodesIt) {
    const int w = 96, h = 72;
    std::vector<Kind> kinds;
    {  // Extra half-brite: colours 32 to 63 are 0 to 31 at half brightness.
        IlbmParts p = parts(w, h, 6);
        // The pattern uses all 64 values while the CMAP has 32 entries, so the upper half can only
        // come from halving.
        p.cmap = rampCmap(32), p.camg = ehb, p.body = planarBody(pattern(w, h, 64), w, h, 6);
        kinds.push_back({"ehb.iff", ilbmFromParts(p)});
    }
    {  // HAM6 with a palette of its own for every row.
        IlbmParts p = parts(w, h, 6);
        p.cmap = rampCmap(16), p.camg = ham, p.body = planarBody(pattern(w, h, 64), w, h, 6);
        // SHAM starts with a version word, 0, followed by 16 colours for each row at four bits a
        // component. Row 5, colour 3 is 0x2F5: red (15 + 3) % 16 = 2, green 15, blue 5.
        std::vector<uint16_t> sham{0};
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < 16; ++i) sham.push_back(uint16_t((y * 3 + i) % 16 << 8 | (i * 5) % 16 << 4 | y % 16));
        p.extra.push_back({fourCC("SHAM"), be16s(sham)});
        kinds.push_back({"sham.iff", ilbmFromParts(p)});
    }
    for (uint16_t compression : {0, 1}) {  // Palette changes every third row, registers 0 to 31 (12-bit).
        IlbmParts p = parts(w, h, 5);
        p.cmap = rampCmap(32), p.body = planarBody(pattern(w, h, 32), w, h, 5);
        Bytes pchg;
        // The header, which stays uncompressed in both variants: compression, the flag for 12-bit
        // changes, first line, number of lines, changed lines, lowest and highest register, most
        // changes in a line, then the total. For 72 rows that is 24 changed lines and 48 changes.
        putBE16(pchg, compression), putBE16(pchg, 1), putBE16(pchg, 0), putBE16(pchg, uint16_t(h));
        putBE16(pchg, uint16_t((h + 2) / 3)), putBE16(pchg, 0), putBE16(pchg, 31), putBE16(pchg, 2);
        putBE32(pchg, uint32_t((h + 2) / 3 * 2));
        Bytes data(size_t((h + 31) / 32) * 4, 0);
        for (int y = 0; y < h; y += 3) data[size_t(y / 8)] |= uint8_t(0x80 >> (y % 8));
        for (int y = 0; y < h; y += 3) {
            data.insert(data.end(), {1, 1});
            putBE16(data, uint16_t((y % 16) << 12 | (y * 7 % 4096)));
            putBE16(data, uint16_t(((y + 5) % 16) << 12 | (4095 - y * 13 % 4096)));
        }
        // The line mask and the changes are compressed together as one stream.
        Bytes stored = compression ? pchgHuffman(data) : data;
        pchg.insert(pchg.end(), stored.begin(), stored.end());
        p.extra.push_back({fourCC("PCHG"), pchg});
        kinds.push_back({compression ? "pchghuffman.iff" : "pchg.iff", ilbmFromParts(p)});
    }
    {  // Larger than the screen, ByteRun1, and a PBM larger than the screen.
        std::vector<uint32_t> v = pattern(400, 300, 256);
        std::vector<uint8_t> indices(v.begin(), v.end());
        Bytes palette = rampCmap(256);
        IffPicture pic;
        pic.w = 400, pic.h = 300, pic.pixels = indices.data(), pic.palette = palette.data();
        // Square pixels, because the reference passes through a PPM, which carries no pixel shape;
        // any other ratio would place the two pictures differently.
        pic.xAspect = 1, pic.yAspect = 1;
        kinds.push_back({"large.iff", makeIlbmForm(pic)});
        kinds.push_back({"largepbm.pbm", makePbmForm(pic)});
    }
    std::vector<std::string> args;
    for (const Kind& k : kinds) {
        ASSERT_TRUE(writeBytes(path(k.name), k.form));
        std::string ref = std::string("ref-") + k.name + ".png";
        // A pipeline's status is that of its last command, so a failure of ilbmtoppm shows only
        // when pnmtopng gets no picture to read.
        ASSERT_EQ(shell("cd " + quote(dir) + " && ilbmtoppm " + k.name + " 2>/dev/null | pnmtopng >" + ref), 0);
        args.push_back(path(k.name));
        args.push_back(path(ref));
    }
    Result r = mkshow(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const Kind& k : kinds) {
        std::string stem = std::string(k.name).substr(0, std::string(k.name).find('.'));
        std::vector<Picture> got = readForms(path(stem + ".lbm"));
        std::vector<Picture> want = readForms(path(std::string("ref-") + k.name + ".lbm"));
        ASSERT_EQ(got.size(), 1u) << k.name;
        ASSERT_EQ(want.size(), 1u) << k.name;
        EXPECT_TRUE(got[0] == want[0]) << k.name << ": " << psnr(got[0], want[0]) << " dB";
    }
}

TEST_F(MkshowE2e, SixPlanesWithoutHamAreHalfBriteAsOnTheMachineTheyWereMadeFor) {
    // netpbm refuses such a picture (its colours 32 to 63 lie past the CMAP);
    // without a CAMG it is still what the machine showed: extra half-brite.
    const int w = 96, h = 72;
    IlbmParts p = parts(w, h, 6);
    p.cmap = rampCmap(32), p.body = planarBody(pattern(w, h, 64), w, h, 6);
    ASSERT_TRUE(writeBytes(path("bare.iff"), ilbmFromParts(p)));
    // Only the CAMG differs between the two files, so equal outputs mean that six planes alone
    // were enough to choose half-brite.
    p.camg = ehb;
    ASSERT_TRUE(writeBytes(path("flagged.iff"), ilbmFromParts(p)));
    Result r = mkshow({path("bare.iff"), path("flagged.iff")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Picture> bare = readForms(path("bare.lbm")), flagged = readForms(path("flagged.lbm"));
    ASSERT_EQ(bare.size(), 1u);
    ASSERT_EQ(flagged.size(), 1u);
    EXPECT_TRUE(bare[0] == flagged[0]);
}

TEST_F(MkshowE2e, TheVerticalRunLengthBodyOfAtariPaintProgramsDecodesAsItsRows) {
    const int w = 352, h = 40;  // wider than the screen, so neither goes through as it is
    std::vector<uint32_t> v = pattern(w, h, 16);
    for (int x = 100; x < 200; ++x) v[size_t(20) * w + x] = 7;  // runs for the repeat command
    // Both files hold the same pixels and palette and differ only in the compression field and the
    // layout of the body, so the plain rows serve as the reference.
    IlbmParts rows = parts(w, h, 4), vertical = parts(w, h, 4, 2);
    rows.cmap = vertical.cmap = rampCmap(16);
    rows.body = planarBody(v, w, h, 4);
    vertical.body = verticalBody(v, w, h, 4);
    ASSERT_TRUE(writeBytes(path("rows.iff"), ilbmFromParts(rows)));
    ASSERT_TRUE(writeBytes(path("vertical.iff"), ilbmFromParts(vertical)));
    Result r = mkshow({path("rows.iff"), path("vertical.iff")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Picture> a = readForms(path("rows.lbm")), b = readForms(path("vertical.lbm"));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(a[0] == b[0]) << psnr(a[0], b[0]) << " dB";
}

TEST_F(MkshowE2e, PixelsTakeTheShapeTheHeaderSaysAndA320By200PictureFillsTheScreen) {
    struct Case {
        int w, h, xAspect, yAspect;
    };
    // The header's ratio counts except at 320 x 200, which fills the screen at 1:1 and at 0:0
    // alike. At 1:1, 640 x 400 covers 167 rows; at 10:22 it is narrower than the screen and gets
    // bars at the sides.
    for (Case c : {Case{320, 200, 1, 1}, Case{320, 200, 0, 0}, Case{640, 400, 1, 1}, Case{640, 400, 10, 22},
                   Case{160, 200, 2, 1}}) {
        // HAM, so that the viewer could not show it as it is.
        IlbmParts p = parts(c.w, c.h, 6);
        p.bmhd.xAspect = uint8_t(c.xAspect), p.bmhd.yAspect = uint8_t(c.yAspect);
        p.cmap = rampCmap(16), p.camg = ham;
        // In HAM6 the top two bits of 0x2F, binary 10, replace red by the low four, here 15, and
        // keep green and blue. Colour 0 has no red, so red alone tells picture from bar.
        std::vector<uint32_t> bright(size_t(c.w) * c.h, 0x2F);  // red at full, on colour 0
        p.body = planarBody(bright, c.w, c.h, 6);
        ASSERT_TRUE(writeBytes(path("p.iff"), ilbmFromParts(p)));
        Result r = mkshow({path("p.iff")});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<Picture> got = readForms(path("p.lbm"));
        ASSERT_EQ(got.size(), 1u);
        // The ratio is pixel width to height. At 5:6, 320 x 200 comes to 266.7 by 200, exactly
        // 4:3. A zero on either side of the header's ratio counts as square.
        double shape = c.w == 320 && c.h == 200 ? 5.0 / 6 : c.xAspect && c.yAspect ? double(c.xAspect) / c.yAspect : 1;
        Placement want = fitToScreen(c.w, c.h, false, shape);
        // The picture covers exactly the placement; the rest is black bars.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                bool inside =
                    x >= want.dstX && x < want.dstX + want.dstW && y >= want.dstY && y < want.dstY + want.dstH;
                uint8_t red = got[0].palette[got[0].pixels[y * 320 + x] * 3];
                // Testing against the middle of the range tolerates small changes to the red from
                // colour reduction, yet fails if an edge lies one pixel off.
                ASSERT_EQ(red > 128, inside)
                    << c.w << " x " << c.h << " at " << c.xAspect << ":" << c.yAspect << ", pixel " << x << ", " << y;
            }
    }
}

}  // namespace
