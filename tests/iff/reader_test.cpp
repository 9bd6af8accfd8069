// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"

namespace {

// Builds small IFF files in memory and checks what readPicture makes of them: its status, the
// pixels in the 320 x 200 window, the palette bytes and where the source stands afterwards. Whole
// FORMs come from smallPbm, formWith or the make functions; odd ones are put together with
// beginForm, then appendChunk, then finishForm, and some are damaged by hand after that. The
// source keeps its place between calls, so calling readPicture again on one Stream walks on to the
// next FORM until a call gives notPicture. The caller owns the picture and palette buffers, and a
// palette passed again still holds the colours of earlier FORMs.
BitMapHeader header(uint16_t w, uint16_t h, uint8_t compression, uint8_t nPlanes = 8) {
    BitMapHeader b{};
    b.w = w;
    b.h = h;
    b.nPlanes = nPlanes;
    b.compression = compression;
    b.xAspect = 5;
    b.yAspect = 6;
    return b;
}

// pic only borrows the pixel and palette bytes, so both vectors must outlive the makePbmForm call;
// the form it returns is a Bytes of its own. The CMAP's length is whatever palette holds, which
// lets a test choose short, odd or oversized colour maps.
Bytes smallPbm(uint16_t w, uint16_t h, uint8_t compression, const Bytes& pixels, const Bytes& palette) {
    IffPicture pic;
    pic.w = w;
    pic.h = h;
    pic.pixels = pixels.data();
    pic.palette = palette.data();
    pic.paletteBytes = palette.size();
    pic.compression = compression;
    return makePbmForm(pic);
}

// The four bytes are the ASCII letters BMHD. With only two bytes left the result is all ones, not
// a partial value such as 0x1234, so a short read cannot pass for a real id.
TEST(ReadBE32, BigEndianAndAllOnesWhenShort) {
    Stream a(Bytes{0x42, 0x4D, 0x48, 0x44});
    EXPECT_EQ(readBE32(a.src), fourCC("BMHD"));
    Stream b(Bytes{0x12, 0x34});
    EXPECT_EQ(readBE32(b.src), 0xFFFFFFFFu);
    EXPECT_EQ(swapBytes16(0x1234), 0x3412);
}

// Lays three FORMs end to end, a and c alike and b built by hand, and reads them through one
// Stream with one palette, so an error in where one call stops shows up in the next.
TEST(ReadPicture, FormsBackToBackEachEndingWhereTheNextBegins) {
    // Odd-sized FORMs (pad byte) and a decoder that stops short of the BODY's
    // end (a trailing unused byte) must still leave the stream at formEnd.
    Bytes pixA = testPixels(7, 3), pixB = testPixels(5, 2);
    // 9 bytes are three colours and an odd CMAP size, which needs a pad byte; the 6 bytes of palB
    // replace only the first two colours.
    Bytes palA = testPalette(9), palB = testPalette(6, 100);
    Bytes a = smallPbm(7, 3, 1, pixA, palA);
    Bytes b = beginForm(fourCC("PBM "));
    appendChunk(b, fourCC("BMHD"), bitMapHeaderBytes(header(5, 2, 0)));
    appendChunk(b, fourCC("CMAP"), palB);
    Bytes body(pixB);
    body.push_back(0x77);  // one unused byte at the end of the BODY
    appendChunk(b, fourCC("BODY"), body);
    finishForm(b);
    Bytes c = smallPbm(7, 3, 1, pixA, palA);
    c.resize(c.size() - 1);  // the last FORM is one byte short and its size odd: formEnd lies past the data
    // Byte 7 is the low byte of the big-endian FORM size. With an even size N the file held 8 + N
    // bytes; now the size is N - 1 and the data ends at 8 + N - 1. The pad byte of the odd size
    // brings formEnd back to 8 + N, one past the data.
    c[7] -= 1;
    Bytes file = a;
    file.insert(file.end(), b.begin(), b.end());
    long cStart = long(file.size());
    file.insert(file.end(), c.begin(), c.end());

    Stream s(file);
    uint8_t palette[768] = {};
    std::vector<uint8_t> pic(pictureSize, 0);
    EXPECT_EQ(readPicture(s.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), ReadStatus::formRead);
    EXPECT_EQ(s.tell(), long(a.size()));
    EXPECT_EQ(pic, windowOf(pixA, 7, 3));
    // Cleared because windowOf expects zeros outside the 5 x 2 picture, where the 7 x 3 one before
    // it has left pixels.
    std::fill(pic.begin(), pic.end(), 0);
    EXPECT_EQ(readPicture(s.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), ReadStatus::formRead);
    EXPECT_EQ(s.tell(), cStart);
    EXPECT_EQ(pic, windowOf(pixB, 5, 2));
    EXPECT_EQ(Bytes(palette, palette + 6), palB);
    EXPECT_EQ(Bytes(palette + 6, palette + 9), Bytes(palA.begin() + 6, palA.end())) << "palette carried over";
    // Only the status and position are checked here, as this FORM has lost its last byte.
    EXPECT_EQ(readPicture(s.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), ReadStatus::formRead);
    EXPECT_EQ(s.tell(), long(file.size()) + 1) << "formEnd counts the odd size's pad byte";
    EXPECT_EQ(readPicture(s.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity),
              ReadStatus::notPicture);
}

TEST(ReadPicture, FormTypeDecides) {
    struct Case {
        const char* type;
        ReadStatus status;
    };
    const ReadStatus read = ReadStatus::formRead, no = ReadStatus::notPicture;
    for (Case c : {Case{"PBM ", read}, {"ILBM", read}, {"PBMX", no}, {"PBM", no}, {"8SVX", no}}) {
        SCOPED_TRACE(c.type);
        uint32_t type = 0;
        // Built letter by letter so that the three-letter case gets a zero as its fourth byte:
        // "PBM" becomes 0x50424D00, while "PBM " ends in 0x20. The index never passes the
        // terminator, since each string has at least three letters.
        for (int i = 0; i < 4; ++i) type = type << 8 | uint8_t(c.type[i] ? c.type[i] : '\0');
        Bytes pix = testPixels(4, 4), pal = testPalette(12, 1);
        Bytes form = beginForm(type);
        appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(header(4, 4, 0, 1)));
        appendChunk(form, fourCC("CMAP"), pal);
        // An ILBM row of 4 pixels in one plane takes 2 bytes, as plane rows are padded to 16 bits,
        // so 4 rows need 8. PBM stores a byte a pixel: 4 * 4 = 16.
        appendChunk(form, fourCC("BODY"), Bytes(type == fourCC("ILBM") ? 8 : 16, 0x11));
        finishForm(form);
        uint8_t palette[768] = {};
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, c.status);
        if (c.status == ReadStatus::notPicture) {
            // A refused type leaves the source just after the id, size and type, 4 bytes each;
            // nothing is skipped.
            EXPECT_EQ(d.end, 12);
            EXPECT_EQ(d.picture, std::vector<uint8_t>(pictureSize, 0));
            // The CMAP in the file starts with 1, the salt given to testPalette, so a 0 here shows
            // that it was not read.
            EXPECT_EQ(palette[0], 0);
        } else {
            EXPECT_EQ(d.end, long(form.size()));
            EXPECT_EQ(Bytes(palette, palette + 12), pal);
        }
    }
    uint8_t palette[768] = {};
    EXPECT_EQ(decodeForm({}, palette).status, ReadStatus::notPicture) << "at the end of the data";
    EXPECT_EQ(decodeForm({'F', 'O', 'R', 'M', 0, 0}, palette).status, ReadStatus::notPicture) << "header cut short";
}

