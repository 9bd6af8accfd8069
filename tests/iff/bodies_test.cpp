// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "fixture.h"

namespace {

// Checks body decoding by comparing pixels and the stream's end position. Whole-picture tests pack
// generated pixels into a FORM, decode it and expect the visible window plus an end at the FORM's
// last byte; others feed hand-written bodies straight to the decoders, or set planarToChunky
// against a per-pixel reference. This helper keeps only a pointer to the pixels, so the caller's
// buffer must outlive the building of the FORM.
IffPicture picture(uint16_t w, uint16_t h, const Bytes& pixels, uint8_t compression, uint8_t nPlanes = 8) {
    IffPicture p;
    p.w = w;
    p.h = h;
    p.pixels = pixels.data();
    p.compression = compression;
    p.nPlanes = nPlanes;
    return p;
}

TEST(DecodePbmBody, WindowOfEveryShape) {
    struct Case {
        uint16_t w, h;
    };
    uint8_t palette[768] = {};
    for (Case c :
         {Case{320, 200}, {256, 200}, {400, 200}, {319, 200}, {320, 240}, {320, 150}, {113, 7}, {1, 1}, {640, 400}}) {
        for (uint8_t compression : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " compression " << int(compression));
            Bytes pix = testPixels(c.w, c.h);
            Bytes form = makePbmForm(picture(c.w, c.h, pix, compression));
            Decoded d = decodeForm(form, palette);
            EXPECT_EQ(d.status, ReadStatus::formRead);
            EXPECT_EQ(d.picture, windowOf(pix, c.w, c.h));
            // Rows and columns outside the window must still be consumed, as in 640 x 400, because
            // the next FORM is read from where this one ends.
            EXPECT_EQ(d.end, long(form.size()));
        }
    }
}

TEST(DecodePbmBody, StopsAfterTheLastRowAndDropsAPacketsExcess) {
    // w 3, h 2: row 0's run writes 5 bytes, two beyond the row; row 1 starts
    // at its own control byte. Raw rows are exactly w bytes, odd w too.
    Bytes body = {0xFC, 0x09, 0x02, 0x01, 0x02, 0x03, 0xEE};
    BitMapHeader b{};
    b.w = 3;
    b.h = 2;
    b.compression = 1;
    Stream s(body);
    std::vector<uint8_t> pic(pictureSize, 0);
    decodePbmBody(s.src, b, pic.data(), widthLimit, heightLimit);
    // 0xFC is a run of 257 - 252 = 5 nines. Three fill the row, and the fourth pixel must stay 0.
    EXPECT_EQ(Bytes(pic.begin(), pic.begin() + 4), (Bytes{9, 9, 9, 0}));
    EXPECT_EQ(Bytes(pic.begin() + 320, pic.begin() + 324), (Bytes{1, 2, 3, 0}));
    // Two bytes of run and four of literal make 6; the 0xEE behind the last row stays unread.
    EXPECT_EQ(s.tell(), 6);

    b.compression = 0;
    Stream raw(Bytes{1, 2, 3, 4, 5, 6, 7});
    // Row 1 still holds 1, 2, 3 from the packed pass; clearing keeps old pixels out of the raw
    // check.
    std::fill(pic.begin(), pic.end(), 0);
    decodePbmBody(raw.src, b, pic.data(), widthLimit, heightLimit);
    EXPECT_EQ(Bytes(pic.begin() + 320, pic.begin() + 324), (Bytes{4, 5, 6, 0}));
    EXPECT_EQ(raw.tell(), 6);
}

TEST(DecodeIlbmBody, PlanesWidthsAndMasks) {
    struct Case {
        uint16_t w, h;
        uint8_t nPlanes;
        bool mask;
    };
    uint8_t palette[768] = {};
    for (Case c : {Case{320, 200, 8, false},
                   {320, 200, 5, false},
                   {320, 200, 9, false},
                   {320, 200, 24, false},
                   {320, 200, 8, true},
                   {100, 50, 8, false},
                   {131, 131, 1, false},
                   {131, 20, 4, true},
                   {640, 200, 4, false},
                   {640, 400, 8, false},
                   {320, 240, 8, false},
                   {5, 3, 8, false},
                   {17, 3, 3, false},
                   {0, 3, 8, false}}) {
        for (uint8_t compression : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " planes " << int(c.nPlanes)
                                            << (c.mask ? " mask" : "") << " compression " << int(compression));
            // A pixel is one byte, so only the first eight planes can carry its value, even with 9
            // or 24 planes.
            Bytes pix = testPixels(c.w, c.h, std::min<int>(c.nPlanes, 8));
            Bytes mask(pix.size());
            // The mask drops every third pixel, yet the expected picture below ignores it: the
            // mask plane has to be read past without changing a colour.
            for (size_t i = 0; i < mask.size(); ++i) mask[i] = (i % 3) != 0;
            IffPicture p = picture(c.w, c.h, pix, compression, c.nPlanes);
            p.highPlaneFill = 0xA5;  // planes past the eighth must add nothing
            if (c.mask) p.mask = mask.data();
            Bytes form = makeIlbmForm(p);
            Decoded d = decodeForm(form, palette);
            EXPECT_EQ(d.status, ReadStatus::formRead);
            EXPECT_EQ(d.picture, windowOf(pix, c.w, c.h));
            EXPECT_EQ(d.end, long(form.size()));
        }
    }
}

