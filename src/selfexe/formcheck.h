// SPDX-License-Identifier: MIT
#pragma once
// Whether a file is one the show can show, known from its FORM headers alone.
#include <cstdio>

enum class Holds { picture, largePage, noPicture, unreadable };

// picture: IFF FORMs back to back from the start, at least one of them a
// FORM "PBM ", "ILBM", "ANIM" or "LPF " (the others the show passes over or
// ends at, as with any picture file). largePage: a bare DOS Large Page
// animation ("LPF " at the start), which a show carries inside a FORM.
// noPicture: the file does not begin with "FORM", or none of its FORMs is a
// picture. unreadable: errno says why. The stream is put back at its start.
Holds holdsPicture(FILE* stream);
