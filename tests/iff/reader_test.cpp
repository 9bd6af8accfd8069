// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"

namespace {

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

TEST(ReadBE32, BigEndianAndAllOnesWhenShort) {
    Stream a(Bytes{0x42, 0x4D, 0x48, 0x44});
    EXPECT_EQ(readBE32(a.f), fourCC("BMHD"));
    Stream b(Bytes{0x12, 0x34});
    EXPECT_EQ(readBE32(b.f), 0xFFFFFFFFu);
    EXPECT_EQ(swapBytes16(0x1234), 0x3412);
}

TEST(ReadPicture, FormsBackToBackEachEndingWhereTheNextBegins) {
    // Odd-sized FORMs (pad byte) and a decoder that stops short of the BODY's
    // end (a trailing unused byte) must still leave the stream at formEnd.
    Bytes pixA = testPixels(7, 3), pixB = testPixels(5, 2);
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
    c[7] -= 1;
    Bytes file = a;
    file.insert(file.end(), b.begin(), b.end());
    long cStart = long(file.size());
    file.insert(file.end(), c.begin(), c.end());

    Stream s(file);
    uint8_t palette[768] = {};
    std::vector<uint8_t> pic(pictureSize, 0);
    EXPECT_EQ(readPicture(s.f, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), 0);
    EXPECT_EQ(s.tell(), long(a.size()));
    EXPECT_EQ(pic, windowOf(pixA, 7, 3));
    std::fill(pic.begin(), pic.end(), 0);
    EXPECT_EQ(readPicture(s.f, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), 0);
    EXPECT_EQ(s.tell(), cStart);
    EXPECT_EQ(pic, windowOf(pixB, 5, 2));
    EXPECT_EQ(Bytes(palette, palette + 6), palB);
    EXPECT_EQ(Bytes(palette + 6, palette + 9), Bytes(palA.begin() + 6, palA.end())) << "palette carried over";
    EXPECT_EQ(readPicture(s.f, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), 0);
    EXPECT_EQ(s.tell(), long(file.size()) + 1) << "formEnd counts the odd size's pad byte";
    EXPECT_EQ(readPicture(s.f, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), 7);
}

TEST(ReadPicture, FormTypeDecides) {
    struct Case {
        const char* type;
        int status;
    };
    for (Case c : {Case{"PBM ", 0}, {"ILBM", 0}, {"PBMX", 7}, {"PBM", 7}, {"ANIM", 7}, {"8SVX", 7}}) {
        SCOPED_TRACE(c.type);
        uint32_t type = 0;
        for (int i = 0; i < 4; ++i) type = type << 8 | uint8_t(c.type[i] ? c.type[i] : '\0');
        Bytes pix = testPixels(4, 4), pal = testPalette(12, 1);
        Bytes form = beginForm(type);
        appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(header(4, 4, 0, 1)));
        appendChunk(form, fourCC("CMAP"), pal);
        appendChunk(form, fourCC("BODY"), Bytes(type == fourCC("ILBM") ? 8 : 16, 0x11));
        finishForm(form);
        uint8_t palette[768] = {};
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, c.status);
        if (c.status == 7) {
            EXPECT_EQ(d.end, 12);
            EXPECT_EQ(d.picture, std::vector<uint8_t>(pictureSize, 0));
            EXPECT_EQ(palette[0], 0);
        } else {
            EXPECT_EQ(d.end, long(form.size()));
            EXPECT_EQ(Bytes(palette, palette + 12), pal);
        }
    }
    uint8_t palette[768] = {};
    EXPECT_EQ(decodeForm({}, palette).status, 7) << "at the end of the data";
    EXPECT_EQ(decodeForm({'F', 'O', 'R', 'M', 0, 0}, palette).status, 7) << "header cut short";
}

TEST(ReadPicture, FirstFourBytesAreNotCompared) {
    Bytes pix = testPixels(3, 3);
    Bytes form = smallPbm(3, 3, 0, pix, testPalette(3));
    memcpy(form.data(), "JUNK", 4);
    uint8_t palette[768] = {};
    Decoded d = decodeForm(form, palette);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.picture, windowOf(pix, 3, 3));
}

TEST(ReadPicture, ColorMapShorterAndLongerThanThePalette) {
    uint8_t palette[768];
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
    d = decodeForm(smallPbm(2, 2, 0, pix, huge), palette);
    EXPECT_EQ(Bytes(palette, palette + 768), Bytes(huge.begin(), huge.begin() + 768));
    EXPECT_EQ(d.picture, windowOf(pix, 2, 2));
}

