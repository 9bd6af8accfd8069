// SPDX-License-Identifier: MIT
#pragma once
// The VGA DAC as the ports see it: 0x3C8 sets the write index, each write to
// 0x3C9 sets the next of red, green, blue (6 bits), and after blue the index
// moves on by itself.
#include <cstdint>

#include "pc.h"

struct Dac {
    uint8_t rgb[768] = {};
    uint8_t index = 0;
    uint8_t component = 0;
};

inline bool writeDacPort(Dac& dac, uint16_t port, uint8_t value) {
    if (port == dacIndexPort) {
        dac.index = value;
        dac.component = 0;
        return false;
    }
    if (port != dacDataPort) return false;
    dac.rgb[dac.index * 3 + dac.component] = value & 0x3F;
    if (++dac.component == 3) {
        dac.component = 0;
        ++dac.index;
    }
    return true;
}

// How a 6-bit DAC value shows on an 8-bit screen.
inline uint8_t dacTo8Bit(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }
// The 6-bit DAC value of an 8-bit colour (a CMAP byte): its upper six bits.
inline uint8_t dacFrom8Bit(uint8_t v) { return uint8_t(v >> 2); }
