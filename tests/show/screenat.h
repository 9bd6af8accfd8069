// SPDX-License-Identifier: MIT
#pragma once
// The screen of the fake PC as it stood at a moment of the show, from what
// it recorded: the frame buffer from its moves and block writes (with
// fakePc.recordFrames) and the DAC from its port writes (recordPorts).
#include <cstdint>
#include <vector>

#include "dac.h"
#include "fakepc.h"

struct ScreenAt {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(frameBufferSize, 0);
    Dac dac;
    // Pixel p as the screen shows it, 8 bits a component.
    uint8_t rgb(size_t p, int c) const { return dacTo8Bit(dac.rgb[pixels[p] * 3 + c]); }
};

inline ScreenAt screenAt(int64_t atNs) {
    ScreenAt s;
    for (const FrameWrite& w : fakePc.frameWrites) {
        if (w.atNs > atNs) break;
        std::copy(w.bytes.begin(), w.bytes.end(), s.pixels.begin() + w.offset);
    }
    for (const PortWrite& w : fakePc.portWrites) {
        if (w.atNs > atNs) break;
        writeDacPort(s.dac, w.port, w.value);
    }
    return s;
}
