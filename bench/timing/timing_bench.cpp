// SPDX-License-Identifier: MIT
// The real platform's timing: the calibrating first delay, then delayMs and
// a whole picture change (presentPicture: 34 fade levels of 60 ms) as
// measured duration over the requested one, median and worst of many runs;
// and each fade level's length as the screen shows it.
// Runs go back to back, each measured from the end of the one before, as the
// show's fade levels and hold steps follow each other: real time spent
// between two delays (where the bus clock does not run) is caught up by the
// next one, so timing a delay alone would count that against it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bus.h"
#include "pc.h"
#include "show.h"

static void report(const char* what, std::vector<double> ratios) {
    std::sort(ratios.begin(), ratios.end());
    double median = ratios[ratios.size() / 2];
    double worst = ratios.front();
    for (double r : ratios)
        if (std::fabs(r - 1) > std::fabs(worst - 1)) worst = r;
    std::printf("%-24s median %.4f  worst %.4f  (%zu runs, min %.4f max %.4f)\n", what, median, worst, ratios.size(),
                ratios.front(), ratios.back());
}

int main() {
    startPlatform();
    int64_t start = monotonicNs();
    delayMs(0);
    std::printf("calibration              %.1f ms, loopsPerMs %u\n", (monotonicNs() - start) / 1e6, loopsPerMs);
    // A delay returns before its virtual end (the bus runs ahead while the
    // show only counts); what follows it on the screen waits that lead out
    // first (busCatchUp), so that moment is the delay as seen. Writes within
    // a display frame (1/70 s) of one that waited go with it: 1 ms delays are
    // seen twenty at a time.
    const struct { int ms, group, runs; } requests[] = {{1, 20, 100}, {60, 1, 100}, {100, 1, 60}, {1000, 1, 10}};
    for (auto r : requests) {
        std::vector<double> seen, returned;
        seen.reserve(size_t(r.runs));
        returned.reserve(size_t(r.runs));
        for (int k = 0; k < r.group; ++k) delayMs(uint16_t(r.ms));
        busCatchUp();
        int64_t t = monotonicNs();
        const double requestedNs = r.ms * r.group * 1e6;
        for (int i = 0; i < r.runs; ++i) {
            for (int k = 0; k < r.group; ++k) delayMs(uint16_t(r.ms));
            int64_t back = monotonicNs();
            busCatchUp();
            int64_t now = monotonicNs();
            returned.push_back((back - t) / requestedNs);
            seen.push_back((now - t) / requestedNs);
            t = now;
        }
        char what[40];
        if (r.group > 1)
            std::snprintf(what, sizeof what, "delayMs(%d) x%d", r.ms, r.group);
        else
            std::snprintf(what, sizeof what, "delayMs(%d)", r.ms);
        report(what, seen);
        std::strcat(what, " returned");
        report(what, returned);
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
    // Each fade level as the screen shows it: from one DAC write to the
    // next, over the 34 levels of four picture changes.
    std::vector<double> steps;
    int64_t last = 0;
    for (int change = 0; change < 4; ++change) {
        for (int i = 0; i < 34; ++i) {
            setPaletteLevel(int16_t(i < 17 ? 16 - i : i - 17));
            int64_t now = monotonicNs();
            if (last) steps.push_back((now - last) / 1e6);
            last = now;
            delayMs(60);
        }
    }
    std::sort(steps.begin(), steps.end());
    int outside = 0;
    for (double ms : steps) outside += std::fabs(ms - 60) > 1;
    std::printf("fade step                median %.3f ms  min %.3f  max %.3f  (%zu steps, %d outside 60 +- 1 ms)\n",
                steps[steps.size() / 2], steps.front(), steps.back(), steps.size(), outside);
    setVideoMode(0x03);
    exitProgram(0);
}