TEST(ReadPicture, FirstFourBytesAreNotCompared) {
    Bytes pix = testPixels(3, 3);
    Bytes form = smallPbm(3, 3, 0, pix, testPalette(3));
    // Only the id is overwritten; the size at byte 4 and the type at byte 8 stay, and they are
    // enough to read the FORM.
    memcpy(form.data(), "JUNK", 4);
    uint8_t palette[768] = {};
    Decoded d = decodeForm(form, palette);
    EXPECT_EQ(d.status, ReadStatus::formRead);
    EXPECT_EQ(d.picture, windowOf(pix, 3, 3));
}

TEST(ReadPicture, ColorMapShorterAndLongerThanThePalette) {
    uint8_t palette[768];
    // testPalette(96, 3) never reaches byte 96, so the 0xAB fill there shows whether the reader
    // wrote past the end of a short CMAP.
    memset(palette, 0xAB, sizeof palette);
    Bytes pix = testPixels(2, 2);
    decodeForm(smallPbm(2, 2, 0, pix, testPalette(96, 3)), palette);
    EXPECT_EQ(Bytes(palette, palette + 96), testPalette(96, 3));
    EXPECT_EQ(palette[96], 0xAB) << "entries beyond a short CMAP keep their values";

    // 771 bytes: 768 stored, 3 dropped, then the pad byte; the BODY after it
    // is still found.
    Bytes big = testPalette(771, 9);
    Decoded d = decodeForm(smallPbm(2, 2, 0, pix, big), palette);
    EXPECT_EQ(Bytes(palette, palette + 768), Bytes(big.begin(), big.begin() + 768));
    EXPECT_EQ(d.picture, windowOf(pix, 2, 2));

    // Longer than a 16-bit counter reaches: read whole, the BODY after it found.
    Bytes huge = testPalette(40001, 4);
    // 40,001 is above 32,767, where a signed 16-bit count would turn negative. It is odd too, so
    // the BODY is found only if the pad byte is also passed over.
    d = decodeForm(smallPbm(2, 2, 0, pix, huge), palette);
    EXPECT_EQ(Bytes(palette, palette + 768), Bytes(huge.begin(), huge.begin() + 768));
    EXPECT_EQ(d.picture, windowOf(pix, 2, 2));
}

