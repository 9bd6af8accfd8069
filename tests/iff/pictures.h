// SPDX-License-Identifier: MIT
#pragma once
// The real pictures in ../shared/pictures/, when present.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "iffwrite.h"

// Gives the tests the real pictures: the directory they are in, a file's bytes and the fields of
// the index. A test first uses the macro to skip where the index is absent, then walks the
// directory or the rows, or names a file.
inline std::filesystem::path picturesDir() { return VGASHOW_PICTURES; }

// A file that cannot be opened gives empty Bytes, not an error.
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
        while ((tab = line.find('\t', start)) != std::string::npos) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself.
#define SKIP_WITHOUT_PICTURES()                                \
    if (!std::filesystem::exists(picturesDir() / "INDEX.tsv")) \
    GTEST_SKIP() << "no pictures at " << picturesDir() << " (they live beside the project's clone)"
