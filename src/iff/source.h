// SPDX-License-Identifier: MIT
#pragma once
// The reader's input: bytes in memory or from a stdio file through a buffer
// this struct owns, so a get is a pointer compare and the row unpackers take
// whole packets where they lie. The caller keeps one source for a whole file,
// so bytes read ahead of one FORM are still there for the next, also on a
// pipe.
//
// The stream rules the reader is written to: a get gives 0-255, or -1 at the
// end of the data; a get or block read that meets the end sets `eof`, and
// any seek clears it; positions are 64-bit and may lie past the end, where
// every read meets the end. On a file that cannot seek (a pipe), a seek
// forward reads and drops the bytes, and a seek back succeeds only into the
// last sourceLookback bytes read.
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t sourceBlock = 65536;
constexpr size_t sourceLookback = 65536;

struct ByteSource {
    const uint8_t* ptr = nullptr;   // next byte
    const uint8_t* end = nullptr;   // end of the bytes at hand
    const uint8_t* base = nullptr;  // first byte at hand, at position basePos
    int64_t basePos = 0;
    int64_t beyond = 0;  // how far past the data's end the position lies
    const uint8_t* memory = nullptr;
    size_t memorySize = 0;
    FILE* file = nullptr;  // none: the source is memory
    bool canSeek = true;
    bool eof = false;
    int readError = 0;      // errno of a failed read, which ended the data
    const char* name = "";  // for messages
    // What one fread asks for and what a pipe keeps behind, at most the
    // sizes above; tests make them small to reach the edges with few bytes.
    size_t block = sourceBlock;
    size_t lookback = sourceLookback;
    uint8_t buffer[sourceLookback + sourceBlock];
};

// Starts at the file's current position; the source reads the file from
// then on, and closeSource closes it.
void sourceOfFile(ByteSource& s, FILE* file, const char* name);
void sourceOfMemory(ByteSource& s, const uint8_t* data, size_t size, const char* name = "");

int getByteSlow(ByteSource& s);
inline int getByte(ByteSource& s) { return s.ptr < s.end ? *s.ptr++ : getByteSlow(s); }

// Up to n bytes; fewer, with eof set, when the data ends.
size_t readBlock(ByteSource& s, uint8_t* dest, size_t n);

// Fetches more bytes to hand when none are left; false at the end of the data.
bool refillSource(ByteSource& s);

inline int64_t sourceTell(const ByteSource& s) { return s.basePos + (s.ptr - s.base) + s.beyond; }

// Absolute; false when the position cannot be reached (before 0, or back on
// a pipe past what it keeps), the source then as it was.
bool seekSource(ByteSource& s, int64_t position);

// The file's fclose result (0 or -1); 0 for memory.
int closeSource(ByteSource& s);