TEST(ReadPicture, BitMapHeaderOf22BytesLeavesTwoBytesForTheNextHeader) {
    Bytes form = beginForm(fourCC("PBM "));
    Bytes bmhd = bitMapHeaderBytes(header(2, 1, 0));
    // The chunk now says 22 bytes but the reader takes 20, so B and O stay in the stream and
    // become the first half of the next chunk's id.
    bmhd.insert(bmhd.end(), {'B', 'O'});
    appendChunk(form, fourCC("BMHD"), bmhd);
    // What follows is read as a chunk "BODY" of size 2 from the two leftover
    // bytes on: "DY" then two size bytes.
    form.insert(form.end(), {'D', 'Y', 0, 0, 0, 2, 0x21, 0x22});
    finishForm(form);
    uint8_t palette[768] = {};
    Decoded d = decodeForm(form, palette);
    EXPECT_EQ(d.status, ReadStatus::formRead);
    EXPECT_EQ(d.picture[0], 0x21);
    EXPECT_EQ(d.picture[1], 0x22);
    // The BODY read this way takes the last bytes of the FORM, so the walk still ends exactly at
    // formEnd.
    EXPECT_EQ(d.end, long(form.size()));
}

TEST(ReadPicture, BodiesThatDecodeNothing) {
    uint8_t palette[768] = {};
    Bytes zeros(pictureSize, 0);
    {
        SCOPED_TRACE("compression 2");
        Bytes form = beginForm(fourCC("PBM "));
        // The size, 4 x 1, is ordinary; only the compression value 2 keeps the BODY from being
        // decoded.
        appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(header(4, 1, 2)));
        appendChunk(form, fourCC("BODY"), Bytes{1, 2, 3, 4});
        appendChunk(form, fourCC("CMAP"), Bytes{9, 9, 9});  // found: the BODY was skipped exactly
        finishForm(form);
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, ReadStatus::formRead);
        EXPECT_EQ(Bytes(d.picture.begin(), d.picture.end()), zeros);
        EXPECT_EQ(palette[0], 9);
        EXPECT_EQ(d.end, long(form.size()));
    }
    {
        SCOPED_TRACE("BODY before any BMHD");
        Bytes form = beginForm(fourCC("ILBM"));
        // 8,000 bytes are one full plane of 320 x 200, at 40 bytes a row. The BMHD comes too late:
        // a BODY is decoded with the header read before it or not at all, and the walk does not
        // return to it.
        appendChunk(form, fourCC("BODY"), Bytes(8000, 0x55));
        appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(header(320, 200, 0)));
        finishForm(form);
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, ReadStatus::formRead);
        EXPECT_EQ(Bytes(d.picture.begin(), d.picture.end()), zeros);
    }
    {
        SCOPED_TRACE("no BODY; FORM of only its type");
        Bytes form = beginForm(fourCC("PBM "));
        finishForm(form);
        // A picture follows at once, so a reader that ran on past the empty FORM would draw it;
        // the zeros below show that it did not.
        Bytes next = smallPbm(2, 2, 0, testPixels(2, 2), testPalette(3));
        form.insert(form.end(), next.begin(), next.end());
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, ReadStatus::formRead);
        EXPECT_EQ(Bytes(d.picture.begin(), d.picture.end()), zeros);
        EXPECT_EQ(d.end, 12) << "back at formEnd after passing over the next FORM's header";
    }
}

