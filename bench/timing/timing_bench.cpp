// SPDX-License-Identifier: MIT
// The real platform's timing: the calibrating first delay, then delayMs and
// a whole picture change (presentPicture: 34 fade levels of 60 ms) as
// measured duration over the requested one, median and worst of many runs.
// Runs go back to back, each measured from the end of the one before, as the
// show's fade levels and hold steps follow each other: real time spent
// between two delays (where the bus clock does not run) is caught up by the
// next one, so timing a delay alone would count that against it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc.h"
#include "show.h"

static void report(const char* what, std::vector<double> ratios) {
    std::sort(ratios.begin(), ratios.end());
    double median = ratios[ratios.size() / 2];
    double worst = ratios.front();
    for (double r : ratios)
        if (std::fabs(r - 1) > std::fabs(worst - 1)) worst = r;
    std::printf("%-22s median %.4f  worst %.4f  (%zu runs, min %.4f max %.4f)\n", what, median, worst, ratios.size(),
                ratios.front(), ratios.back());
}

int main() {
    startPlatform();
    int64_t start = monotonicNs();
    delayMs(0);
    std::printf("calibration            %.1f ms, loopsPerMs %u\n", (monotonicNs() - start) / 1e6, loopsPerMs);
    const struct { int ms, runs; } requests[] = {{1, 1000}, {60, 100}, {100, 60}, {1000, 10}};
    for (auto r : requests) {
        std::vector<double> ratios;
        ratios.reserve(size_t(r.runs));
        delayMs(uint16_t(r.ms));
        int64_t t = monotonicNs();
        for (int i = 0; i < r.runs; ++i) {
            delayMs(uint16_t(r.ms));
            int64_t now = monotonicNs();
            ratios.push_back((now - t) / (r.ms * 1e6));
            t = now;
        }
        char what[32];
        std::snprintf(what, sizeof what, "delayMs(%d)", r.ms);
        report(what, ratios);
    }
    setVideoMode(0x13);
    static uint8_t picture[frameBufferSize];
    for (int i = 0; i < frameBufferSize; ++i) picture[i] = uint8_t(i % 251);
    for (int i = 0; i < 768; ++i) loadedPalette[i] = uint8_t(i * 7);
    std::vector<double> ratios;
    presentPicture(picture);
    int64_t t = monotonicNs();
    for (int i = 0; i < 8; ++i) {
        presentPicture(picture);
        int64_t now = monotonicNs();
        ratios.push_back((now - t) / (34 * 60e6));
        t = now;
    }
    report("presentPicture", ratios);
    setVideoMode(0x03);
    exitProgram(0);
}
