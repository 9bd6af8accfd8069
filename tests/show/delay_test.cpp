// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "fakepc.h"
#include "keys.h"
#include "pbmform.h"
#include "show.h"

namespace {

void freshMachine(int64_t cycleNs, int64_t startNs = 0) {
    resetFakePc(cycleNs);
    busClock.virtualNs = startNs;
    loopsPerMs = 0;
}

struct Calibration {
    const char* machine;
    int64_t cycleNs;
    uint16_t loops;  // the final loopsPerMs
    int ticks;       // ticks the calibration spans
};

// Readings a tick = 54,925,493 ns / cycleNs.
const Calibration calibrations[] = {
    {"default bus, 54,925 readings", 1000, 998, 3},
    {"8,830 readings: 160 holds", 6220, 160, 3},
    {"8,800.7 readings: 160 overruns, 159", 6241, 159, 5},
    // No edge ends the count, so the refinement waits for the very next one.
    {"65,543 readings: the count saturates", 838, 1191, 2},
    {"549,254 readings", 100, 1191, 2},
    {"56.5 readings: refinement stops at 1", 972'132, 1, 4},
    {"40 readings: first estimate 0 taken as 1", 1'373'137, 1, 4},
};

void PrintTo(const Calibration& c, std::ostream* os) { *os << c.machine; }

class CalibrationCases : public ::testing::TestWithParam<Calibration> {};

TEST_P(CalibrationCases, LoopsAndTicksSpent) {
    const Calibration& c = GetParam();
    freshMachine(c.cycleNs);
    EXPECT_EQ(delayMs(0), c.loops);  // calibrates, then returns at once
    EXPECT_EQ(loopsPerMs, c.loops);
    int64_t calibrationEnd = busClock.virtualNs;
    EXPECT_EQ(tickCountAt(calibrationEnd), c.ticks);

    // The first call deducts the calibration's 55 ms a tick from its request.
    freshMachine(c.cycleNs);
    delayMs(1000);
    int64_t waitCycles = 1 + int64_t(1000 - 55 * c.ticks) * c.loops;
    EXPECT_EQ(busClock.virtualNs - calibrationEnd, waitCycles * c.cycleNs);
}

INSTANTIATE_TEST_SUITE_P(Machines, CalibrationCases, ::testing::ValuesIn(calibrations),
                         [](const auto& info) { return "Cycle" + std::to_string(info.param.cycleNs) + "ns"; });

TEST(Delay, FiveTickCalibrationLeaves725MsOfAThousand) {
    freshMachine(6241);
    delayMs(0);
    int64_t calibrationEnd = busClock.virtualNs;
    freshMachine(6241);
    delayMs(1000);
    EXPECT_EQ(busClock.virtualNs - calibrationEnd, (1 + 725 * 159) * 6241);
}

TEST(Delay, FirstRequestUpToTimeSpentReturnsWhenCalibrationEnds) {
    freshMachine(1000);
    delayMs(165);  // 3 ticks of 55 ms
    int64_t end165 = busClock.virtualNs;
    freshMachine(1000);
    delayMs(0);
    EXPECT_EQ(end165, busClock.virtualNs);
    freshMachine(1000);
    delayMs(166);
    EXPECT_EQ(busClock.virtualNs - end165, delayNs(1));
}

TEST(Delay, CalibratedCostsAreExact) {
    freshMachine(1000);
    delayMs(0);
    for (int ms : {0, 1, 60, 100, 1000}) {
        int64_t start = busClock.virtualNs;
        EXPECT_EQ(delayMs(uint16_t(ms)), 998);
        EXPECT_EQ(busClock.virtualNs - start, delayNs(ms)) << ms << " ms";
    }
}

TEST(Delay, FiftyFiveMsFromATickEdgeEndsWithinTheTick) {
    for (int64_t cycleNs : {1000, 6220, 6241, 838}) {
        freshMachine(cycleNs);
        delayMs(0);
        uint8_t before = readTickCountLow();
        uint8_t held;
        while ((held = readTickCountLow()) == before) {}
        delayMs(55);
        EXPECT_EQ(readTickCountLow(), held) << cycleNs;
    }
}

TEST(Delay, TickWordWrapDuringCalibration) {
    int64_t start = int64_t(65534.5 * tickNs);
    freshMachine(1000, start);
    delayMs(0);
    EXPECT_EQ(loopsPerMs, 998);
    EXPECT_EQ(tickCountAt(busClock.virtualNs), 1);  // 65,534 + 3, wrapped
    int64_t calibrationEnd = busClock.virtualNs;
    freshMachine(1000, start);
    delayMs(1000);
    EXPECT_EQ(busClock.virtualNs - calibrationEnd, delayNs(835));
}

// The count is of readings, not of real time: a CPU whose readings take
// most of the time they count, or a thread preempted in the middle,
// calibrates the same.
TEST(Delay, CalibrationCountsReadingsWhateverTheRealClock) {
    for (int64_t msCostNs : {0, 900'000, 999'000}) {
        freshMachine(1000);
        fakePc.busMsCostNs = msCostNs;
        delayMs(0);
        EXPECT_EQ(loopsPerMs, 998) << msCostNs;
    }
    freshMachine(1000);
    for (int i = 0; i < 30'000; ++i) readReferenceByte();
    fakePc.realNs += 80'000'000;  // held up 80 ms, less than the catch-up limit
    delayMs(0);
    EXPECT_EQ(loopsPerMs, 998);
    // Caught up by its last key test: virtual time leads by no more than the
    // 55 ms test delay that followed it.
    EXPECT_GE(busClock.virtualNs, fakePc.realNs);
    EXPECT_LT(busClock.virtualNs, fakePc.realNs + 56'000'000);
}

// Ctrl-C ends the wait it comes in, at its moment, even where the show only
// counts and looks at no key for a tick, as in the calibration.
TEST(Delay, CtrlCInTheCalibrationActsAtOnce) {
    freshMachine(1000);
    static int64_t handledAt;
    handledAt = -1;
    installCtrlCHandler([](int) {
        handledAt = fakePc.realNs;
        throw FakeExit{0};
    });
    scriptKey(100'000'000, fakeCtrlC);
    EXPECT_THROW(delayMs(60), FakeExit);
    EXPECT_EQ(handledAt, 100'000'000);
    // At the key test that ends the count, before the refinement's delay.
    EXPECT_LT(busClock.virtualNs, 2 * tickNs + 1'000'000);
    installCtrlCHandler(nullptr);
}

// Keys are looked at after every tick the calibration waits or counts: an
// Escape cuts it short, within a tick, and stays for the fade to end the show.
TEST(Delay, EscapeInTheCalibrationCutsItShort) {
    for (int64_t at : {10'000'000, 100'000'000, 150'000'000}) {
        freshMachine(1000);
        dropKeys();
        scriptKey(at, 27);
        delayMs(60);
        EXPECT_GE(busClock.virtualNs, at) << at;
        EXPECT_LE(busClock.virtualNs, at + int64_t(tickNs) + 1000) << at;
        EXPECT_TRUE(escapeTyped()) << at;
        dropKeys();
    }
}

}  // namespace
