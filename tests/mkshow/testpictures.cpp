// SPDX-License-Identifier: GPL-3.0-or-later
#include "testpictures.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/wait.h>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

// Builds test pictures in memory and encodes them as PNG, JPEG, BMP, GIF, animated PNG and ILBM,
// partly through libpng, libjpeg and zlib and partly byte by byte. The pictures are tightly packed
// RGBA; the encoders either return the file's bytes or write them to a path and report success as
// a bool. JPEG, BMP and GIF output drops alpha. The hand-built formats let a test control details
// such as Exif orientation, frame sequence or a false size in the header.
void TestImage::set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

TestImage filledImage(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    TestImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.set(x, y, r, g, b);
    return image;
}

// Red and green rise slowly and end just below 255 (x = 319 of 320 gives 254), while blue wraps
// around whenever (x + y) * 3 passes a multiple of 256, which adds sharp edges.
TestImage gradient(int w, int h) {
    TestImage im = filledImage(w, h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.set(x, y, uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x + y) * 3));
    return im;
}

// Red, green, blue and near-white corners make any flip or rotation visible. The shade reaches at
// most 59 + 59 = 118, so the main colour of each quarter still dominates.
TestImage quadrants(int w, int h) {
    TestImage im = filledImage(w, h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool right = x >= w / 2, bottom = y >= h / 2;
            uint8_t shade = uint8_t(x * 60 / w + y * 60 / h);
            if (!right && !bottom) im.set(x, y, uint8_t(255 - shade), shade, 0);
            if (right && !bottom) im.set(x, y, shade, uint8_t(255 - shade), shade);
            if (!right && bottom) im.set(x, y, 0, shade, uint8_t(255 - shade));
            if (right && bottom) im.set(x, y, uint8_t(255 - shade / 2), uint8_t(255 - shade / 2), 255);
        }
    return im;
}

bool writePng(const std::string& path, const TestImage& i) {
    // libpng's simplified interface needs the struct zeroed and its version set before use.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(i.width);
    image.height = png_uint_32(i.height);
    image.format = PNG_FORMAT_RGBA;
    // The first 0 keeps the samples at 8 bits as they are, the second tells libpng that rows
    // follow each other without gaps.
    return png_image_write_to_file(&image, path.c_str(), 0, i.rgba.data(), 0, nullptr) != 0;
}

