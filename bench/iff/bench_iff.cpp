// SPDX-License-Identifier: MIT
// readPicture from memory and from a stdio stream beside FFmpeg's IFF
// decoder and SDL2_image on the same bytes: a 320 x 200 ByteRun1 "PBM " and
// a 320 x 200 8-plane ByteRun1 ILBM. Before timing, each other decoder's palette indices are checked
// against ours, so the three do the same work.
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "iff.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One picture's way through the bench: main fills file from path and ours by decodeOurs, then
// registers the benchmarks, which read both through a pointer.
struct Sample {
    const char* name;
    const char* path;
    Bytes file;
    Bytes ours;  // our decoding, the reference for the others
};

// The registered benchmarks keep pointers to these elements until RunSpecifiedBenchmarks has run,
// so the array must not move or go away before then.
Sample samples[] = {
    {"pbm", "secondreality/ALKU__PIC001.LBM", {}, {}},
    {"ilbm", "debian-xscavenger/badguy.lbm", {}, {}},
};

// picture must hold pictureSize bytes and palette paletteCapacity. The source is static and shared
// by all calls, so two of them must not overlap.
ReadStatus decodeOurs(const Bytes& file, uint8_t* picture, uint8_t* palette) {
    static ByteSource source;
    sourceOfMemory(source, file.data(), file.size());
    // Clears what the run before left, so pixels the form does not write come out as 0. The
    // clearing is part of the measured time.
    memset(picture, 0, pictureSize);
    return readPicture(source, picture, widthLimit, heightLimit, palette, paletteCapacity);
}

void benchOurs(benchmark::State& state, Sample* s) {
    static uint8_t picture[pictureSize], palette[paletteCapacity];
    for (auto _ : state) {
        decodeOurs(s->file, picture, palette);
        benchmark::DoNotOptimize(picture);
    }
}

// The same through a stdio stream, as the show reads a file: the source's
// refills by fread on top.
void benchOursFromFile(benchmark::State& state, Sample* s) {
    static uint8_t picture[pictureSize], palette[paletteCapacity];
    static ByteSource source;
    for (auto _ : state) {
        // A source reads a stream once through, so each iteration opens a new one and that cost is
        // in the result. The cast only meets fmemopen's signature: mode "rb" never writes.
        FILE* f = fmemopen(const_cast<uint8_t*>(s->file.data()), s->file.size(), "rb");
        sourceOfFile(source, f, s->name);
        memset(picture, 0, pictureSize);
        readPicture(source, picture, widthLimit, heightLimit, palette, paletteCapacity);
        closeSource(source);
        benchmark::DoNotOptimize(picture);
    }
}

// What FFmpeg's IFF demuxer hands its decoder: the form type as codec tag,
// the BMHD fields in the codec parameters, a 41-byte header plus the CMAP as
// extradata, and the BODY data as the packet.
struct AvDecoder {
    AVCodecContext* ctx = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    Bytes body;

