// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "selfexe.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the bytes to a new file under /tmp and returns its path; the caller has to unlink it.
// mkstemp overwrites the X's in place, so path must be a writable array and not a pointer to a
// literal. The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::string scratchFile(const Bytes& bytes) {
    char path[] = "/tmp/corelength-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    return path;
}

// exeCoreLength takes a path, so the bytes go through a real file, which is unlinked before the
// length is returned.
int32_t coreLengthOf(const Bytes& bytes) {
    std::string path = scratchFile(bytes);
    int32_t length = exeCoreLength(path.c_str());
    unlink(path.c_str());
    return length;
}

// Stores the low size bytes of value one at a time, so the result does not depend on the host's
// byte order: 0x1234 in two bytes becomes 34 12, or 12 34 when big is set. Bytes that would land
// past the end of b are dropped, which lets craftElf lay out a table that the file size then cuts
// short.
void put(Bytes& b, uint64_t offset, uint64_t value, int size, bool big) {
    for (int i = 0; i < size; i++)
        if (offset + i < b.size()) b[offset + (big ? size - 1 - i : i)] = uint8_t(value >> (8 * i));
}

// The part of a program header that a case chooses: where the segment lies in the file and how
// many bytes it takes there. craftElf derives the memory size from fileSize.
struct Segment {
    uint64_t offset, fileSize;
};
// The part of a section header that a case chooses. Lists of sections start with {0, 0, 0}, the
// null entry ELF reserves at index 0.
struct Section {
    uint32_t type;
    uint64_t offset, size;
};
// ELF's sh_type values. A nobits section (such as .bss) states a size but takes no room in the
// file.
constexpr uint32_t progbits = 1, nobits = 8;

// One crafted ELF file and the length expected for it. wide selects ELF64 over ELF32, big selects
// big-endian over little-endian, and an expected length of 0 means the file is refused.
struct ElfCase {
    const char* name;
    bool wide, big;
    uint64_t phOff;
    std::vector<Segment> segments;
    uint64_t shOff;
    std::vector<Section> sections;
    size_t fileSize;  // the file is cut here (tables past it are missing)
    int32_t expected;
    bool countsInSection0 = false;  // e_shnum 0, the count in section 0's sh_size
};

// Lays the headers out with distinct offsets, so a field read from the wrong
// place or in the wrong byte order gives a wrong length.
Bytes craftElf(const ElfCase& c) {
    // The filler is not zero, so a gap or a program header field that is left unset reads as a
    // large wrong number, not as a harmless 0.
    Bytes b(c.fileSize, 0xEE);
    // Width of the address, offset and size fields. Offsets below are written in terms of w so
    // that one expression serves both classes: 24 + w is 32 in ELF64 and 28 in ELF32, the place of
    // e_phoff in each.
    const int w = c.wide ? 8 : 4;
    const bool be = c.big;
    const uint64_t ehSize = c.wide ? 64 : 52, phEnt = c.wide ? 56 : 32, shEnt = c.wide ? 64 : 40;
    // The minimum keeps the fill inside b when the file is shorter than its own header, as in the
    // 40-byte case.
    std::fill(b.begin(), b.begin() + std::min<size_t>(ehSize, b.size()), 0);
    const uint8_t ident[] = {0x7f, 'E', 'L', 'F', uint8_t(c.wide ? 2 : 1), uint8_t(be ? 2 : 1), 1};
    for (size_t i = 0; i < sizeof ident && i < b.size(); i++) b[i] = ident[i];
    put(b, 16, 2, 2, be);  // ET_EXEC
    put(b, 24 + w, c.phOff, w, be);
    put(b, 24 + 2 * w, c.shOff, w, be);
    // Start of the two-byte fields that close the header, behind three w-wide fields from offset
    // 24 and the four bytes of e_flags: 52 in ELF64, 40 in ELF32.
    const uint64_t tail = 24 + 3 * w + 4;
    put(b, tail, ehSize, 2, be);
    put(b, tail + 2, phEnt, 2, be);
    put(b, tail + 4, c.segments.size(), 2, be);
    put(b, tail + 6, shEnt, 2, be);
    put(b, tail + 8, c.countsInSection0 ? 0 : c.sections.size(), 2, be);
    for (size_t i = 0; i < c.segments.size(); i++) {
        uint64_t at = c.phOff + i * phEnt;
        put(b, at, 1, 4, be);  // PT_LOAD
        // Not simply a matter of width: ELF64 has p_flags right behind p_type, which moves the
        // offset to 8, while ELF32 keeps p_flags near the end.
        put(b, at + (c.wide ? 8 : 4), c.segments[i].offset, w, be);
        put(b, at + (c.wide ? 16 : 8), 0x400000, w, be);
        put(b, at + (c.wide ? 32 : 16), c.segments[i].fileSize, w, be);
        // The memory size exceeds the file size by 0x9000, so a reader that takes p_memsz for
        // p_filesz gets too long a result.
        put(b, at + (c.wide ? 40 : 20), c.segments[i].fileSize + 0x9000, w, be);
    }
    for (size_t i = 0; i < c.sections.size(); i++) {
        uint64_t at = c.shOff + i * shEnt;
        // Clears the 0xEE filler from the whole entry first. It goes through put so that an entry
        // past the cut is skipped.
        for (uint64_t k = 0; k < shEnt; k++) put(b, at + k, 0, 1, be);
        put(b, at + 4, c.sections[i].type, 4, be);
        put(b, at + 8 + w, 0x400000, w, be);
        put(b, at + 8 + 2 * w, c.sections[i].offset, w, be);
        put(b, at + 8 + 3 * w, c.sections[i].size, w, be);
    }
    // Has to come after the loop, which writes section 0's own size of 0 into the same field.
    if (c.countsInSection0) put(b, c.shOff + 8 + 3 * w, c.sections.size(), w, be);
    return b;
}

