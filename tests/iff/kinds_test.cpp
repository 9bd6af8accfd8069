// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"

namespace {

// Checks what the reader reports about a picture apart from its pixels, and the sentence made from
// that report. Each test builds small FORMs in memory, reads them through decodeForm and looks at
// the report's fields, the message for the user and the window or palette left behind. Where a
// FORM needs an unusual chunk order or chunk size, it is put together chunk by chunk instead of by
// formWith.
const uint32_t ILBM = fourCC("ILBM"), PBM = fourCC("PBM ");

// Only pointers into the two arguments are kept, so both must outlive the picture; pixels must
// hold 32 x 4 bytes.
IffPicture small(const Bytes& pixels, const Bytes& palette, uint8_t nPlanes, uint8_t compression = 1) {
    IffPicture p;
    p.w = 32;
    p.h = 4;
    p.pixels = pixels.data();
    p.palette = palette.data();
    p.paletteBytes = palette.size();
    p.nPlanes = nPlanes;
    p.compression = compression;
    return p;
}

// One picture of each kind: the report names it, and the pixels and palette
// are what the same FORM gives without the chunk that makes the kind.
TEST(PictureKinds, EachIsReportedAndDecodedAsBefore) {
    struct Case {
        const char* name;
        uint32_t formType;
        uint8_t nPlanes;
        std::vector<Chunk> marks;  // chunks before the BODY that make the kind
        const char* says;          // what pictureMessage names
        // Null for the line palettes, which are checked by the message alone.
        bool PictureReport::*flag;
    };
    const Bytes ham = be32Bytes(0x800);
    // 0x21800 is 0x20000 + 0x1000 + 0x800: HAM has to be found as one bit among others, not by
    // comparing the whole value.
    const Case cases[] = {
        {"HAM6", ILBM, 6, {{fourCC("CAMG"), ham}}, "HAM6 colours", &PictureReport::ham},
        {"HAM8", ILBM, 8, {{fourCC("CAMG"), ham}}, "HAM8 colours", &PictureReport::ham},
        {"HAM with a monitor id", ILBM, 6, {{fourCC("CAMG"), be32Bytes(0x21800)}}, "HAM6", &PictureReport::ham},
        {"24-bit", ILBM, 24, {}, "24-bit colours", &PictureReport::deep},
        {"32-bit", ILBM, 32, {}, "32-bit colours", &PictureReport::deep},
        {"12 planes", ILBM, 12, {}, "12 planes", &PictureReport::deep},
        {"PCHG", ILBM, 4, {{fourCC("PCHG"), Bytes(20, 1)}}, "line palettes (PCHG)", nullptr},
        {"SHAM", ILBM, 4, {{fourCC("SHAM"), Bytes(66, 2)}}, "line palettes (SHAM)", nullptr},
        {"SHAM in a PBM", PBM, 8, {{fourCC("SHAM"), Bytes(3, 2)}}, "line palettes (SHAM)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pixel here is one byte, so indices stop at 8 bits even for 24 or 32 planes.
        Bytes pix = testPixels(32, 4, std::min<int>(c.nPlanes, 8));
        Bytes pal = testPalette(96);
        IffPicture p = small(pix, pal, c.nPlanes);
        uint8_t palette[768] = {}, plainPalette[768] = {};
        Decoded d = decodeForm(formWith(p, c.formType, c.marks), palette);
        // Only the marks differ between the two FORMs. Where a case has none, the plane count
        // makes the kind, and the flag and message below carry the test.
        Decoded plain = decodeForm(formWith(p, c.formType, {}), plainPalette);
        EXPECT_EQ(d.status, ReadStatus::formRead);
        EXPECT_EQ(d.picture, plain.picture);
        EXPECT_EQ(0, memcmp(palette, plainPalette, 768));
        if (c.flag) {
            EXPECT_TRUE(d.report.*c.flag);
        }
        std::string said = pictureMessage("pics.lbm", 3, d.status, d.report);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(said.rfind("pics.lbm, FORM 3: ", 0), 0u) << said;
        EXPECT_NE(said.find("mkshow converts it"), std::string::npos) << said;
    }
}

TEST(PictureKinds, DamageIsReportedWithoutChangingTheDecoding) {
    Bytes pix = testPixels(32, 4), pal = testPalette(48);
    // Uncompressed, so the BODY is 32 x 4 = 128 bytes and a cut in bytes is a cut in pixels.
    IffPicture p = small(pix, pal, 8, 0);
    uint8_t palette[768] = {};
    {
        SCOPED_TRACE("compression 2");
        IffPicture q = p;
        q.compression = 2;
        Decoded d = decodeForm(formWith(q, PBM, {}), palette);
        EXPECT_TRUE(d.report.unknownCompression);
        EXPECT_EQ(d.report.compression, 2);
        EXPECT_EQ(d.picture, Bytes(pictureSize, 0));
        EXPECT_EQ(pictureMessage("a.lbm", 0, d.status, d.report),
                  "a.lbm, FORM 0: compression 2; it cannot be shown as painted, mkshow converts it");
    }
    {
        SCOPED_TRACE("cut short");
        Bytes form = formWith(p, PBM, {});
        // 88 of the 128 BODY bytes stay, two whole rows and 24 pixels of the third, while the
        // sizes in the headers still claim all of them.
        form.resize(form.size() - 40);
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.status, ReadStatus::formRead);
        EXPECT_TRUE(d.report.truncated);
        EXPECT_EQ(Bytes(d.picture.begin(), d.picture.begin() + 32), Bytes(pix.begin(), pix.begin() + 32));
        EXPECT_NE(pictureMessage("a.lbm", 0, d.status, d.report).find("cut short"), std::string::npos);
        form.resize(30);  // inside the CMAP, before any BODY
        EXPECT_TRUE(decodeForm(form, palette).report.truncated);
    }
    {
        SCOPED_TRACE("BMHD of 22 bytes");
        Bytes form = beginForm(PBM);
        Bytes bmhd = bitMapHeaderBytes(bitMapHeaderFor(p, PBM));
        // Two bytes more than the standard 20, an even size that needs no pad.
        bmhd.insert(bmhd.end(), {0, 0});
        appendChunk(form, fourCC("BMHD"), bmhd);
        finishForm(form);
        Decoded d = decodeForm(form, palette);
        EXPECT_EQ(d.report.bitMapHeaderSize, 22u);
        EXPECT_NE(pictureMessage("a.lbm", 0, d.status, d.report).find("a BMHD of 22 bytes"), std::string::npos);
    }
    {
        SCOPED_TRACE("BODY before BMHD");
        Bytes form = beginForm(ILBM);
        // No size or compression is known yet when this BODY is met, so nothing is drawn, and the
        // lack must not pass for an unknown compression.
        appendChunk(form, fourCC("BODY"), Bytes(64, 0x55));
        appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(bitMapHeaderFor(p, ILBM)));
        finishForm(form);
        Decoded d = decodeForm(form, palette);
        EXPECT_TRUE(d.report.bodyBeforeBitMapHeader);
        EXPECT_FALSE(d.report.unknownCompression);
        EXPECT_EQ(d.picture, Bytes(pictureSize, 0));
        EXPECT_NE(pictureMessage("a.lbm", 0, d.status, d.report).find("a BODY before its BMHD"), std::string::npos);
    }
    {
        SCOPED_TRACE("plain pictures say nothing");
        Decoded d = decodeForm(formWith(p, PBM, {{fourCC("CAMG"), be32Bytes(0x800)}}), palette);
        EXPECT_FALSE(d.report.ham) << "HAM is a matter of planar pictures";
        EXPECT_EQ(pictureMessage("a.lbm", 0, d.status, d.report), "");
        EXPECT_EQ(pictureMessage("a.lbm", 0, ReadStatus::notPicture, d.report), "");
    }
}