TEST(DecodeIlbmBody, PlaneRowsArePaddedToWords) {
    // w 9: each plane row is 2 bytes. Pixel 8 of plane 0 is set in row 0;
    // with unpadded rows it would read row 1's byte as plane 1.
    Bytes body = {0x00, 0x80, 0xFF, 0x00,   // row 0: plane 0, plane 1
                  0x80, 0x00, 0x00, 0x80};  // row 1
    BitMapHeader b{};
    b.w = 9;
    b.h = 2;
    b.nPlanes = 2;
    Stream s(body);
    std::vector<uint8_t> pic(pictureSize, 0);
    decodeIlbmBody(s.src, b, pic.data(), widthLimit, heightLimit);
    // Plane 1's 0xFF adds 2 to pixels 0 to 7, and plane 0's second byte, 0x80, adds 1 to pixel 8.
    // Pixel 9 is padding and stays 0.
    EXPECT_EQ(Bytes(pic.begin(), pic.begin() + 10), (Bytes{2, 2, 2, 2, 2, 2, 2, 2, 1, 0}));
    EXPECT_EQ(Bytes(pic.begin() + 320, pic.begin() + 330), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 2, 0}));
    // 2 rows x 2 planes x 2 bytes.
    EXPECT_EQ(s.tell(), 8);
}

TEST(DecodeBodies, RowsLongerThanTheRowBuffer) {
    // Rows of 40,000 (PBM) and 16 planes x 2,500 bytes (ILBM): only the
    // window is kept, each row consumed whole so the next one starts right.
    uint8_t palette[768] = {};
    Bytes pbmPix = testPixels(40000, 3);
    for (uint8_t compression : {0, 1}) {
        Decoded d = decodeForm(makePbmForm(picture(40000, 3, pbmPix, compression)), palette);
        EXPECT_EQ(d.picture, windowOf(pbmPix, 40000, 3)) << int(compression);
    }
    Bytes ilbmPix = testPixels(20000, 3);
    for (uint8_t compression : {0, 1}) {
        IffPicture p = picture(20000, 3, ilbmPix, compression, 16);
        // Half of each 40,000-byte row, planes 8 to 15, is this filler, which must be consumed but
        // never shown.
        p.highPlaneFill = 0x3C;
        Decoded d = decodeForm(makeIlbmForm(p), palette);
        EXPECT_EQ(d.picture, windowOf(ilbmPix, 20000, 3)) << int(compression);
    }
}

TEST(DecodeBodies, OtherCompressionReadsNothing) {
    BitMapHeader b{};
    b.w = 320;
    b.h = 200;
    b.nPlanes = 8;
    b.compression = 2;
    std::vector<uint8_t> pic(pictureSize, 0);
    // As many bytes as a raw 320 x 200 picture needs, so treating the unknown compression as raw
    // would move the position and leave 0x42 in the picture.
    Stream s(Bytes(64000, 0x42));
    decodePbmBody(s.src, b, pic.data(), widthLimit, heightLimit);
    decodeIlbmBody(s.src, b, pic.data(), widthLimit, heightLimit);
    EXPECT_EQ(s.tell(), 0);
    EXPECT_EQ(pic, Bytes(pictureSize, 0));
}

TEST(PlanarToChunky, MatchesThePerPixelConversion) {
    // A fixed seed makes a failure repeat with the same rows.
    std::mt19937 rng(7);
    Bytes row(4000);
    for (int nPlanes : {0, 1, 3, 5, 7, 8, 9, 24}) {
        for (uint32_t width : {0u, 1u, 7u, 8u, 9u, 100u, 131u, 319u, 320u}) {
            // Two bytes more than the width needs, so code that works out the plane stride from
            // the width instead of using this argument reads the wrong planes.
            uint32_t planeRowBytes = ilbmPlaneRowBytes(uint16_t(width)) + 2;
            for (auto& b : row) b = uint8_t(rng());
            // Ten or more sentinel bytes follow the widest row; comparing the whole buffers also
            // catches a write past the width that the reference does not make.
            Bytes fast(330, 0xEE), slow(330, 0xEE);
            planarToChunky(row.data(), fast.data(), nPlanes, planeRowBytes, width);
            referencePlanarToChunky(row.data(), slow.data(), nPlanes, planeRowBytes, width);
            EXPECT_EQ(fast, slow) << nPlanes << " planes, width " << width;
        }
    }
}

}  // namespace
