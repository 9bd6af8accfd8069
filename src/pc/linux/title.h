// SPDX-License-Identifier: MIT
#pragma once
// The window's title, set by the show's thread and put on the window by the
// display thread.
#include <string>

// A title set since *generation (which it updates); false when none.
bool takeShowTitle(unsigned* generation, std::string* title);