// Puts sizes with the top bit set first into a chunk and then into the FORM itself. Taken as
// signed 32-bit numbers they are negative, 0xFFFFFFF0 being -16, and would send the walk
// backwards. 0xFFFFFFFF is odd as well, so adding its pad byte in 32 bits would wrap to 0.
TEST(ReadPicture, HugeSizesMoveForwardAndEnd) {
    uint8_t palette[768] = {};
    for (uint32_t size : {0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        Bytes form = beginForm(fourCC("PBM "));
        appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(header(2, 1, 0)));
        // The ANNO header is written by hand because appendChunk would store the true length; none
        // of the announced data follows.
        putBE32(form, fourCC("ANNO"));
        putBE32(form, size);
        appendChunk(form, fourCC("BODY"), Bytes{1, 2});
        finishForm(form);
        Stream s(form);
        std::vector<uint8_t> pic(pictureSize, 0);
        EXPECT_EQ(readPicture(s.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity),
                  ReadStatus::formRead);
        EXPECT_EQ(pic[0], 0) << "the chunk's size carried the walk past the BODY";
        // The FORM's own size is still right, so the source comes back to formEnd although the
        // chunk claimed to reach far beyond it.
        EXPECT_EQ(s.tell(), long(form.size()));
        EXPECT_EQ(readPicture(s.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity),
                  ReadStatus::notPicture);

        // The same size as the FORM's own: formEnd lies ahead, never behind.
        Bytes f2 = form;
        // Writes the size over bytes 4 to 7, high byte first, with shifts of 24, 16, 8 and 0.
        for (int i = 0; i < 4; ++i) f2[4 + i] = uint8_t(size >> (24 - 8 * i));
        Stream s2(f2);
        EXPECT_EQ(readPicture(s2.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity),
                  ReadStatus::formRead);
        // At least, not equal, because an odd size adds a pad byte. The sum needs a 64-bit long,
        // as 8 + 0xFFFFFFFF does not fit in 32 bits.
        EXPECT_GE(s2.tell(), 8 + long(size));
        EXPECT_EQ(readPicture(s2.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity),
                  ReadStatus::notPicture);
    }
}

// Cuts the BODY in half and checks that the missing part reads as all ones. In a PBM that is the
// pixel 255; in an ILBM each plane's bit is set, which gives (1 << nPlanes) - 1, so 31 for 5
// planes and 7 for 3.
TEST(ReadPicture, TruncatedBodyGives255s) {
    uint8_t palette[768] = {};
    struct Case {
        bool ilbm;
        uint8_t compression;
        uint8_t nPlanes;
        uint8_t fill;
    };
    for (Case c : {Case{false, 0, 8, 255},
                   {false, 1, 8, 255},
                   {true, 0, 8, 255},
                   {true, 1, 8, 255},
                   {true, 0, 5, 31},
                   {true, 1, 3, 7}}) {
        SCOPED_TRACE(testing::Message() << c.ilbm << " " << int(c.compression) << " " << int(c.nPlanes));
        Bytes pix = testPixels(320, 200, c.nPlanes);
        IffPicture p;
        p.pixels = pix.data();
        p.compression = c.compression;
        p.nPlanes = c.nPlanes;
        Bytes form = c.ilbm ? makeIlbmForm(p) : makePbmForm(p);
        size_t body = (c.ilbm ? ilbmBody(p) : pbmBody(p)).size();
        // The BODY is the last chunk, so cutting the file's end cuts the BODY: first the pad byte
        // of an odd one, then half its bytes. A raw PBM loses 32,000 of 64,000 bytes, which leaves
        // 100 whole rows. Compressed rows vary in length, hence the wide margin between the 50
        // rows checked at the top and the 50 at the bottom.
        form.resize(form.size() - (body & 1) - body / 2);
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, ReadStatus::formRead);
        // Rows decoded whole before the cut match; the last 50 rows are all fill.
        for (int y = 0; y < 50; ++y)
            ASSERT_EQ(0, memcmp(d.picture.data() + y * 320, pix.data() + y * 320, 320)) << "row " << y;
        for (int i = 150 * 320; i < pictureSize; ++i) ASSERT_EQ(d.picture[size_t(i)], c.fill) << i;
    }
}

