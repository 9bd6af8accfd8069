// SPDX-License-Identifier: MIT
#pragma once
// Colour cycling: a picture's palette as its ranges have turned it a given
// time into the hold. The show and iffshot share it, so that a screenshot
// taken at a moment of the hold can be told from the file alone.
#include <cstdint>

#include "iff.h"

// out (768 bytes, not palette itself) = palette with each moving range
// turned by the whole steps that fit in elapsedNs, the ranges in order.
// Forward, a step moves each colour one entry up its range and the top one
// to the bottom; reverse, the other way.
void cyclePalette(const uint8_t* palette, const CycleRange* ranges, int rangeCount, int64_t elapsedNs, uint8_t* out);

// The first time after elapsedNs at which a range takes a step; INT64_MAX
// when none moves.
int64_t nextCycleStepNs(const CycleRange* ranges, int rangeCount, int64_t elapsedNs);
