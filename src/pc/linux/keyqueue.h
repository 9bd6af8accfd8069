// SPDX-License-Identifier: MIT
#pragma once
// The one key queue: the window's key events (display thread) and the
// terminal (show thread) put keys in, keyAvailable and readKey take codes out.
// Each key keeps the moment it came, so that a key test sees the keys come by
// its own moment; a key put in wakes the show's thread.
#include <cstdint>

#include "termkeys.h"

void pushKey(const PcKey& key);  // both codes of a key go in together, or none
// A code waiting that came by monotonic time byNs.
bool keyWaiting(int64_t byNs = INT64_MAX);
int popKeyCode();  // -1 when empty