    // Walks the chunks behind the 12 bytes of FORM, size and type, collects the fields, then
    // builds the extradata and opens the codec. Call it once per object: it allocates context,
    // packet and frame without freeing earlier ones.
    bool open(const Bytes& file) {
        const uint8_t* p = file.data() + 12;
        const uint8_t* end = file.data() + file.size();
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_IFF_ILBM);
        ctx = avcodec_alloc_context3(codec);
        ctx->codec_tag = MKTAG(file[8], file[9], file[10], file[11]);
        uint8_t compression = 0, masking = 0;
        uint16_t transparency = 0;
        Bytes cmap;
        while (p + 8 <= end) {
            uint32_t id = be32(p), size = be32(p + 4);
            const uint8_t* d = p + 8;
            if (id == fourCC("BMHD")) {
                // IFF numbers are stored high byte first: the bytes 0x01 0x40 give 256 + 64 = 320.
                ctx->width = d[0] << 8 | d[1];
                ctx->height = d[2] << 8 | d[3];
                ctx->bits_per_coded_sample = d[8];
                masking = d[9];
                compression = d[10];
                transparency = uint16_t(d[12] << 8 | d[13]);
            } else if (id == fourCC("CMAP")) {
                cmap.assign(d, d + size);
            } else if (id == fourCC("BODY")) {
                // A BODY that claims more than the file holds is cut to the bytes present.
                body.assign(d, d + std::min<size_t>(size, size_t(end - d)));
            }
            // Chunks start at even offsets, so an odd size is followed by a pad byte the size does
            // not count: 771 bytes of data move p on by 772.
            p = d + size + (size & 1);
        }
        const int header = 41;
        ctx->extradata_size = int(header + cmap.size());
        // Allocated by FFmpeg's own allocator because avcodec_free_context frees it. The zero fill
        // also covers the header bytes not set below and the padding.
        ctx->extradata = static_cast<uint8_t*>(av_mallocz(size_t(ctx->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
        uint8_t* x = ctx->extradata;
        x[0] = 0;
        // The header length as a 16-bit number, high byte first, so 41 is 0 and 41. A 768-byte
        // CMAP behind it makes 809 bytes of extradata.
        x[1] = header;
        x[2] = compression;
        x[3] = uint8_t(ctx->bits_per_coded_sample);
        x[4] = 0;  // no HAM
        x[5] = 0;  // no EHB
        x[6] = uint8_t(transparency >> 8);
        x[7] = uint8_t(transparency);
        x[8] = masking;
        memcpy(x + header, cmap.data(), cmap.size());
        // FFmpeg's readers may run past the end of the data, so zeroed padding follows it. decode
        // takes the padding off again for the packet's size.
        body.resize(body.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return avcodec_open2(ctx, codec, nullptr) == 0;
    }

    // One packet gives one frame. The packet only points into body, so body must stay unchanged
    // meanwhile; the caller unreferences the frame after use.
    bool decode() {
        packet->data = body.data();
        packet->size = int(body.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        packet->flags = AV_PKT_FLAG_KEY;
        if (avcodec_send_packet(ctx, packet) < 0) return false;
        return avcodec_receive_frame(ctx, frame) == 0;
    }

    // FFmpeg's free functions accept null, so this also works on an object never opened. The
    // packet does not own body, which the vector frees.
    ~AvDecoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
    }
};

// Rows lie pitch bytes apart in pixels but 320 apart in ours: with a pitch of 384, row 2 starts at
// 768 in one and 640 in the other. Only the part inside 320 x 200 is compared, never the row
// padding.
bool sameIndices(const uint8_t* pixels, int pitch, int w, int h, const Bytes& ours) {
    for (int y = 0; y < std::min(h, 200); ++y)
        if (memcmp(pixels + size_t(y) * size_t(pitch), ours.data() + size_t(y) * 320, size_t(std::min(w, 320))) != 0)
            return false;
    return true;
}

// The chunk walk and the codec's opening happen once, outside the loop, so only decoding is timed
// here, while the other benchmarks parse the whole file each time.
void benchAvcodec(benchmark::State& state, Sample* s) {
    AvDecoder dec;
    if (!dec.open(s->file) || !dec.decode()) return state.SkipWithError("libavcodec cannot decode it");
    // Only PAL8 keeps one palette index per byte in data[0], so the format is tested before the
    // bytes are compared.
    if (dec.frame->format != AV_PIX_FMT_PAL8 ||
        !sameIndices(dec.frame->data[0], dec.frame->linesize[0], dec.frame->width, dec.frame->height, s->ours))
        return state.SkipWithError("libavcodec's pixels differ from ours");
    av_frame_unref(dec.frame);
    for (auto _ : state) {
        dec.decode();
        benchmark::DoNotOptimize(dec.frame->data[0]);
        av_frame_unref(dec.frame);
    }
}

// The last argument of 1 has SDL2_image close the RWops itself, on failure too. Each load makes a
// new surface, whose allocation and freeing are timed as well.
void benchSdlImage(benchmark::State& state, Sample* s) {
    auto load = [&] { return IMG_Load_RW(SDL_RWFromConstMem(s->file.data(), int(s->file.size())), 1); };
    SDL_Surface* first = load();
    if (!first) return state.SkipWithError("SDL2_image cannot decode it");
    bool same = first->format->BytesPerPixel == 1 &&
                sameIndices(static_cast<uint8_t*>(first->pixels), first->pitch, first->w, first->h, s->ours);
    // The comparison needs the surface's pixels, so its result is kept in same and the surface
    // freed before either way out.
    SDL_FreeSurface(first);
    if (!same) return state.SkipWithError("SDL2_image's pixels differ from ours");
    for (auto _ : state) {
        SDL_Surface* surface = load();
        benchmark::DoNotOptimize(surface);
        SDL_FreeSurface(surface);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    for (Sample& s : samples) {
        std::ifstream in(std::string(VGASHOW_PICTURES) + "/" + s.path, std::ios::binary);
        s.file.assign(std::istreambuf_iterator<char>(in), {});
        // A file that cannot be opened also reads as empty. Its benchmarks are not registered, and
        // the other sample still runs.
        if (s.file.empty()) {
            fprintf(stderr, "bench_iff: no %s/%s, skipped\n", VGASHOW_PICTURES, s.path);
            continue;
        }
        // Needed by the call but not kept: the decoders are compared by index, not by colour.
        uint8_t palette[paletteCapacity] = {};
        s.ours.resize(pictureSize);
        decodeOurs(s.file, s.ours.data(), palette);
        std::string n = s.name;
        benchmark::RegisterBenchmark((n + "/readPicture").c_str(), benchOurs, &s)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((n + "/readPictureFromFile").c_str(), benchOursFromFile, &s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((n + "/libavcodec").c_str(), benchAvcodec, &s)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((n + "/SDL2_image").c_str(), benchSdlImage, &s)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