TEST(ReadPicture, BitMapHeaderOf22BytesLeavesTwoBytesForTheNextHeader) {
    Bytes form = beginForm(fourCC("PBM "));
    Bytes bmhd = bitMapHeaderBytes(header(2, 1, 0));
    bmhd.insert(bmhd.end(), {'B', 'O'});
    appendChunk(form, fourCC("BMHD"), bmhd);
    // What follows is read as a chunk "BODY" of size 2 from the two leftover
    // bytes on: "DY" then two size bytes.
    form.insert(form.end(), {'D', 'Y', 0, 0, 0, 2, 0x21, 0x22});
    finishForm(form);
    uint8_t palette[768] = {};
    Decoded d = decodeForm(form, palette);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.picture[0], 0x21);
    EXPECT_EQ(d.picture[1], 0x22);
    EXPECT_EQ(d.end, long(form.size()));
}

TEST(ReadPicture, BodiesThatDecodeNothing) {
    uint8_t palette[768] = {};
    Bytes zeros(pictureSize, 0);
    {
        SCOPED_TRACE("compression 2");
        Bytes form = beginForm(fourCC("PBM "));
        appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(header(4, 1, 2)));
        appendChunk(form, fourCC("BODY"), Bytes{1, 2, 3, 4});
        appendChunk(form, fourCC("CMAP"), Bytes{9, 9, 9});  // found: the BODY was skipped exactly
        finishForm(form);
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(Bytes(d.picture.begin(), d.picture.end()), zeros);
        EXPECT_EQ(palette[0], 9);
        EXPECT_EQ(d.end, long(form.size()));
    }
    {
        SCOPED_TRACE("BODY before any BMHD");
        Bytes form = beginForm(fourCC("ILBM"));
        appendChunk(form, fourCC("BODY"), Bytes(8000, 0x55));
        appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(header(320, 200, 0)));
        finishForm(form);
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(Bytes(d.picture.begin(), d.picture.end()), zeros);
    }
    {
        SCOPED_TRACE("no BODY; FORM of only its type");
        Bytes form = beginForm(fourCC("PBM "));
        finishForm(form);
        Bytes next = smallPbm(2, 2, 0, testPixels(2, 2), testPalette(3));
        form.insert(form.end(), next.begin(), next.end());
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(Bytes(d.picture.begin(), d.picture.end()), zeros);
        EXPECT_EQ(d.end, 12) << "back at formEnd after passing over the next FORM's header";
    }
}

TEST(ReadPicture, HugeSizesMoveForwardAndEnd) {
    uint8_t palette[768] = {};
    for (uint32_t size : {0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        Bytes form = beginForm(fourCC("PBM "));
        appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(header(2, 1, 0)));
        putBE32(form, fourCC("ANNO"));
        putBE32(form, size);
        appendChunk(form, fourCC("BODY"), Bytes{1, 2});
        finishForm(form);
        Stream s(form);
        std::vector<uint8_t> pic(pictureSize, 0);
        EXPECT_EQ(readPicture(s.f, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), 0);
        EXPECT_EQ(pic[0], 0) << "the chunk's size carried the walk past the BODY";
        EXPECT_EQ(s.tell(), long(form.size()));
        EXPECT_EQ(readPicture(s.f, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), 7);

        // The same size as the FORM's own: formEnd lies ahead, never behind.
        Bytes f2 = form;
        for (int i = 0; i < 4; ++i) f2[4 + i] = uint8_t(size >> (24 - 8 * i));
        Stream s2(f2);
        EXPECT_EQ(readPicture(s2.f, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), 0);
        EXPECT_GE(s2.tell(), 8 + long(size));
        EXPECT_EQ(readPicture(s2.f, pic.data(), widthLimit, heightLimit, palette, paletteCapacity), 7);
    }
}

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
        form.resize(form.size() - (body & 1) - body / 2);
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, 0);
        // Rows decoded whole before the cut match; the last 50 rows are all fill.
        for (int y = 0; y < 50; ++y)
            ASSERT_EQ(0, memcmp(d.picture.data() + y * 320, pix.data() + y * 320, 320)) << "row " << y;
        for (int i = 150 * 320; i < pictureSize; ++i) ASSERT_EQ(d.picture[size_t(i)], c.fill) << i;
    }
}

}  // namespace
