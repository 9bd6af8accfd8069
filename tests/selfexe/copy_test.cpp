// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "copy.h"

namespace {

// A stream holding length bytes of a pattern that shows a skipped or
// repeated byte.
FILE* sourceOf(long length) {
    FILE* f = std::tmpfile();
    // The i * 7 part alone repeats every 256 bytes; i / 251 shifts it, so that byte 0 is 0 but
    // byte 256 is 1. A copy that loses or repeats a whole block of 256 therefore differs.
    for (long i = 0; i < length; i++) std::fputc(int((i * 7 + i / 251) & 0xFF), f);
    std::rewind(f);
    return f;
}

std::string contentOf(FILE* f) {
    // A stream that was just written must be flushed or repositioned before it is read. Rewinding
    // also makes the result the whole content, wherever a copier left the position.
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
    return s;
}

std::string countdown(const std::vector<long>& values) {
    std::string s;
    // The carriage return lets each number overwrite the last one, and the two spaces wipe a digit
    // left over when 1024 becomes 768.
    for (long v : values) s += std::to_string(v) + "  \r";
    return s;
}

std::vector<long> steps(long from, long to, long step) {
    std::vector<long> v;
    // Both ends are included, and a start already past the end gives an empty list, as for 256 up
    // to 255. The step must not be 0, or the loop may never end.
    for (long n = from; step > 0 ? n <= to : n >= to; n += step) v.push_back(n);
    return v;
}

struct CoreCase {
    const char* name;
    int32_t count;
    long sourceLength;
    std::vector<long> lines;
};

class CopyCore : public testing::TestWithParam<CoreCase> {};

TEST_P(CopyCore, CopiesCountBytesCountingDown) {
    const CoreCase& c = GetParam();
    FILE* source = sourceOf(c.sourceLength);
    FILE* target = std::tmpfile();
    testing::internal::CaptureStdout();
    Copied copied = copyCore(source, target, c.count);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(copied, Copied::whole);
    EXPECT_EQ(out, countdown(c.lines));
    std::string all = contentOf(source);
    // A source shorter than count still counts as whole, so the target must hold the smaller of
    // the two lengths.
    EXPECT_EQ(contentOf(target), all.substr(0, size_t(std::min<long>(c.count, c.sourceLength))));
    std::fclose(source);
    std::fclose(target);
}

INSTANTIATE_TEST_SUITE_P(Counts, CopyCore,
                         testing::Values(CoreCase{"Core18905", 18905, 20000, steps(18688, 256, -256)},
                                         CoreCase{"Core512", 512, 600, {512, 256}},
                                         CoreCase{"Core255ShowsNothing", 255, 600, {}}, CoreCase{"Core1", 1, 600, {}},
                                         CoreCase{"SourceEndsOffTheGrid", 1000, 512, {768, 512}},
                                         // The end meets a multiple of 256: one more line shows it.
                                         CoreCase{"SourceEndsOnTheGrid", 1024, 512, {1024, 768, 512}},
                                         CoreCase{"EmptySource", 256, 0, {256}}),
                         [](const testing::TestParamInfo<CoreCase>& info) { return std::string(info.param.name); });

class AppendFile : public testing::TestWithParam<long> {};

TEST_P(AppendFile, CopiesAllCountingUpEvery256Bytes) {
    const long length = GetParam();
    FILE* source = sourceOf(length);
    FILE* target = std::tmpfile();
    std::fputs("earlier", target);
    testing::internal::CaptureStdout();
    Copied copied = appendFile(source, target);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(copied, Copied::whole);
    std::string expected;
    // A line appears for each full 256 bytes, with no extra one for the rest: 7954 bytes end with
    // 7936/7954, and 255 bytes print nothing.
    for (long done : steps(256, length, 256)) expected += std::to_string(done) + "/" + std::to_string(length) + "  \r";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(contentOf(target), "earlier" + contentOf(source));
    std::fclose(source);
    std::fclose(target);
}

INSTANTIATE_TEST_SUITE_P(Lengths, AppendFile, testing::Values(0, 255, 256, 512, 7954),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

TEST(Copiers, ReportATargetThatTakesNoBytes) {
    FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    // Writes to /dev/full fail for lack of space, but stdio may hide that until its buffer is
    // written out; 70000 bytes are more than usual buffers hold.
    FILE* source = sourceOf(70000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(appendFile(source, full), Copied::writeFailed);
    // The first copier has moved the source's position, so without this the second might find too
    // few bytes left to copy.
    std::rewind(source);
    EXPECT_EQ(copyCore(source, full, 70000), Copied::writeFailed);
    testing::internal::GetCapturedStdout();
    std::fclose(source);
    std::fclose(full);
}

}  // namespace
