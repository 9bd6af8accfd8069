// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "cycle.h"
#include "pbmform.h"

namespace {

// Entry i of the palette cyclePalette gives, as the entry of the original
// palette it holds (the test palette's entries are all distinct).
std::vector<int> entriesAfter(const std::vector<CycleRange>& ranges, int64_t elapsedNs) {
    // Both palettes are 768 bytes, three for each of 256 entries, so entry i starts at byte 3 * i.
    Bytes palette = testPalette(0), out(768);
    cyclePalette(palette.data(), ranges.data(), int(ranges.size()), elapsedNs, out.data());
    // An output colour found nowhere in the palette leaves its -1, which no expected vector holds,
    // so a corrupted colour fails the comparison as surely as a misplaced one.
    std::vector<int> from(256, -1);
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            if (out[3 * i] == palette[3 * j] && out[3 * i + 1] == palette[3 * j + 1] &&
                out[3 * i + 2] == palette[3 * j + 2])
                from[i] = j;
    return from;
}

std::vector<int> identity() {
    std::vector<int> v(256);
    for (int i = 0; i < 256; ++i) v[i] = i;
    return v;
}

// The identity but for entries low, low + 1, ... which hold `got`.
std::vector<int> with(int low, std::vector<int> got) {
    std::vector<int> v = identity();
    // The write is unchecked: low + got.size() must not pass 256. The range 253..255 with its
    // three values just fits.
    for (size_t k = 0; k < got.size(); ++k) v[low + int(k)] = got[k];
    return v;
}

// In nanoseconds: a sixtieth of a second, rounded up to a whole number.
constexpr uint64_t step = 16'666'667;  // a CRNG rate of 16,384

// Expected positions follow from elapsed / step, rounded down, modulo the range's length. So 2 *
// step + 5 makes two steps with 5 ns left over, and five steps on four entries leave one.
TEST(CyclePalette, TurnsEachRangeByTheWholeStepsElapsed) {
    struct Case {
        const char* what;
        std::vector<CycleRange> ranges;
        int64_t elapsedNs;
        std::vector<int> expected;
    } cases[] = {
        {"at the start nothing has moved", {{2, 5, false, step}}, 0, identity()},
        {"just before the first step", {{2, 5, false, step}}, int64_t(step) - 1, identity()},
        {"forward: up one, the top to the bottom", {{2, 5, false, step}}, int64_t(step), with(2, {5, 2, 3, 4})},
        {"forward, two steps", {{2, 5, false, step}}, 2 * int64_t(step) + 5, with(2, {4, 5, 2, 3})},
        {"reverse: down one, the bottom to the top", {{2, 5, true, step}}, int64_t(step), with(2, {3, 4, 5, 2})},
        {"a whole turn is the start again", {{2, 5, false, step}}, 4 * int64_t(step), identity()},
        {"five steps of four entries are one", {{2, 5, true, step}}, 5 * int64_t(step), with(2, {3, 4, 5, 2})},
        {"a range to the last entry", {{253, 255, false, step}}, int64_t(step), with(253, {255, 253, 254})},
        {"a range from entry 0", {{0, 1, false, step}}, int64_t(step), with(0, {1, 0})},
        {"step 0 does not move", {{2, 5, false, 0}}, 100 * int64_t(step), identity()},
        {"each range at its own rate",
         {{2, 4, false, step}, {10, 12, true, 3 * step}},
         3 * int64_t(step),
         [] {
             // The second range has had 3 * step / (3 * step) = 1 step, in reverse, so 10 takes
             // the colour of 11, 11 that of 12, and 12 that of 10.
             auto v = with(2, {2, 3, 4});  // three steps: a whole turn
             v[10] = 11, v[11] = 12, v[12] = 10;
             return v;
         }()},
        // INT64_MAX % 4 == 3: three steps forward, one back.
        {"centuries in: no overflow", {{2, 5, false, 1}}, INT64_MAX, with(2, {3, 4, 5, 2})},
    };
    for (auto& c : cases) EXPECT_EQ(entriesAfter(c.ranges, c.elapsedNs), c.expected) << c.what;
}

// Ranges that share entries turn one after the other, in the order the FORM
// gives them.
TEST(CyclePalette, OverlappingRangesTurnInOrder) {
    // The ranges share entries 4 and 5, so order shows: turning 4..6 first would leave 4 2 3 6 5
    // in entries 2..6.
    std::vector<CycleRange> ranges = {{2, 5, false, step}, {4, 6, false, step}};
    // First 2..5 -> 5 2 3 4, then 4..6 (3 4 6) -> 6 3 4.
    EXPECT_EQ(entriesAfter(ranges, int64_t(step)), with(2, {5, 2, 6, 3, 4}));
}

TEST(NextCycleStep, TheEarliestStepOfAnyMovingRange) {
    // The range with step 0 comes first so that a count of 1 passes it alone.
    std::vector<CycleRange> ranges = {{2, 5, false, 0}, {2, 5, false, 300}, {8, 9, true, 200}};
    EXPECT_EQ(nextCycleStepNs(ranges.data(), 3, 0), 200);
    EXPECT_EQ(nextCycleStepNs(ranges.data(), 3, 199), 200);
    // The result is strictly later than the time given: at 200 the third range's next step is 400,
    // so the second's 300 wins.
    EXPECT_EQ(nextCycleStepNs(ranges.data(), 3, 200), 300);
    EXPECT_EQ(nextCycleStepNs(ranges.data(), 3, 599), 600);
    // INT64_MAX stands for no step to come, whether the ranges are still or there are none.
    EXPECT_EQ(nextCycleStepNs(ranges.data(), 1, 0), INT64_MAX);
    EXPECT_EQ(nextCycleStepNs(ranges.data(), 0, 0), INT64_MAX);
    // This is 2^62, so the first step fits in the clock but the second, at 2^63, is one past
    // INT64_MAX.
    CycleRange slow = {0, 1, false, uint64_t(INT64_MAX) / 2 + 1};
    EXPECT_EQ(nextCycleStepNs(&slow, 1, int64_t(slow.stepNs)), INT64_MAX) << "the next step lies past the clock";
}

}  // namespace
