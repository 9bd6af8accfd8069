// SPDX-License-Identifier: GPL-3.0-or-later
// WebP through libwebp. The library gives a whole frame, so the frame is
// held at full size up to 16 megapixels; a larger one is scaled by libwebp
// while it decodes, to three times the size the screen shows (and a little
// more). An animated one is laid frame by frame by libwebp's WebPAnimDecoder.
#include <cmath>
#include <memory>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "animation.h"
#include "readers.h"

namespace {

constexpr long long wholeFrameLimit = 16'000'000;

bool readAll(FILE* file, std::vector<uint8_t>& bytes, std::string& why) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    long size = std::ftell(file);
    std::rewind(file);
    if (size <= 0) return false;
    bytes.resize(size_t(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        why = "damaged WebP (it ends early)";
        return false;
    }
    return true;
}

}  // namespace

bool readAnimatedWebp(const std::vector<uint8_t>& bytes, Conversion& c, std::vector<uint8_t>& form, std::string& why) {
    WebPData data{bytes.data(), bytes.size()};
    // The container is read first, for the canvas and the frames, so that
    // what they cost is refused before the decoder takes its canvases.
    std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&data), WebPDemuxDelete);
    if (!demux) {
        why = "damaged WebP (its frames cannot be read)";
        return false;
    }
    int w = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    int h = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    size_t frames = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
    demux.reset();
    double scale;
    MovingFrames moving;
    // libwebp's two canvases beside the file; a single frame is a still.
    size_t decoderBytes = bytes.size() + size_t(w) * h * 8;
    if (!planPicture(c, SourceShape{w, h, 1, 1}, scale, why)) return false;
    if (frames > 1 ? !startMoving(c, moving, w, h, frames, decoderBytes, why) : !startRows(c, w, h, decoderBytes, why))
        return false;
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        why = "cannot set up libwebp";
        return false;
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                          WebPAnimDecoderDelete);
    if (!decoder) {
        why = "damaged WebP (its frames cannot be read)";
        return false;
    }
    // Each frame's timestamp is the moment it ends.
    int before = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
            why = "damaged WebP (a frame cannot be decoded)";
            return false;
        }
        if (frames <= 1) {
            for (int y = 0; y < h; ++y) addRow(c, y, canvas + size_t(y) * w * 4, 4);
            return true;
        }
        addMovingFrame(c, moving, canvas, ticksOfMs(double(timestamp) - before));
        before = timestamp;
    }
    return finishMoving(c, moving, form, why);
}

bool readWebp(FILE* file, Conversion& c, std::vector<uint8_t>& moving, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!readAll(file, bytes, why)) {
        if (why.empty()) why = "damaged WebP";
        return false;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK) {
        why = "damaged WebP (its header cannot be read)";
        return false;
    }
    if (config.input.has_animation) return readAnimatedWebp(bytes, c, moving, why);
    int w = config.input.width, h = config.input.height;
    double scale;
    if (!planPicture(c, SourceShape{w, h, 1, 1}, scale, why)) return false;
    int outW = w, outH = h;
    if ((long long)w * h > wholeFrameLimit && scale < 1) {
        outW = std::max(1, int(std::ceil(w * scale)));
        outH = std::max(1, int(std::ceil(h * scale)));
        config.options.use_scaling = 1;
        config.options.scaled_width = outW;
        config.options.scaled_height = outH;
    }
    bool alpha = config.input.has_alpha;
    if (!startRows(c, outW, outH, bytes.size() + size_t(outW) * outH * (alpha ? 4 : 3) * 2, why)) return false;
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    if (status != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        why = status == VP8_STATUS_OUT_OF_MEMORY     ? "too large for the memory available"
              : status == VP8_STATUS_NOT_ENOUGH_DATA ? "damaged WebP (it ends early)"
                                                     : "damaged WebP";
        return false;
    }
    bytes = {};
    const WebPRGBABuffer& out = config.output.u.RGBA;
    for (int y = 0; y < outH; ++y) addRow(c, y, out.rgba + size_t(y) * size_t(out.stride), alpha ? 4 : 3);
    WebPFreeDecBuffer(&config.output);
    return true;
}
