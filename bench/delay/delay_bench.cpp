// Real duration of the calibrated delay on the paced bus: the calibration's
// own time and found count, then each request's real length over the asked
// one (the delay errs on the short side, about 0.998).
#include <algorithm>
#include <cstdio>

#include "pc.h"
#include "show.h"

int main() {
    busClock.paced = true;
    busClock.epochNs = monotonicNs();
    int64_t start = monotonicNs();
    delayMs(0);
    std::printf("calibration: %.1f ms real, loopsPerMs %u\n", (monotonicNs() - start) / 1e6, loopsPerMs);
    for (int ms : {1, 60, 100, 1000}) {
        double lo = 1e9, hi = 0;
        for (int i = 0; i < 5; ++i) {
            int64_t t = monotonicNs();
            delayMs(uint16_t(ms));
            double ratio = (monotonicNs() - t) / (ms * 1e6);
            lo = std::min(lo, ratio);
            hi = std::max(hi, ratio);
        }
        std::printf("delayMs(%4d): real/asked min %.4f max %.4f\n", ms, lo, hi);
    }
}
