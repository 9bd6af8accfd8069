// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC and AVIF through libheif: the primary picture, turned as its
// transformations say (libheif applies them, and HEIF's own rotation takes
// the place of EXIF's). The library gives a whole frame only.
#include <cctype>

#include <libheif/heif.h>

#include "readers.h"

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

}  // namespace

bool readHeif(FILE* file, Conversion& c, std::string& why) {
    static const heif_reader reader = {1, position, readBytes, seekTo, waitFor};
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    bool ok = false;
    if (!failed(heif_context_read_from_reader(context, &reader, file, nullptr), why) &&
        !failed(heif_context_get_primary_image_handle(context, &handle), why)) {
        // The size as shown: libheif turns the picture while it decodes.
        int w = heif_image_handle_get_width(handle), h = heif_image_handle_get_height(handle);
        bool alpha = heif_image_handle_has_alpha_channel(handle);
        double scale;
        ok = planPicture(c, SourceShape{w, h, 1, 1}, scale, why) &&
             startRows(c, w, h, size_t(w) * h * ((alpha ? 4 : 3) + 2), why);
        if (ok)
            ok = !failed(heif_decode_image(handle, &image, heif_colorspace_RGB,
                                           alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr),
                         why);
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
