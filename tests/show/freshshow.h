// SPDX-License-Identifier: MIT
#pragma once
// A show's state before each test: the fake PC as new, the delay calibrated
// (998 loops a millisecond, so fades and holds cost exact, round figures) and
// no colours left by the test before.
#include <cstring>

#include "fakepc.h"
#include "show.h"

inline void freshShow() {
    resetFakePc();
    loopsPerMs = 998;
    std::memset(loadedPalette, 0, 768);
}
