// SPDX-License-Identifier: MIT
#include "naturalorder.h"

#include <cctype>
#include <cstdint>

// Walks both names side by side, digit run against digit run and otherwise byte against byte, and
// lets the first difference decide; a name that runs out first comes first.
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(uint8_t(a[i])) && std::isdigit(uint8_t(b[j]))) {
            size_t i0 = i, j0 = j;
            while (i0 < a.size() && a[i0] == '0') ++i0;
            while (j0 < b.size() && b[j0] == '0') ++j0;
            size_t i1 = i0, j1 = j0;
            while (i1 < a.size() && std::isdigit(uint8_t(a[i1]))) ++i1;
            while (j1 < b.size() && std::isdigit(uint8_t(b[j1]))) ++j1;
            // With leading zeros skipped, the longer run is the larger number, so 10 follows 2 and
            // no run can overflow.
            if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0;
            int c = a.compare(i0, i1 - i0, b, j0, j1 - j0);
            if (c) return c < 0;
            i = i1, j = j1;
            continue;
        }
        int ca = std::tolower(uint8_t(a[i])), cb = std::tolower(uint8_t(b[j]));
        if (ca != cb) return ca < cb;
        ++i, ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    // Names such as a01 and a1 get here; only identical bytes tie.
    return a < b;
}
