// SPDX-License-Identifier: MIT
#pragma once
// What the author of a show chose, carried inside the show's FORMs in two
// chunks of the show's own, which other IFF readers pass over:
//
// "VPIC", in a picture's FORM (an animation's: in its first ILBM), before
// the BODY: how long the picture is held and faded, and its caption.
//   UBYTE version (1), UBYTE flags (1: a hold is given, 2: a fade is given),
//   ULONG hold in ms, ULONG length of one fade in ms (0: a cut),
//   UBYTE n, n bytes of the caption (UTF-8, as drawn into the pixels),
//   and, when the caption was drawn, the rows it covers as they were before:
//   UBYTE the first of them (the rest down to row 199 follow), then each
//   row's 320 pixels ByteRun1-packed.
// "VSHW", in the first picture's FORM, before the BODY: the show's own.
//   UBYTE version (1), UBYTE flags (1: shuffle, 2: once),
//   UBYTE n, n bytes of the title (UTF-8).
// Numbers are big-endian, as everything in IFF; a reader ignores what
// follows the fields it knows.
#include <cstddef>
#include <cstdint>

constexpr uint32_t pictureSettingsId = uint32_t('V') << 24 | uint32_t('P') << 16 | uint32_t('I') << 8 | 'C';
constexpr uint32_t showSettingsId = uint32_t('V') << 24 | uint32_t('S') << 16 | uint32_t('H') << 8 | 'W';

constexpr uint8_t settingsVersion = 1;
constexpr uint8_t holdGiven = 1, fadeGiven = 2;
constexpr uint8_t shuffleShow = 1, showOnce = 2;
constexpr size_t maxSettingsText = 255;
// The longest hold and fade a show or the viewer's command line may give.
constexpr double maxHoldSeconds = 86400;
constexpr double maxFadeSeconds = 60;

// A number of seconds from a command line as milliseconds, from 0 to `most`;
// false for anything else.
bool secondsToMs(const char* text, double most, uint32_t& ms);

struct PictureSettings {
    uint8_t flags = 0;
    uint32_t holdMs = 0, fadeMs = 0;
    char caption[maxSettingsText + 1] = {};  // 0-terminated; empty: none
    // Where the rows under the caption lie in the chunk's data (firstRow
    // 200: none kept).
    uint8_t firstRow = 200;
    size_t rowsAt = 0;
};

struct ShowSettings {
    uint8_t flags = 0;
    char title[maxSettingsText + 1] = {};  // empty: the designed introduction
};

// False for data too short for its fields or of another version.
bool readPictureSettings(const uint8_t* data, size_t size, PictureSettings& settings);
bool readShowSettings(const uint8_t* data, size_t size, ShowSettings& settings);

// Puts the rows kept under the caption back into a 320 x 200 picture;
// false when none are kept or they are damaged (the picture then as it was
// where they fell short).
bool restoreRowsUnderCaption(const uint8_t* data, size_t size, const PictureSettings& settings, uint8_t* picture);

// (The chunks are written by iffwrite.h: pictureSettingsData, showSettingsData.)
