// SPDX-License-Identifier: MIT
#pragma once
// The one key queue: the window's key events (display thread) and the
// terminal (show thread) put keys in, keyAvailable and readKey take codes out.
#include "termkeys.h"

void pushKey(const PcKey& key);  // both codes of a key go in together, or none
bool keyWaiting();
int popKeyCode();  // -1 when empty
