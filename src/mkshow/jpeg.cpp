// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG through libjpeg-turbo, decoded in the DCT domain at the smallest of
// its scales 1/8, 2/8, 4/8 and 8/8 that still gives the resampler enough of
// it across and down (convert.cpp), so a 48-megapixel photo is decoded at 1/8
// and never held at full size.
#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "exif.h"
#include "readers.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

// Every scan of a progressive JPEG passes over all of the picture's blocks,
// even one that holds nothing (a few bytes say "no change" for any number of
// blocks), so a small file of thousands of scans takes minutes. Encoders
// write about ten; libjpeg sets no bound of its own.
constexpr int maxScans = 100;

struct Progress {
    jpeg_progress_mgr base;
    ErrorManager* errors;
};

void onProgress(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number <= maxScans) return;
    auto* p = reinterpret_cast<Progress*>(info->progress);
    std::snprintf(p->errors->message, sizeof p->errors->message, "more than %d scans", maxScans);
    longjmp(p->errors->escape, 1);
}

void failed(j_common_ptr info) {
    auto* e = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, e->message);
    longjmp(e->escape, 1);
}

// A picture cut short is refused rather than shown half grey; lesser
// complaints (stray bytes before a marker) are common in photos that decode
// well, and pass.
void warned(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) failed(info);
}

// The file in pieces of 64 KB: libjpeg's Huffman decoder takes its fast path
// only while a block's worth of bytes (512) is at hand, so with its own
// source's 4 KB an eighth of a photo went the slow way.
constexpr size_t sourceBytes = 64 << 10;

struct Source {
    jpeg_source_mgr base;
    FILE* file;
    JOCTET* buffer;
    bool started;
};

void startSource(j_decompress_ptr info) { reinterpret_cast<Source*>(info->src)->started = false; }

boolean fillSource(j_decompress_ptr info) {
    auto* s = reinterpret_cast<Source*>(info->src);
    size_t got = std::fread(s->buffer, 1, sourceBytes, s->file);
    if (got == 0) {
        // As libjpeg's own source does: an empty file fails; one cut short
        // warns (which refuses it, warned) and ends the picture.
        if (!s->started) ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        got = 2;
    }
    s->base.next_input_byte = s->buffer;
    s->base.bytes_in_buffer = got;
    s->started = true;
    return TRUE;
}

void skipSource(j_decompress_ptr info, long bytes) {
    jpeg_source_mgr* src = info->src;
    if (bytes <= 0) return;
    while (size_t(bytes) > src->bytes_in_buffer) {
        bytes -= long(src->bytes_in_buffer);
        fillSource(info);
    }
    src->next_input_byte += bytes;
    src->bytes_in_buffer -= size_t(bytes);
}

void endSource(j_decompress_ptr) {}

// From libjpeg's own pool, freed with it also when it gives up.
void sourceFrom(jpeg_decompress_struct& info, FILE* file) {
    auto common = reinterpret_cast<j_common_ptr>(&info);
    auto* s = static_cast<Source*>((*info.mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(Source)));
    s->buffer = static_cast<JOCTET*>((*info.mem->alloc_large)(common, JPOOL_PERMANENT, sourceBytes));
    s->file = file;
    s->started = false;
    s->base.init_source = startSource;
    s->base.fill_input_buffer = fillSource;
    s->base.skip_input_data = skipSource;
    s->base.resync_to_restart = jpeg_resync_to_restart;
    s->base.term_source = endSource;
    s->base.bytes_in_buffer = 0;
    s->base.next_input_byte = nullptr;
    info.src = &s->base;
}

int orientationOf(jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 14 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return exifOrientation(m->data + 6, m->data_length - 6);
    return 1;
}

// Whether the scans still to come can change the picture by no more than
// `slack` in any coefficient that matters, decoded at `eighths`/8 and
// reduced `reduction` times from its full size to the screen: every such
// coefficient has been seen and lacks at most its lowest bits, worth that
// little at its quantisation step.
bool fineEnough(const jpeg_decompress_struct& info, int eighths, double reduction) {
    // Such a coefficient moves a pixel by under one level before the
    // reduction averages it away: nothing to see, while on photos of the
    // highest quality it spares half of the decoding (their refinement scans
    // are most of the file).
    constexpr int slack = 3;
    // Where each coefficient of a scan's zigzag order lies in the block.
    static constexpr int natural[DCTSIZE2] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                              12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                              35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                              58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // Where a screen pixel takes a whole block or more each way, what lies
    // above the block's three lowest diagonals of frequencies (waves of seven
    // pixels or shorter) is averaged away by the reduction, but for a small
    // share in linear light: 0.1 and 0.7 dB of PSNR on the two photos where
    // it applies, nothing to see, while its scan is half the decoding. At 1/8
    // only the DC is read at all. Coefficient (u, v) matters if u + v <
    // diagonals.
    int diagonals = eighths == 1 ? 1 : reduction >= DCTSIZE ? 3 : 2 * DCTSIZE;
    if (!info.coef_bits) return false;
    for (int c = 0; c < info.num_components; ++c) {
        const JQUANT_TBL* q = info.comp_info[c].quant_table;
        if (!q) return false;
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (natural[k] / DCTSIZE + natural[k] % DCTSIZE >= diagonals) continue;
            int bits = info.coef_bits[c][k];
            if (bits < 0 || bits > 8 || ((1 << bits) - 1) * q->quantval[natural[k]] > slack) return false;
        }
    }
    return true;
}

}  // namespace

