// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "doomed.h"

namespace {

std::string scratch() {
    char dir[] = "/tmp/doomed-XXXXXX";
    return mkdtemp(dir) ? dir : "";
}

void make(const std::string& path, const char* bytes) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(bytes, f);
    std::fclose(f);
}

std::string contents(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return "(none)";
    char buffer[64] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    return std::string(buffer, n);
}

// What a signal leaves: the file registered goes, but not once it is let go,
// nor a file that has taken its name since (another run's, or ours put in
// place by a rename).
TEST(Doomed, RemovesOnlyTheFileItsNameLedToWhenRegistered) {
    const std::string dir = scratch();
    ASSERT_FALSE(dir.empty());
    const std::string written = dir + "/written", spared = dir + "/spared", taken = dir + "/taken",
                      other = dir + "/other", moved = dir + "/moved", placed = dir + "/placed";
    make(written, "ours");
    make(spared, "ours, finished");
    make(taken, "ours");
    make(moved, "ours, put in place");
    for (const std::string& path : {written, spared, taken, moved}) doomFile(path.c_str());
    spareFile(spared.c_str());
    make(other, "another run's");
    ASSERT_EQ(rename(other.c_str(), taken.c_str()), 0);
    ASSERT_EQ(rename(moved.c_str(), placed.c_str()), 0);
    make(moved, "a newcomer");

    removeDoomedFiles();
    EXPECT_EQ(contents(written), "(none)");
    EXPECT_EQ(contents(spared), "ours, finished");
    EXPECT_EQ(contents(taken), "another run's");
    EXPECT_EQ(contents(placed), "ours, put in place");
    EXPECT_EQ(contents(moved), "a newcomer");

    // The list is empty afterwards.
    make(written, "again");
    removeDoomedFiles();
    EXPECT_EQ(contents(written), "again");
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
