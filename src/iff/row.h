#pragma once
// Where the bytes of one BODY row go. A row is seen as segments of `stride`
// bytes (a plane row of an ILBM, the whole row of a PBM); of the first
// `segments` segments the first `keep` bytes are stored, packed together at
// dest + segment * keep. Everything else is read and dropped, so a row of
// any length is consumed whole and nothing is written beyond
// segments * keep bytes.
#include <cstdint>
#include <cstdio>

struct RowWindow {
    uint8_t* dest;
    uint32_t stride;
    uint32_t keep;
    uint32_t segments;
};

void unpackRow(FILE* stream, int32_t count, const RowWindow& window);
void readRawRow(FILE* stream, uint32_t count, const RowWindow& window);
