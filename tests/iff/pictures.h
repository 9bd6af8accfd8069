// SPDX-License-Identifier: MIT
#pragma once
// The real pictures in ../shared/pictures/, when present.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "iffwrite.h"

// Reads the sample pictures' index and bytes, parses P6 images into a Ppm, and keeps a test's
// scratch files in one folder. A test calls SKIP_WITHOUT_PICTURES first, because readFile and
// pictureIndex give an empty result, not an error, when a file does not open. quoted prepares
// paths for shell commands, whose output readPpm can then load.
inline std::filesystem::path picturesDir() { return VGASHOW_PICTURES; }

inline Bytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// INDEX.tsv as rows of fields, the header row dropped.
inline std::vector<std::vector<std::string>> pictureIndex() {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(picturesDir() / "INDEX.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        size_t start = 0, tab;
        // Two tabs in a row give an empty field, so the column numbers hold.
        while ((tab = line.find('\t', start)) != std::string::npos) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// Must stand in the test's own body: GTEST_SKIP returns only from the function it is in.
#define SKIP_WITHOUT_PICTURES()                                \
    if (!std::filesystem::exists(picturesDir() / "INDEX.tsv")) \
    GTEST_SKIP() << "no pictures at " << picturesDir() << " (they live beside the project's clone)"

struct Ppm {
    int w = 0, h = 0;
    Bytes rgb;
};

// Binary P6 with maxval 255, as netpbm and iffshot write it.
inline Ppm readPpm(const std::filesystem::path& p) {
    Bytes d = readFile(p);
    Ppm out;
    size_t i = 0;
    int fields[4] = {};
    // Slot 0 stands for the magic and stays 0; slots 1 to 3 collect width, height and maxval.
    for (int& f : fields) {
        while (i < d.size() && (isspace(d[i]) || d[i] == '#')) {
            if (d[i] == '#')
                while (i < d.size() && d[i] != '\n') ++i;
            else
                ++i;
        }
        if (&f == &fields[0]) {
            if (i + 2 > d.size() || d[i] != 'P' || d[i + 1] != '6') return out;
            i += 2;
            continue;
        }
        while (i < d.size() && isdigit(d[i])) f = f * 10 + (d[i++] - '0');
    }
    if (fields[3] != 255 || i + 1 > d.size()) return out;
    out.w = fields[1];
    out.h = fields[2];
    // Exactly one byte is skipped after maxval, since the first pixel byte may itself look like
    // white space.
    out.rgb.assign(d.begin() + long(i) + 1, d.end());
    // Pixels of the wrong length set w and h to 0, the mark of a failed parse.
    if (out.rgb.size() != size_t(out.w) * out.h * 3) out.w = out.h = 0;
    return out;
}

inline std::string quoted(const std::filesystem::path& p) {
    std::string q(1, '\'');
    q += p.string();
    q += '\'';
    return q;
}

// A folder of the test's own for the files it writes and the programs'
// outputs, removed after.
struct Work {
    std::filesystem::path dir;
    // The process id keeps parallel runs apart; two Works of one name in a process would share the
    // folder.
    explicit Work(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~Work() { std::filesystem::remove_all(dir); }
    std::filesystem::path write(const std::string& name, const Bytes& b) const {
        std::filesystem::path p = dir / name;
        FILE* f = fopen(p.c_str(), "wb");
        fwrite(b.data(), 1, b.size(), f);
        fclose(f);
        return p;
    }
};
