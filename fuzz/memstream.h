// SPDX-License-Identifier: MIT
#pragma once
// A read-only stdio stream over bytes that seeks like a file: past the end is
// allowed and reads there meet the end of the data (fmemopen refuses such
// seeks, which the reader's walk makes).
#include <cstdint>
#include <cstdio>
#include <cstring>

struct MemStreamCookie {
    const uint8_t* data;
    size_t size;
    off64_t pos;
};

inline ssize_t memStreamRead(void* c, char* buf, size_t n) {
    auto* m = static_cast<MemStreamCookie*>(c);
    if (m->pos >= off64_t(m->size)) return 0;
    size_t left = m->size - size_t(m->pos);
    if (n > left) n = left;
    memcpy(buf, m->data + m->pos, n);
    m->pos += off64_t(n);
    return ssize_t(n);
}

inline int memStreamSeek(void* c, off64_t* offset, int whence) {
    auto* m = static_cast<MemStreamCookie*>(c);
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : off64_t(m->size);
    if (*offset < -base) return -1;
    m->pos = base + *offset;
    *offset = m->pos;
    return 0;
}

inline FILE* openMemStream(MemStreamCookie& cookie) {
    cookie_io_functions_t io{memStreamRead, nullptr, memStreamSeek, nullptr};
    return fopencookie(&cookie, "rb", io);
}
