// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real build/mkshow run on small pictures made here, in a folder of its
// own, its output read back with the viewer's own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include "convert.h"
#include "iff.h"
#include "source.h"
#include "testpictures.h"

namespace fs = std::filesystem;

struct Result {
    int status;  // exit status, or -signal
    std::string out, err;
};

inline std::string slurp(const std::string& path) {
    std::vector<uint8_t> b = readBytes(path);
    return std::string(b.begin(), b.end());
}

struct Picture {
    std::vector<uint8_t> pixels, palette;
    bool operator==(const Picture&) const = default;
};

// Every FORM from `offset` on, as the viewer reads them.
inline std::vector<Picture> readForms(const std::string& path, long offset = 0) {
    std::vector<Picture> pictures;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return pictures;
    auto source = std::make_unique<ByteSource>();
    sourceOfFile(*source, f, path.c_str());
    seekSource(*source, offset);
    for (;;) {
        Picture p{std::vector<uint8_t>(pictureSize), std::vector<uint8_t>(paletteCapacity)};
        if (readPicture(*source, p.pixels.data(), widthLimit, heightLimit, p.palette.data(), paletteCapacity) !=
            ReadStatus::formRead)
            break;
        pictures.push_back(p);
    }
    closeSource(*source);
    return pictures;
}

class MkshowE2e : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mkshow-e2e-" + std::to_string(getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) { return (dir / name).string(); }

    // `before` runs in the child before mkshow starts (a limit, say);
    // `through` runs mkshow (timeout 30, say).
    Result mkshow(std::vector<std::string> args, const std::string& shellBefore = "", const std::string& through = "") {
        std::string out = path(".stdout"), err = path(".stderr");
        std::string command;
        if (!shellBefore.empty()) command = shellBefore + "; ";
        command.append("exec ").append(through.empty() ? "" : through + " ").append(quote(MKSHOW));
        for (const auto& a : args) command.append(" ").append(quote(a));
        command.append(" </dev/null >").append(quote(out)).append(" 2>").append(quote(err));
        int status = std::system(command.c_str());
        Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
        // sh reports a child killed by a signal as 128 + the signal.
        if (r.status > 128 && r.status < 160) r.status = -(r.status - 128);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    static std::string quote(const std::string& s) {
        std::string q(1, '\'');
        for (char c : s)
            if (c == '\'')
                q.append("'\\''");
            else
                q.push_back(c);
        q.push_back('\'');
        return q;
    }

    // What the converter makes of a file in this process.
    Picture expected(const std::string& file, ConvertOptions options = {}) {
        auto pic = std::make_unique<ScreenPicture>();
        std::string why;
        EXPECT_TRUE(convertPicture(file.c_str(), options, *pic, why)) << file << ": " << why;
        return {std::vector<uint8_t>(pic->pixels, pic->pixels + pictureSize),
                std::vector<uint8_t>(pic->palette, pic->palette + 768)};
    }

    // The names in the test's folder, hidden ones too.
    std::vector<std::string> names() {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename());
        std::sort(n.begin(), n.end());
        return n;
    }

    fs::path dir;
};

// The colours a picture shows, pixel by pixel.
inline std::vector<uint8_t> shown(const Picture& p) {
    std::vector<uint8_t> rgb(size_t(pictureSize) * 3);
    for (int i = 0; i < pictureSize; ++i)
        for (int c = 0; c < 3; ++c) rgb[size_t(i) * 3 + c] = p.palette[p.pixels[i] * 3 + c] & 0xFC;
    return rgb;
}

// PSNR of one picture's colours against another's.
inline double psnr(const Picture& a, const Picture& b) {
    std::vector<uint8_t> x = shown(a), y = shown(b);
    double sum = 0;
    for (size_t i = 0; i < x.size(); ++i) sum += (x[i] - y[i]) * (x[i] - y[i]);
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * x.size() / sum);
}