class ElfCoreLength : public testing::TestWithParam<ElfCase> {};

// The expected length is the largest end among headers, tables and contents. In
// Elf64LeSectionTableLast the segments end at 0x1234 and the sections at 0x12cd, but the table of
// three entries ends at 0x1300 + 192 = 0x13c0, so that wins. Bytes added behind must not change
// the answer.
TEST_P(ElfCoreLength, IsTheFurthestEndTheHeadersAccountFor) {
    const ElfCase& c = GetParam();
    Bytes elf = craftElf(c);
    EXPECT_EQ(coreLengthOf(elf), c.expected);
    // A refused file is not lengthened: the added bytes could fill in the header or table whose
    // absence is the point of the case.
    if (c.expected == 0) return;
    for (size_t trailing : {1, 3, 4, 5000}) {
        Bytes longer = elf;
        longer.insert(longer.end(), trailing, 'F');
        EXPECT_EQ(coreLengthOf(longer), c.expected) << trailing << " bytes behind";
    }
}

// ELF64: ehdr 64, phdr 56, shdr 64. ELF32: ehdr 52, phdr 32, shdr 40.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ElfCoreLength,
    testing::Values(
        ElfCase{"Elf64LeSectionTableLast",
                true,
                false,
                64,
                {{0, 0x300}, {0x1000, 0x234}},
                0x1300,
                {{0, 0, 0}, {progbits, 0x1000, 0x234}, {progbits, 0x1234, 0x99}},
                0x1300 + 3 * 64,
                0x1300 + 3 * 64},
        ElfCase{"Elf32BeSegmentLast", false, true, 52, {{0, 0x100}, {0x200, 0x777}}, 0, {}, 0x977, 0x977},
        ElfCase{"Elf64BeSectionBehindTable",
                true,
                true,
                64,
                {{0, 0x200}},
                0x400,
                {{0, 0, 0}, {progbits, 0x600, 0x123}},
                0x723,
                0x723},
        ElfCase{"Elf32LeNobitsHasNoFileContents",
                false,
                false,
                52,
                {{0, 0x200}},
                0x300,
                {{0, 0, 0}, {progbits, 0x200, 0x100}, {nobits, 0x300, 0x10000}},
                0x300 + 3 * 40,
                0x300 + 3 * 40},
        ElfCase{"Elf32LeProgramTableLast", false, false, 0x500, {{0, 0x80}, {0x80, 0x80}}, 0, {}, 0x540, 0x540},
        ElfCase{"Elf64LeHeaderOnly", true, false, 0, {}, 0, {}, 64, 64},
        ElfCase{"Elf32BeHeaderOnly", false, true, 0, {}, 0, {}, 52, 52},
        ElfCase{"Elf64LeCountInSection0",
                true,
                false,
                64,
                {{0, 0x100}},
                0x200,
                {{0, 0, 0}, {progbits, 0x100, 0x100}},
                0x200 + 2 * 64,
                0x200 + 2 * 64,
                true},
        ElfCase{"Elf64LeProgramTableCut", true, false, 64, {{0, 0x100}, {0x100, 0x100}}, 0, {}, 100, 0},
        ElfCase{
            "Elf32BeSectionTableCut", false, true, 52, {{0, 0x100}}, 0x100, {{0, 0, 0}, {progbits, 0, 8}}, 0x130, 0},
        ElfCase{"Elf64HeaderCut", true, false, 0, {}, 0, {}, 40, 0}),
    [](const testing::TestParamInfo<ElfCase>& info) { return std::string(info.param.name); });

// Starts from a bare header that the Layouts cases accept with length 64, so the one changed byte
// is what causes the refusal.
TEST(ElfCoreLengthRefuses, UnknownClassOrByteOrder) {
    ElfCase c{"", true, false, 0, {}, 0, {}, 64, 64};
    Bytes elf = craftElf(c);
    elf[4] = 3;
    EXPECT_EQ(coreLengthOf(elf), 0);
    // Built afresh so that the class byte is valid again and the byte order alone is wrong.
    elf = craftElf(c);
    elf[5] = 0;
    EXPECT_EQ(coreLengthOf(elf), 0);
}