// The old walk skipped the BODY's size a second time after the decoder had
// read it, and took bytes in the middle of the next chunk for a header.
TEST(ReadPicture, AChunkAfterTheBodyIsReadAsAChunk) {
    Bytes red(size_t(pictureSize), 1);
    // Colour 0 is black and colour 1 red; every pixel is 1, so the palette alone tells whether the
    // false CMAP was taken.
    Bytes palette = {0, 0, 0, 255, 0, 0};
    IffPicture p;
    p.pixels = red.data();
    p.palette = palette.data();
    p.paletteBytes = palette.size();
    size_t body = pbmBody(p).size();
    // An ANNO whose bytes hold a CMAP turning colour 1 green, just where
    // the BODY's size taken twice would land.
    Bytes anno(body - 8, 'x');
    // A complete CMAP chunk: id, size 6, black, then green. The ANNO's 8-byte header and its body
    // - 8 letters before this add up to body bytes, the distance a second skip would cover.
    Bytes green = {'C', 'M', 'A', 'P', 0, 0, 0, 6, 0, 0, 0, 0, 255, 0};
    anno.insert(anno.end(), green.begin(), green.end());
    anno.insert(anno.end(), 30, 'y');
    // The TEXT chunk has 3 bytes, an odd size, so the end position checked below also counts a pad
    // byte after the BODY.
    Bytes form = formWith(p, fourCC("PBM "), {}, {{fourCC("ANNO"), anno}, {fourCC("TEXT"), Bytes{'o', 'k', '!'}}});
    for (Via via : {Via::memory, Via::file, Via::pipe}) {
        SCOPED_TRACE(viaName(via));
        // A new palette for each kind of source, so the colours of one pass cannot hide a failure
        // in the next.
        uint8_t pal[768] = {};
        Decoded d = decodeForm(form, pal, via);
        EXPECT_EQ(d.status, ReadStatus::formRead);
        EXPECT_EQ(d.end, long(form.size()));
        EXPECT_EQ(Bytes(pal, pal + 6), palette) << "colour 1 stays red";
        EXPECT_EQ(d.picture, red);
    }
}

// A chunk of 1.5 GB after the BODY is passed over in one seek, not walked.
TEST(ReadPicture, AHugeChunkAfterTheBodyInASparseFile) {
    Bytes pix = testPixels(8, 2);
    IffPicture p;
    p.w = 8;
    p.h = 2;
    p.pixels = pix.data();
    Bytes form = formWith(p, fourCC("PBM "), {});
    const uint32_t huge = 1'500'000'000;
    putBE32(form, fourCC("ANNO"));
    putBE32(form, huge);
    // The size counts the ANNO's data, though only its header is in form: everything after the
    // first 8 bytes, plus the 1.5 GB.
    uint32_t formSize = uint32_t(form.size() - 8) + huge;
    for (int i = 0; i < 4; ++i) form[4 + i] = uint8_t(formSize >> (24 - 8 * i));
    Bytes next = formWith(p, fourCC("ILBM"), {});

    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    fwrite(form.data(), 1, form.size(), f);
    // Seeking past the end and then writing leaves a gap that reads as zeros, which a file system
    // with sparse files does not store. The second FORM lands right at the first one's formEnd, as
    // the huge size is even and needs no pad.
    ASSERT_EQ(fseeko(f, off_t(form.size()) + huge, SEEK_SET), 0);
    fwrite(next.data(), 1, next.size(), f);
    rewind(f);
    // Made by hand because Stream would need all the bytes in memory.
    auto s = std::make_unique<ByteSource>();
    sourceOfFile(*s, f, "sparse");
    uint8_t palette[768] = {};
    std::vector<uint8_t> pic(pictureSize, 0);
    EXPECT_EQ(readPicture(*s, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), ReadStatus::formRead);
    EXPECT_EQ(sourceTell(*s), int64_t(form.size()) + huge);
    EXPECT_EQ(pic, windowOf(pix, 8, 2));
    // Both FORMs hold the same picture, so the buffer is cleared to show that the second call drew
    // it again.
    std::fill(pic.begin(), pic.end(), 0);
    EXPECT_EQ(readPicture(*s, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), ReadStatus::formRead);
    EXPECT_EQ(pic, windowOf(pix, 8, 2));
    EXPECT_EQ(readPicture(*s, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), ReadStatus::notPicture);
    closeSource(*s);
}

