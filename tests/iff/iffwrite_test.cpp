// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

// Checks the writer byte for byte on pictures small enough to lay out by hand: the chunk order and
// big-endian sizes of a FORM, the pad byte and the split into bit planes. Compression is off where
// pixels are written, so the expected bytes are the plain rows.
TEST(IffWrite, PbmFormLayout) {
    Bytes pix = testPixels(3, 2), pal = testPalette(6);
    IffPicture p;
    p.w = 3;
    p.h = 2;
    p.pixels = pix.data();
    p.palette = pal.data();
    p.paletteBytes = pal.size();
    p.compression = 0;
    Bytes form = makePbmForm(p);
    Bytes expected = {'F', 'O', 'R', 'M', 0, 0,  0, 60,  'P', 'B', 'M', ' ', 'B', 'M', 'H', 'D',
                      0,   0,   0,   20,  0, 3,  0, 2,   0,   0,   0,   0,   8,   0,   0,   0,
                      0,   0,   5,   6,   1, 64, 0, 200, 'C', 'M', 'A', 'P', 0,   0,   0,   6};
    expected.insert(expected.end(), pal.begin(), pal.end());
    expected.insert(expected.end(), {'B', 'O', 'D', 'Y', 0, 0, 0, 6});
    expected.insert(expected.end(), pix.begin(), pix.end());
    EXPECT_EQ(form, expected);
}

TEST(IffWrite, OddChunksArePaddedAndCounted) {
    Bytes form = beginForm(fourCC("ILBM"));
    appendChunk(form, fourCC("ANNO"), Bytes{'h', 'i', '!'});
    // The chunk's size stays 3, but the FORM's counts the pad byte: 4 + 8 + 3 + 1 = 16.
    finishForm(form);
    EXPECT_EQ(form, (Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 16, 'I', 'L', 'B', 'M',
                           'A', 'N', 'N', 'O', 0, 0, 0, 3,  'h', 'i', '!', 0}));
}

TEST(IffWrite, IlbmPlanesAndMask) {
    // w 9: two bytes a plane row; planes 0, 1, then the mask plane.
    Bytes pix = {1, 2, 3, 0, 0, 0, 0, 0, 3};
    Bytes mask = {1, 1, 0, 0, 0, 0, 0, 0, 1};
    IffPicture p;
    p.w = 9;
    p.h = 1;
    p.pixels = pix.data();
    p.nPlanes = 2;
    p.mask = mask.data();
    p.compression = 0;
    // The leftmost pixel is the top bit: of 1, 2, 3 the first and third have bit 0 set, so plane 0
    // starts with 1010 0000 = 0xA0.
    EXPECT_EQ(ilbmBody(p), (Bytes{0xA0, 0x80, 0x60, 0x80, 0xC0, 0x80}));
    EXPECT_EQ(bitMapHeaderFor(p, fourCC("ILBM")).masking, 1);
}

}  // namespace