// 0x7fffff00 + 0x200 is 0x80000100, just past the largest int32_t, 0x7fffffff. The file is 120
// bytes long, enough for the header and its one program header, so no table is cut.
TEST(ElfCoreLengthRefuses, AnEndBeyond32Bits) {
    ElfCase c{"", true, false, 64, {{0x7fffff00, 0x200}}, 0, {}, 64 + 56, 0};
    EXPECT_EQ(coreLengthOf(craftElf(c)), 0);
}

// The two size fields of a DOS header: the number of 512-byte pages, and the bytes used in the
// last one, where 0 means that it is full.
struct MzCase {
    uint16_t lastPageBytes, pages;
    int32_t expected;
};

class MzCoreLength : public testing::TestWithParam<MzCase> {};

// The length is (pages - 1) * 512 + lastPageBytes: 37 pages with 473 in the last give 36 * 512 +
// 473 = 18905. The first check uses a file of just six bytes, so the answer comes from the header
// and not from the file's size.
TEST_P(MzCoreLength, IsTheLoadImage) {
    const MzCase& c = GetParam();
    Bytes mz = {
        'M', 'Z', uint8_t(c.lastPageBytes), uint8_t(c.lastPageBytes >> 8), uint8_t(c.pages), uint8_t(c.pages >> 8)};
    EXPECT_EQ(coreLengthOf(mz), c.expected);
    mz.resize(70000, 'F');  // what lies behind the header changes nothing
    EXPECT_EQ(coreLengthOf(mz), c.expected);
}

// The last two pairs are refused: a last page cannot hold 512 bytes by this count, and with 0
// pages there is no last page.
INSTANTIATE_TEST_SUITE_P(Headers, MzCoreLength,
                         testing::Values(MzCase{473, 37, 18905}, MzCase{100, 1, 100}, MzCase{511, 128, 65535},
                                         MzCase{1, 1, 1}, MzCase{0, 2, 1024},  // last page full
                                         MzCase{10, 300, 153098},              // past 64 KiB
                                         MzCase{512, 1, 0}, MzCase{100, 0, 0}),
                         [](const auto& info) {
                             // gtest wants unique alphanumeric names, so both fields go in, as in
                             // Pages37Last473; the page count alone repeats.
                             return "Pages" + std::to_string(info.param.pages) + "Last" +
                                    std::to_string(info.param.lastPageBytes);
                         });

// Refusal is the return value 0, whether the content is wrong, the header is too short or the path
// is missing or a directory. Five bytes are one fewer than the six that suffice in MzCoreLength.
TEST(CoreLengthRefuses, WhatIsNoExecutableOrCannotBeRead) {
    EXPECT_EQ(coreLengthOf({}), 0);
    EXPECT_EQ(coreLengthOf({'M', 'Z', 100, 0, 1}), 0);  // five bytes
    EXPECT_EQ(coreLengthOf({'F', 'O', 'R', 'M', 0, 0, 0, 4, 'P', 'B', 'M', ' '}), 0);
    EXPECT_EQ(coreLengthOf({0x7f, 'E', 'L', 'F', 2, 1, 1}), 0);
    EXPECT_EQ(exeCoreLength("/nonexistent/vgashow"), 0);
    EXPECT_EQ(exeCoreLength("/tmp"), 0);
}

// A failed stat gives -1, which cannot be mistaken for the 0 that exeCoreLength returns on
// refusal.
long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Checks a real linker's layout next to the crafted ones. With nothing appended, the core length
// has to equal the file's size.
TEST(BuiltProgram, CoreIsTheWholeFileStrippedOrNotAndWithDataBehind) {
    const std::string exe = VGASHOW_EXE;
    ASSERT_GT(fileSize(exe), 0);
    EXPECT_EQ(exeCoreLength(exe.c_str()), fileSize(exe));

    char dir[] = "/tmp/corelength-built-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string stripped = std::string(dir) + "/stripped", longer = std::string(dir) + "/longer";
    ASSERT_EQ(std::system((std::string(STRIP) + " -o " + stripped + " " + exe).c_str()), 0);
    // Shows that stripping did remove something, so the next check sees a different layout.
    EXPECT_LT(fileSize(stripped), fileSize(exe));
    EXPECT_EQ(exeCoreLength(stripped.c_str()), fileSize(stripped));
    for (const std::string& core : {exe, stripped}) {
        // cp overwrites the file from the round before, so the 7957 random bytes do not pile up.
        ASSERT_EQ(std::system(("cp " + core + " " + longer + " && head -c 7957 /dev/urandom >>" + longer).c_str()), 0);
        EXPECT_EQ(exeCoreLength(longer.c_str()), fileSize(core));
    }
    std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
