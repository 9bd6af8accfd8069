// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the author of a show chose for each picture (its hold, its fade, its
// caption) and for the whole show (shuffle, once, its title), put into the
// pictures' FORMs as the show's own chunks (settings.h): the caption drawn
// into the pixels too. A picture that comes from a show keeps what it had
// there unless the command line says otherwise.
#include <cstdint>
#include <string>
#include <vector>

#include "settings.h"

enum class CaptionChoice {
    keep,  // what the picture had in its show, if anything
    none,
    text,  // --caption TEXT
    name,  // its file's name without the extension, or an IFF picture's NAME or ANNO
    date,  // the date the photo was taken (EXIF)
};

struct PictureChoices {
    bool holdGiven = false, fadeGiven = false;
    uint32_t holdMs = 0, fadeMs = 0;
    CaptionChoice caption = CaptionChoice::keep;
    std::string text;
};

// One picture: what was chosen for it and where it came from.
struct Authoring {
    PictureChoices choices;
    std::string path;
    long long offset = 0;
};

// Puts the picture's settings into its FORM, in place of any it had; false
// with `why` when the FORM cannot take them. A Large Page animation cannot
// carry any and is left as it is.
bool authorForm(std::vector<uint8_t>& form, const Authoring& a, std::string& why);

// The show's settings in a FORM; false when it has none.
bool showSettingsOf(const std::vector<uint8_t>& form, ShowSettings& settings);
// Takes them out of the FORM, and puts `settings` in when given.
void setShowSettings(std::vector<uint8_t>& form, const ShowSettings* settings);

// The caption the choice gives the picture at path/offset: its name or the
// date; empty for none.
std::string captionFor(const PictureChoices& c, const std::string& path, long long offset);

// The picture FORM inside a FORM (an animation's first frame) and its own
// settings chunk, found by walking the chunks.
struct FormPlace {
    size_t start = 0, end = 0;  // the picture FORM's bytes
    bool animation = false;     // inside a FORM ANIM that starts at 0
    bool found = false;
    size_t settingsAt = 0, settingsSize = 0;  // its VPIC's data; size 0: none
    size_t showAt = 0, showSize = 0;          // its VSHW's data
};
FormPlace placeOf(const std::vector<uint8_t>& form);