// Zero bytes inside a FORM read as empty chunks of 8 bytes each, taken in
// bulk: a chunk after them is found where that reading puts it.
TEST(ReadPicture, ZeroRunsReadAsEmptyChunks) {
    Bytes pix = testPixels(4, 1);
    IffPicture p;
    p.w = 4;
    p.h = 1;
    p.pixels = pix.data();
    p.compression = 0;
    // 8,000 zeros are 1,000 empty chunks and leave the CMAP's header in step. 8,003 leave three
    // zeros over, which become the start of the next header and hide the CMAP.
    for (size_t zeros : {size_t(0), size_t(8), size_t(8000), size_t(8003)}) {
        SCOPED_TRACE(zeros);
        Bytes form = formWith(p, fourCC("PBM "), {});
        form.insert(form.end(), zeros, 0);
        appendChunk(form, fourCC("CMAP"), Bytes{1, 2, 3});
        // formWith already gave a finished FORM; its size must be set again to take in the zeros
        // and the CMAP added since.
        finishForm(form);
        for (Via via : {Via::memory, Via::pipe}) {
            uint8_t palette[768] = {};
            // 100 is no multiple of 8, so a pipe's refills split some of the 8-byte headers. The
            // block size has no effect on a memory source.
            Stream s(form, via, 100);
            std::vector<uint8_t> pic(pictureSize, 0);
            EXPECT_EQ(readPicture(s.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity),
                      ReadStatus::formRead);
            // With 8,003 zeros the FORM's length is odd, and its end then lies one pad byte
            // further on.
            EXPECT_EQ(s.tell(), long(form.size() + (form.size() & 1))) << viaName(via);
            // 8,003 zeros: the CMAP's header is read 3 bytes early and
            // taken for an empty chunk of its own.
            EXPECT_EQ(palette[0], zeros % 8 ? 0 : 1) << viaName(via);
        }
    }
}

