// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC and AVIF through libheif: the primary picture, turned as its
// transformations say (libheif applies them, and HEIF's own rotation takes
// the place of EXIF's). The library gives a whole frame only.
//
// libheif hands the coded picture to dav1d (AV1) or libde265 (HEVC) as it
// is, and these decode a frame of whatever size the stream says, however
// small the size the file gives in its header: a 3 KB file of 14000 x 14000
// would cost 2.5 GB. So the decoders are called here on their way in (the
// program defines the function libheif calls, and calls the library's own):
// a frame may be no larger than the picture, and what dav1d would print
// goes into the picture's one line instead.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <dlfcn.h>

#include <dav1d/dav1d.h>
#include <libde265/de265.h>
#include <libheif/heif.h>

#include "readers.h"

namespace {

// What the decoders of the picture this thread decodes may do, and what they said.
struct DecoderWatch {
    long long framePixels = 0;  // 0: no picture of ours
    bool tooLarge = false;
    std::string said;
};
thread_local DecoderWatch watch;

void dav1dSaid(void*, const char* format, va_list args) {
    char text[256];
    vsnprintf(text, sizeof text, format, args);
    std::string line = text;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (watch.said.empty()) watch.said = line;
    if (line.find("exceeds limit") != std::string::npos) watch.tooLarge = true;
}

// HEVC's bits, their emulation prevention bytes taken out.
struct Bits {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    bool over = false;
    unsigned bit() {
        if (at >= bytes.size() * 8) {
            over = true;
            return 0;
        }
        unsigned b = (bytes[at / 8] >> (7 - at % 8)) & 1;
        ++at;
        return b;
    }
    uint32_t bits(int n) {
        uint32_t v = 0;
        while (n--) v = v << 1 | bit();
        return v;
    }
    uint32_t golomb() {
        int zeros = 0;
        while (!bit() && !over)
            if (++zeros > 31) {
                over = true;
                return 0;
            }
        return uint32_t((uint64_t(1) << zeros) - 1 + bits(zeros));
    }
};

// The size a sequence parameter set gives its pictures; false when it is not one.
bool spsSize(const uint8_t* nal, size_t n, uint32_t& width, uint32_t& height) {
    if (n < 3 || ((nal[0] >> 1) & 63) != 33) return false;
    Bits b;
    for (size_t i = 2, zeros = 0; i < n && b.bytes.size() < 256; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        b.bytes.push_back(nal[i]);
    }
    b.bits(4);
    int subLayers = int(b.bits(3));
    b.bits(1);
    b.bits(96);  // the general profile, tier and level
    bool profile[8] = {}, level[8] = {};
    for (int i = 0; i < subLayers; ++i) profile[i] = b.bit(), level[i] = b.bit();
    if (subLayers > 0)
        for (int i = subLayers; i < 8; ++i) b.bits(2);
    for (int i = 0; i < subLayers; ++i) b.bits((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
    b.golomb();
    if (b.golomb() == 3) b.bit();
    width = b.golomb();
    height = b.golomb();
    return !b.over;
}

}  // namespace

extern "C" {

// libheif opens dav1d for each picture: with a frame size limit and a logger.
int dav1d_open(Dav1dContext** context, const Dav1dSettings* settings) {
    static const auto open = reinterpret_cast<int (*)(Dav1dContext**, const Dav1dSettings*)>(
        dlsym(RTLD_NEXT, "dav1d_open"));
    if (!open) return -1;
    Dav1dSettings ours = *settings;
    ours.logger.callback = dav1dSaid;
    if (watch.framePixels > 0) ours.frame_size_limit = unsigned(std::min<long long>(watch.framePixels, UINT32_MAX));
    return open(context, &ours);
}

// libheif gives libde265 the parameter sets first: one that makes pictures
// larger than the file's goes no further.
de265_error de265_push_NAL(de265_decoder_context* decoder, const void* data, int length, de265_PTS pts,
                           void* userData) {
    static const auto push = reinterpret_cast<de265_error (*)(de265_decoder_context*, const void*, int, de265_PTS,
                                                              void*)>(dlsym(RTLD_NEXT, "de265_push_NAL"));
    if (!push) return DE265_ERROR_LIBRARY_INITIALIZATION_FAILED;
    uint32_t w, h;
    if (watch.framePixels > 0 && length > 0 && spsSize(static_cast<const uint8_t*>(data), size_t(length), w, h) &&
        (long long)w * h > watch.framePixels) {
        watch.tooLarge = true;
        return DE265_ERROR_IMAGE_BUFFER_FULL;
    }
    return push(decoder, data, length, pts, userData);
}

}  // extern "C"

namespace {

int64_t position(void* file) { return std::ftell(static_cast<FILE*>(file)); }
int readBytes(void* data, size_t size, void* file) {
    return std::fread(data, 1, size, static_cast<FILE*>(file)) == size ? 0 : -1;
}
int seekTo(int64_t at, void* file) { return std::fseek(static_cast<FILE*>(file), long(at), SEEK_SET); }
heif_reader_grow_status waitFor(int64_t size, void* file) {
    auto* f = static_cast<FILE*>(file);
    long here = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return size <= end ? heif_reader_grow_status_size_reached : heif_reader_grow_status_size_beyond_eof;
}

bool failed(const heif_error& e, std::string& why) {
    if (e.code == heif_error_Ok) return false;
    // libheif's messages may end in a line break.
    std::string message = e.message ? e.message : "";
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
    why = e.code == heif_error_Memory_allocation_error ? std::string("too large for the memory available")
                                                       : "damaged HEIC or AVIF picture (" + message + ")";
    return true;
}

// The decoders' limits for the picture, for as long as it decodes.
struct Watched {
    explicit Watched(long long pixels) { watch = DecoderWatch{pixels, false, {}}; }
    ~Watched() { watch = DecoderWatch{}; }
};

}  // namespace

bool readHeif(FILE* file, Conversion& c, std::string& why) {
    static const heif_reader reader = {1, position, readBytes, seekTo, waitFor};
    heif_context* context = heif_context_alloc();
    // Pictures are decoded side by side already: a grid's tiles one by one.
    heif_context_set_max_decoding_threads(context, 0);
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    bool ok = false;
    if (!failed(heif_context_read_from_reader(context, &reader, file, nullptr), why) &&
        !failed(heif_context_get_primary_image_handle(context, &handle), why)) {
        // The size as shown: libheif turns the picture while it decodes.
        int w = heif_image_handle_get_width(handle), h = heif_image_handle_get_height(handle);
        bool alpha = heif_image_handle_has_alpha_channel(handle);
        // The decoder's frames (up to three planes, two bytes a sample past
        // 8 bits), libheif's copy of them and the RGB picture made of that:
        // 13 bytes a pixel as measured at 8 bits, 20 past them.
        bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
        size_t perPixel = (deep ? 20 : 13) + (alpha ? 3 : 0);
        double scale;
        ok = planPicture(c, SourceShape{w, h, 1, 1}, scale, why) &&
             startRows(c, w, h, size_t(w) * h * perPixel, why);
        if (ok) {
            // A frame as large as the picture as stored, with room for a
            // coded size rounded up to whole blocks.
            int storedW = std::max(heif_image_handle_get_ispe_width(handle), std::max(w, h));
            int storedH = std::max(heif_image_handle_get_ispe_height(handle), std::max(w, h));
            Watched watched((long long)(storedW + 64) * (storedH + 64));
            ok = !failed(heif_decode_image(handle, &image, heif_colorspace_RGB,
                                           alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr),
                         why);
            if (!ok && watch.tooLarge)
                why = "damaged HEIC or AVIF picture (it holds a frame larger than its " + std::to_string(w) + " × " +
                      std::to_string(h) + " pixels)";
            else if (!ok && !watch.said.empty())
                why = why.substr(0, why.size() - (why.back() == ')')) + "; " + watch.said + ")";
        }
        if (ok) {
            int stride;
            const uint8_t* pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            if (!pixels || heif_image_get_width(image, heif_channel_interleaved) != w ||
                heif_image_get_height(image, heif_channel_interleaved) != h) {
                why = "damaged HEIC or AVIF picture";
                ok = false;
            }
            for (int y = 0; ok && y < h; ++y) addRow(c, y, pixels + size_t(y) * stride, alpha ? 4 : 3);
        }
    }
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
    return ok;
}