// Extra half-brite: the 32 CMAP colours and, as entries 32-63, the same at
// half brightness (each component shifted right once).
TEST(PictureKinds, ExtraHalfBriteDerivesTheUpperColours) {
    Bytes pix = testPixels(32, 4, 6), pal = testPalette(96, 3);
    IffPicture p = small(pix, pal, 6);
    uint8_t palette[768];
    // The marker byte shows which palette bytes a read leaves alone.
    memset(palette, 0xAB, sizeof palette);
    Decoded d = decodeForm(formWith(p, ILBM, {{fourCC("CAMG"), be32Bytes(0x80)}}), palette);
    EXPECT_TRUE(d.report.ehb);
    EXPECT_EQ(pictureMessage("a.lbm", 0, d.status, d.report), "");
    EXPECT_EQ(Bytes(palette, palette + 96), pal);
    // pal[2] is 2 * 5 + 3 = 13, so palette[98] becomes 6.
    for (int i = 0; i < 96; ++i) EXPECT_EQ(palette[96 + i], pal[size_t(i)] >> 1) << i;
    // Entry 64 begins at byte 192; the derived colours must end before it.
    EXPECT_EQ(palette[192], 0xAB);

    // A CMAP of 64 colours gives 32-63 itself.
    Bytes pal64 = testPalette(192, 5);
    IffPicture given = small(pix, pal64, 6);
    d = decodeForm(formWith(given, ILBM, {{fourCC("CAMG"), be32Bytes(0x80)}}), palette);
    EXPECT_TRUE(d.report.ehb);
    EXPECT_EQ(Bytes(palette, palette + 192), pal64);

    // Not with 5 planes, nor when HAM is set too.
    memset(palette, 0xAB, sizeof palette);
    IffPicture five = small(pix, pal, 5);
    EXPECT_FALSE(decodeForm(formWith(five, ILBM, {{fourCC("CAMG"), be32Bytes(0x80)}}), palette).report.ehb);
    // A 32-colour CMAP fills bytes 0 to 95, so byte 96 is the first that a derived colour would
    // change.
    EXPECT_EQ(palette[96], 0xAB);
    // 0x880 is 0x800 + 0x80, both bits at once.
    EXPECT_FALSE(decodeForm(formWith(p, ILBM, {{fourCC("CAMG"), be32Bytes(0x880)}}), palette).report.ehb);
    EXPECT_EQ(palette[96], 0xAB);
}

}  // namespace