// Every FORM of a file decodes alike from memory, from a file and through a
// pipe, refilled in blocks of every size: pixels, palette, report and where
// the source stands after it.
TEST(ReadPicture, APipeDecodesFormForFormAsTheFile) {
    // 37 pixels a row is no multiple of 8, and 37 * 11 = 407 is odd; the second picture fills the
    // window in 6 planes.
    Bytes pixA = testPixels(37, 11), pixB = testPixels(320, 200, 6);
    Bytes palA = testPalette(33), palB = testPalette(96, 7);
    IffPicture a;
    a.w = 37;
    a.h = 11;
    a.pixels = pixA.data();
    a.palette = palA.data();
    a.paletteBytes = palA.size();
    IffPicture b;
    b.pixels = pixB.data();
    b.palette = palB.data();
    b.paletteBytes = palB.size();
    b.nPlanes = 6;
    b.compression = 0;
    Bytes file = formWith(a, fourCC("PBM "), {{fourCC("CRNG"), Bytes{0, 0, 0x40, 0, 0, 1, 2, 9}}},
                          {{fourCC("ANNO"), Bytes(1001, 'z')}});
    Bytes formB = formWith(b, fourCC("ILBM"), {{fourCC("CAMG"), be32Bytes(0x80)}});
    file.insert(file.end(), formB.begin(), formB.end());
    // The third FORM's BODY says 3 bytes; its decoder reads 21, into the
    // FORM after it, and the walk goes back to the FORM's end, where the
    // fourth begins.
    Bytes c = beginForm(fourCC("PBM "));
    IffPicture q;
    q.w = 7;
    q.h = 3;
    q.compression = 0;
    // The header promises 7 x 3 raw pixels, 21 bytes, while the BODY appended next holds only 3.
    appendChunk(c, fourCC("BMHD"), bitMapHeaderBytes(bitMapHeaderFor(q, fourCC("PBM "))));
    appendChunk(c, fourCC("BODY"), Bytes{1, 2, 3});
    finishForm(c);
    file.insert(file.end(), c.begin(), c.end());
    file.insert(file.end(), formB.begin(), formB.end());

    auto decodeAll = [&](Via via, size_t block) {
        std::vector<Decoded> forms;
        Stream s(file, via, block);
        // One palette serves the whole walk, so a FORM's colours include those left by the FORMs
        // before it.
        uint8_t palette[768] = {};
        for (;;) {
            Decoded d{};
            d.status =
                readPicture(s.src, d.picture.data(), widthLimit, heightLimit, palette, paletteCapacity, &d.report);
            d.end = s.tell();
            if (d.status != ReadStatus::formRead) break;
            // The palette goes on the end of the picture, so one comparison covers both; checks of
            // pixels alone must stop at pictureSize.
            d.picture.insert(d.picture.end(), palette, palette + 768);
            forms.push_back(d);
        }
        return forms;
    };
    std::vector<Decoded> reference = decodeAll(Via::memory, sourceBlock);
    // Stops the test here if a FORM is missing, since the lines below index up to reference[3].
    ASSERT_EQ(reference.size(), 4u);
    EXPECT_EQ(Bytes(reference[0].picture.begin(), reference[0].picture.begin() + pictureSize), windowOf(pixA, 37, 11));
    // The first row is the BODY's 3 bytes, its pad byte 0 and then the first letters of the next
    // FORM, which shows how far the decoder ran on.
    EXPECT_EQ(Bytes(reference[2].picture.begin(), reference[2].picture.begin() + 7),
              (Bytes{1, 2, 3, 0, 'F', 'O', 'R'}));
    // The second and fourth FORMs are the same bytes, so equal results show that the walk came
    // back to the right place after the third.
    EXPECT_EQ(reference[3].picture, reference[1].picture);
    EXPECT_EQ(reference[0].report.rangeCount, 1);
    EXPECT_TRUE(reference[1].report.ehb);
    for (Via via : {Via::file, Via::pipe}) {
        // A block of 1 forces a refill for every byte; 7 and 129 make refills fall inside headers
        // and pixel rows.
        for (size_t block : {size_t(1), size_t(7), size_t(129), size_t(4096), sourceBlock}) {
            SCOPED_TRACE(testing::Message() << viaName(via) << ", blocks of " << block);
            std::vector<Decoded> got = decodeAll(via, block);
            ASSERT_EQ(got.size(), reference.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].end, reference[i].end) << "FORM " << i;
                EXPECT_EQ(got[i].picture, reference[i].picture) << "FORM " << i;
                EXPECT_EQ(got[i].report.ehb, reference[i].report.ehb) << "FORM " << i;
                EXPECT_EQ(got[i].report.rangeCount, reference[i].report.rangeCount) << "FORM " << i;
            }
        }
    }
}

// A FORM whose decoder ran further past its end than a pipe keeps: the pipe
// says so; the file goes back.
TEST(ReadPicture, APipeThatCannotGoBackSaysSo) {
    IffPicture q;  // 320 x 200, raw: the decoder reads 64,000 bytes
    q.compression = 0;
    Bytes form = beginForm(fourCC("PBM "));
    appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(bitMapHeaderFor(q, fourCC("PBM "))));
    // The BODY's data starts at byte 48 and the FORM ends at 58, but the decoder reads on to 48 +
    // 64,000. Going back to formEnd takes 63,990 bytes.
    appendChunk(form, fourCC("BODY"), Bytes(10, 4));
    finishForm(form);
    // Enough bytes for the decoder to fill all 64,000 pixels without meeting the end of the data.
    form.insert(form.end(), 70000, 9);
    uint8_t palette[768] = {};
    for (Via via : {Via::file, Via::pipe}) {
        Stream s(form, via, 4096);
        // 8,192 bytes is far less than the way back to formEnd, so the pipe cannot return; a file
        // seeks instead. It is set before the first read.
        s.src.lookback = 8192;
        std::vector<uint8_t> pic(pictureSize, 0);
        ReadStatus status = readPicture(s.src, pic.data(), widthLimit, heightLimit, palette, paletteCapacity);
        EXPECT_EQ(status, via == Via::file ? ReadStatus::formRead : ReadStatus::cannotGoBack) << viaName(via);
        // The picture is decoded in both cases, from the BODY's 4s to the 9s beyond the FORM; only
        // the return to formEnd fails on the pipe.
        EXPECT_EQ(pic[0], 4);
        EXPECT_EQ(pic[63999], 9);
    }
    EXPECT_EQ(pictureMessage("<pipe>", 2, ReadStatus::cannotGoBack, PictureReport{}),
              "Cannot read <pipe> past FORM 2: its end lies behind what a pipe still holds");
}

}  // namespace
