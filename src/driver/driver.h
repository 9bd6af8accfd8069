// SPDX-License-Identifier: MIT
#pragma once
// The program's entry: banner, core length, mode dispatch, the showing modes.
int vgashowMain(int argc, char** argv);

// Written first thing, in every mode.
extern const char banner[];
