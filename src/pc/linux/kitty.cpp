// SPDX-License-Identifier: MIT
#include "kitty.h"

#include <cstdio>
#include <dlfcn.h>
#include <vector>

#include "scaler.h"
#include "termquery.h"

namespace {

// zlib's compress2 and compressBound, loaded at need as SDL is: the viewer
// itself needs only the C library.
using Compress = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long, int);
using Bound = unsigned long (*)(unsigned long);
// A null compress means there is no zlib to use. The library is never closed, as the pointers into
// it are kept until the program ends.
struct Zlib {
    Compress compress = nullptr;
    Bound bound = nullptr;
    Zlib() {
        void* lib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        compress = reinterpret_cast<Compress>(dlsym(lib, "compress2"));
        bound = reinterpret_cast<Bound>(dlsym(lib, "compressBound"));
        // Callers test compress alone, so a missing bound has to clear it too.
        if (!compress || !bound) compress = nullptr;
    }
};

// Loaded on the first call only; a failed load is remembered and not tried again.
const Zlib& zlib() {
    static const Zlib z;
    return z;
}

// Three bytes become four digits, a short last group being filled up with '='. A lone 0xFF makes v
// 0xFF0000, whose first two digits are 63 and 48: "/w==".
void appendBase64(std::string& out, const uint8_t* data, size_t length) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < length; i += 3) {
        uint32_t v = uint32_t(data[i]) << 16;
        if (i + 1 < length) v |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < length) v |= data[i + 2];
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < length ? digits[v >> 6 & 63] : '=';
        out += i + 2 < length ? digits[v & 63] : '=';
    }
}

void appendCommand(std::string& out, const std::string& command, bool passThrough) {
    if (passThrough)
        appendPassThrough(out, command.data(), command.size());
    else
        out += command;
}

}  // namespace

void encodeKitty(const uint32_t* picture, int offsetX, int offsetY, int w, int h, int id, bool passThrough,
                 std::string& out) {
    AxisMap columns = mapAxis(320, 0, w, PictureScale::sharp), rows = mapAxis(200, 0, h, PictureScale::sharp);
    std::vector<uint32_t> scaled(size_t(w) * size_t(h));
    scalePicture(columns, rows, picture, 320, {0, 0, 320, 200}, scaled.data(), w);
    std::vector<uint8_t> rgb(scaled.size() * 3);
    for (size_t i = 0; i < scaled.size(); ++i) {
        rgb[3 * i] = uint8_t(scaled[i] >> 16);
        rgb[3 * i + 1] = uint8_t(scaled[i] >> 8);
        rgb[3 * i + 2] = uint8_t(scaled[i]);
    }
    const uint8_t* data = rgb.data();
    size_t length = rgb.size();
    std::vector<uint8_t> deflated;
    bool compressed = false;
    if (const Zlib& z = zlib(); z.compress) {
        // The bound is the worst case, so the buffer always suffices. compress2 then puts the real
        // length into size, while deflated keeps its full size: only length says how much to send.
        unsigned long size = z.bound(length);
        deflated.resize(size);
        // Level 1 is the quickest. On failure data and length still describe the raw pixels, and
        // o=z is left out below.
        if (z.compress(deflated.data(), &size, data, length, 1) == 0) {
            data = deflated.data();
            length = size;
            compressed = true;
        }
    }
    std::string payload;
    appendBase64(payload, data, length);
    char head[160];
    // C=1 leaves the cursor in place, and q=2 keeps the terminal from answering, as its replies
    // would arrive among the keys.
    std::snprintf(head, sizeof head, "a=T,f=24,s=%d,v=%d,X=%d,Y=%d,C=1,q=2,i=%d%s", w, h, offsetX, offsetY, id,
                  compressed ? ",o=z" : "");
    // Only the first chunk carries the head; m=1 announces another. 4096 is a multiple of 4, so no
    // group of digits is split: 10000 digits go as 4096, 4096 and 1808.
    for (size_t at = 0; at < payload.size() || at == 0; at += 4096) {
        bool more = at + 4096 < payload.size();
        std::string command = "\x1b_G";
        if (at == 0) command += head, command += ',';
        command += more ? "m=1;" : "m=0;";
        command.append(payload, at, 4096);
        command += "\x1b\\";
        appendCommand(out, command, passThrough);
    }
}

void appendKittyDelete(int id, bool passThrough, std::string& out) {
    char command[64];
    std::snprintf(command, sizeof command, "\x1b_Ga=d,d=I,i=%d,q=2\x1b\\", id);
    appendCommand(out, command, passThrough);
}