std::vector<uint8_t> jpegBytes(const TestImage& i, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before the compressor is created, since creation can
    // already report errors. The standard one ends the process on a fatal error, so no failure is
    // returned.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null pointer and size 0, libjpeg allocates the buffer itself and enlarges it as
    // needed; freeing it is left to the caller.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(i.width), info.image_height = JDIMENSION(i.height);
    info.input_components = 3, info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that has to be set first, and the quality
    // afterwards or it would be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(i.width) * 3);
    for (int y = 0; y < i.height; ++y) {
        for (int x = 0; x < i.width; ++x)
            for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = i.rgba[(size_t(y) * i.width + x) * 4 + c];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The pointer and size are final only after jpeg_finish_compress has flushed the last bytes.
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

bool writeJpeg(const std::string& path, const TestImage& i) { return writeBytes(path, jpegBytes(i)); }

bool writeBmp(const std::string& path, const TestImage& i) {
    std::vector<uint8_t> f;
    auto le16 = [&](uint32_t v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
    auto le32 = [&](uint32_t v) { le16(v & 0xFFFF), le16(v >> 16); };
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets (15 + 3)
    // / 4 * 4 = 16.
    size_t stride = (size_t(i.width) * 3 + 3) / 4 * 4;
    f.push_back('B'), f.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels.
    le32(uint32_t(54 + stride * i.height)), le32(0), le32(54);
    le32(40), le32(uint32_t(i.width)), le32(uint32_t(i.height)), le16(1), le16(24), le32(0);
    le32(uint32_t(stride * i.height)), le32(2835), le32(2835), le32(0), le32(0);
    // A positive height in the header means the bottom row is stored first; pixels are stored
    // blue, green, red.
    for (int y = i.height - 1; y >= 0; --y) {
        for (int x = 0; x < i.width; ++x) {
            const uint8_t* p = &i.rgba[(size_t(y) * i.width + x) * 4];
            f.insert(f.end(), {p[2], p[1], p[0]});
        }
        f.resize(f.size() + stride - size_t(i.width) * 3, 0);
    }
    return writeBytes(path, f);
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failing close counts too, because
    // buffered data may only reach the disk then.
    return std::fclose(f) == 0 && ok;
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    // c is an int so that a 0xFF byte stays distinct from EOF.
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

// LZW without compression: every pixel its own 9-bit code, with a clear
// code often enough that the decoder's code size never grows.
bool writeGif(const std::string& path, const TestImage& image) {
    std::map<uint32_t, int> index;
    std::vector<uint8_t> palette(768), pixels;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        uint32_t c = image.rgba[i] << 16 | image.rgba[i + 1] << 8 | image.rgba[i + 2];
        // The size is taken before the insertion, so a new colour gets the next free index. The
        // 257th colour gets 256 and makes the function return false before anything is written.
        auto [it, fresh] = index.try_emplace(c, int(index.size()));
        if (fresh) {
            if (it->second > 255) return false;
            palette[it->second * 3] = image.rgba[i], palette[it->second * 3 + 1] = image.rgba[i + 1];
            palette[it->second * 3 + 2] = image.rgba[i + 2];
        }
        pixels.push_back(uint8_t(it->second));
    }
    std::vector<uint8_t> codes;
    uint32_t bits = 0;
    int bitCount = 0;
    // Codes are packed lowest bit first. At most 7 bits are left over from the previous call, so
    // 16 are pending at most. A leading 256 emits the byte 0 and leaves a single 1 bit waiting.
    auto put = [&](unsigned code) {
        bits |= code << bitCount;
        for (bitCount += 9; bitCount >= 8; bitCount -= 8, bits >>= 8) codes.push_back(uint8_t(bits));
    };
    for (size_t i = 0; i < pixels.size(); ++i) {
        // 256 is the clear code. A decoder adds one table entry per code after the first, starting
        // at 258, so 250 pixels reach 506 at most, short of the 511 where codes would widen to 10
        // bits.
        if (i % 250 == 0) put(256);
        put(pixels[i]);
    }
    put(257);
    // The end code 257 rarely finishes on a byte boundary; the remaining bits go out padded with
    // zeros.
    if (bitCount) codes.push_back(uint8_t(bits));

    std::vector<uint8_t> f{'G', 'I', 'F', '8', '9', 'a'};
    auto le16 = [&](int v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
    le16(image.width), le16(image.height);
    // 0xF7 announces a global palette of 256 entries, which is why all 768 bytes follow even when
    // fewer colours are used.
    f.insert(f.end(), {0xF7, 0, 0});
    f.insert(f.end(), palette.begin(), palette.end());
    f.push_back(0x2C);
    le16(0), le16(0), le16(image.width), le16(image.height);
    // No local palette or interlacing, then a minimum code size of 8, which fixes the clear code
    // at 256, the end code at 257 and the first code width at 9 bits.
    f.insert(f.end(), {0, 8});
    // GIF data comes in blocks of up to 255 bytes, each led by its length; the zero written after
    // the loop ends the chain.
    for (size_t i = 0; i < codes.size(); i += 255) {
        size_t n = std::min<size_t>(255, codes.size() - i);
        f.push_back(uint8_t(n));
        f.insert(f.end(), codes.begin() + long(i), codes.begin() + long(i + n));
    }
    f.insert(f.end(), {0, 0x3B});
    return writeBytes(path, f);
}

std::vector<uint8_t> jpegWithOrientation(const TestImage& i, int orientation, bool be) {
    std::vector<uint8_t> jpeg = jpegBytes(i);
    auto w16 = [be](std::vector<uint8_t>& v, unsigned x) {
        if (be)
            v.insert(v.end(), {uint8_t(x >> 8), uint8_t(x)});
        else
            v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)});
    };
    // Both the halves and the bytes within them follow the byte order: 8 becomes 00 00 00 08 in
    // big-endian and 08 00 00 00 in little-endian.
    auto w32 = [&](std::vector<uint8_t>& v, unsigned x) {
        w16(v, be ? x >> 16 : x & 0xFFFF);
        w16(v, be ? x & 0xFFFF : x >> 16);
    };
    std::vector<uint8_t> tiff{uint8_t(be ? 'M' : 'I'), uint8_t(be ? 'M' : 'I')};
    w16(tiff, 42), w32(tiff, 8);  // IFD0 right after the header
    w16(tiff, 2);                 // two entries: Make, then Orientation
    w16(tiff, 0x010F), w16(tiff, 2), w32(tiff, 2), w16(tiff, 'x'), w16(tiff, 0);
    // Type 3 is a 16-bit value; it sits in the first two bytes of the four-byte value field in
    // either byte order, so the zero padding comes after it.
    w16(tiff, 0x0112), w16(tiff, 3), w32(tiff, 1), w16(tiff, unsigned(orientation)), w16(tiff, 0);
    w32(tiff, 0);  // no next IFD
    std::vector<uint8_t> app1{0xFF, 0xE1};
    // The segment length counts its own two bytes and the six of the Exif signature, but not the
    // marker: 2 + 6 + 38 = 46.
    size_t length = 2 + 6 + tiff.size();
    app1.insert(app1.end(), {uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // The first two bytes are the start-of-image marker, which must stay in front.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// Frame 0 becomes the ordinary PNG image, so the list needs at least one frame, and the first
// should be w by h at offset 0.
std::vector<uint8_t> apngBytes(uint32_t w, uint32_t h, const std::vector<ApngFrame>& frames) {
    std::vector<uint8_t> out = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        putBE32(out, uint32_t(data.size()));
        size_t from = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        // The checksum covers the type and the data but not the length, hence the start offset
        // taken after the length was written.
        putBE32(out, uint32_t(crc32(0, &out[from], uInt(out.size() - from))));
    };
    std::vector<uint8_t> ihdr;
    putBE32(ihdr, w);
    putBE32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    std::vector<uint8_t> actl;
    putBE32(actl, uint32_t(frames.size()));
    putBE32(actl, 0);
    chunk("acTL", actl);
    // Control and data chunks share one numbering, but IDAT carries no number: frame 0 uses 0,
    // frame 1 uses 1 and 2, frame 2 uses 3 and 4.
    uint32_t sequence = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const ApngFrame& f = frames[i];
        std::vector<uint8_t> fctl;
        putBE32(fctl, sequence++);
        putBE32(fctl, uint32_t(f.image.width));
        putBE32(fctl, uint32_t(f.image.height));
        putBE32(fctl, f.x);
        putBE32(fctl, f.y);
        putBE16(fctl, f.delayNum);
        putBE16(fctl, f.delayDen);
        fctl.insert(fctl.end(), {f.dispose, f.blend});
        chunk("fcTL", fctl);
        std::vector<uint8_t> raw;
        for (int y = 0; y < f.image.height; ++y) {
            // Each row starts with its filter type; 0 stores the bytes unchanged.
            raw.push_back(0);
            raw.insert(raw.end(), f.image.rgba.begin() + long(size_t(y) * f.image.width * 4),
                       f.image.rgba.begin() + long(size_t(y + 1) * f.image.width * 4));
        }
        uLongf n = compressBound(uLong(raw.size()));
        std::vector<uint8_t> packed(n);
        // n goes in as the buffer's capacity and comes back as the compressed length, which the
        // resize then applies.
        compress(packed.data(), &n, raw.data(), uLong(raw.size()));
        packed.resize(n);
        if (i == 0) {
            chunk("IDAT", packed);
        } else {
            std::vector<uint8_t> fdat;
            putBE32(fdat, sequence++);
            fdat.insert(fdat.end(), packed.begin(), packed.end());
            chunk("fdAT", fdat);
        }
    }
    chunk("IEND", {});
    return out;
}

// Changes only the header of a copy; the image data keeps its real size. Width and height sit at
// bytes 16 and 20, after the 8-byte signature, the chunk length and the type.
std::vector<uint8_t> claimingSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    for (int i = 0; i < 4; ++i)
        png[16 + i] = uint8_t(width >> (24 - 8 * i)), png[20 + i] = uint8_t(height >> (24 - 8 * i));
    // The checksum is renewed over the 4 type bytes and 13 data bytes, so that a reader gets as
    // far as the claimed size instead of stopping at a mismatch.
    uint32_t crc = uint32_t(crc32(0, &png[12], 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

int shell(const std::string& command) {
    int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code itself; -1 stands for a command that did
    // not end by a normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes ilbmFromParts(const IlbmParts& p) {
    Bytes form = beginForm(fourCC("ILBM"));
    appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(p.bmhd));
    if (!p.cmap.empty()) appendChunk(form, fourCC("CMAP"), p.cmap);
    // Zero means no CAMG chunk at all, so a chunk holding the value 0 has to come in through
    // extra.
    if (p.camg) {
        Bytes camg;
        putBE32(camg, p.camg);
        appendChunk(form, fourCC("CAMG"), camg);
    }
    // Extra chunks keep their given order and land before BODY, where a reader meets them ahead of
    // the pixels.
    for (const auto& [id, data] : p.extra) appendChunk(form, id, data);
    appendChunk(form, fourCC("BODY"), p.body);
    finishForm(form);
    return form;
}

Bytes planarBody(const std::vector<uint32_t>& values, int w, int h, int planes) {
    // Each plane's row is padded to whole 16-bit words: 17 pixels take 4 bytes.
    size_t rowBytes = size_t(w + 15) / 16 * 2;
    Bytes body(rowBytes * planes * h, 0);
    // Planes are interleaved row by row, with the leftmost pixel in the highest bit. At width 320
    // with 5 planes, row 2 of plane 1 starts at (2 * 5 + 1) * 40 = 440, and x = 10 is bit 0x20 of
    // byte 441. Value bits beyond the plane count are dropped.
    for (int y = 0; y < h; ++y)
        for (int p = 0; p < planes; ++p)
            for (int x = 0; x < w; ++x)
                if (values[size_t(y) * w + x] >> p & 1)
                    body[(size_t(y) * planes + p) * rowBytes + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    return body;
}
