// SPDX-License-Identifier: MIT
#pragma once
// The bus clock against the real one (pc.h has the reading side, bus.h the
// slice rule): from startBusClock on, each slice end waits until the real
// clock has caught up with virtual time.

// Virtual time 0 is now.
void startBusClock();