bool readJpeg(FILE* file, Conversion& c, std::string& why) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = failed;
    errors.base.emit_message = warned;
    Progress progress;
    progress.base.progress_monitor = onProgress;
    progress.errors = &errors;
    if (setjmp(errors.escape)) {
        why = std::string("damaged JPEG (") + errors.message + ")";
        if (std::strstr(errors.message, "nsufficient memory")) why = "too large for the memory available";
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress.base;
    sourceFrom(info, file);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);

    SourceShape shape{int(info.image_width), int(info.image_height), orientationOf(info), 1};
    double scale;
    if (!planPicture(c, shape, scale, why)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // libjpeg-turbo has vector code for the scales 1/8, 2/8, 4/8 and 8/8
    // only: the others, in plain C, take longer than the next of those four
    // does with the reduction of its extra pixels.
    int eighths = 1;
    while (eighths < 8 && eighths < 8 * scale) eighths *= 2;
    info.scale_num = unsigned(eighths);
    info.scale_denom = 8;
    // Adobe's CMYK JPEGs store the inks inverted; libjpeg says which it saw.
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    // The reduction that follows smooths the colours' half-size planes more
    // than libjpeg's own upsampling could (PSNR the same with or without
    // it), and without it libjpeg takes its faster merged path.
    info.do_fancy_upsampling = FALSE;
    jpeg_calc_output_dimensions(&info);

    // A progressive JPEG, and one whose components come in scans of their
    // own, keep every coefficient of the picture until the last scan; others
    // hold a few rows of blocks.
    size_t decoder = size_t(info.output_width) * info.output_components * 64 * 4;
    if (info.progressive_mode || info.buffered_image || info.comps_in_scan < info.num_components) {
        size_t blocks = 0;
        for (int i = 0; i < info.num_components; ++i)
            blocks += size_t((info.image_width * info.comp_info[i].h_samp_factor + info.max_h_samp_factor * 8 - 1) /
                             (info.max_h_samp_factor * 8)) *
                      ((info.image_height * info.comp_info[i].v_samp_factor + info.max_v_samp_factor * 8 - 1) /
                       (info.max_v_samp_factor * 8));
        decoder += blocks * 64 * sizeof(JCOEF);
    }
    if (!startRows(c, int(info.output_width), int(info.output_height), decoder, why)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A progressive JPEG's last scans add the lowest bits of the
    // coefficients: once those are worth too little to show, the picture is
    // taken as it then stands and the rest is not decoded. libjpeg's guesses
    // for the coefficients still missing (block smoothing) would cost time for
    // nothing the screen shows.
    bool buffered = info.progressive_mode;
    auto common = reinterpret_cast<j_common_ptr>(&info);
    double reduction = std::min(c.cropW / c.outW, c.cropH / c.outH);
    info.buffered_image = buffered;
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    if (buffered) {
        for (;;) {
            int got;
            do got = jpeg_consume_input(&info);
            while (got != JPEG_SCAN_COMPLETED && got != JPEG_REACHED_EOI && got != JPEG_SUSPENDED);
            onProgress(common);  // jpeg_consume_input does not report progress itself
            if (got != JPEG_SCAN_COMPLETED || fineEnough(info, eighths, reduction)) break;
        }
        jpeg_start_output(&info, info.input_scan_number);
    }
    bool inverted = cmyk && info.saw_Adobe_marker;
    size_t width = info.output_width;
    // From libjpeg's own pool, freed with it also when it gives up.
    JSAMPLE* row = (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, JDIMENSION(width * info.output_components), 1)[0];
    auto* rgb = static_cast<uint8_t*>(cmyk ? (*info.mem->alloc_large)(common, JPOOL_IMAGE, width * 3) : nullptr);
    while (info.output_scanline < info.output_height) {
        int y = int(info.output_scanline);
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        if (!cmyk) {
            addRow(c, y, row, 3);
            continue;
        }
        for (size_t x = 0; x < width; ++x) {
            const JSAMPLE* p = row + x * 4;
            unsigned k = inverted ? p[3] : 255 - p[3];
            for (int i = 0; i < 3; ++i) {
                unsigned ink = inverted ? p[i] : 255 - p[i];
                rgb[x * 3 + i] = uint8_t((ink * k + 127) / 255);
            }
        }
        addRow(c, y, rgb, 3);
    }
    if (buffered)
        jpeg_finish_output(&info);
    else
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
