// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <cstring>
#include <string>

#include "iff.h"
#include "keys.h"
#include "pc.h"
#include "pictures.h"
#include "show.h"

void* (*pictureAllocator)(size_t count, size_t size) = std::calloc;

constexpr int16_t holdSteps = 50;
constexpr uint16_t msPerHoldStep = 100;

// After a picture has been shown a failed allocation leaves the show going,
// and the retry comes at once with no key test: without a bound a machine out
// of memory would print for ever and not even Escape could stop it.
constexpr int maxFailedAllocations = 3;

static bool keepShowing;
// What a key asked of the hold: none (the show goes on), or a picture to go to.
static KeyAction move;

// Where the show stands, for the keys that move through the pictures.
struct Place {
    PictureIndex index;
    int current = -1;  // the picture on the screen; -1 when not known
    bool selfContained = false;
};
static Place place;

// Left on the first picture of a file, and Home on the first picture, stay;
// so does every move back where the pictures cannot be found again.
static bool canMove(KeyAction action) {
    if (action == KeyAction::next) return true;
    if (place.current < 0 || !place.index.complete) return false;
    return place.current > 0 || (action == KeyAction::previous && place.selfContained);
}

// A key of the hold or the pause; true when it ends the hold.
static bool act(KeyAction action) {
    switch (action) {
    case KeyAction::escape: keepShowing = false; return true;
    case KeyAction::next:
    case KeyAction::previous:
    case KeyAction::first:
        if (!canMove(action)) return false;
        move = action;
        return true;
    default: return false;
    }
}

// One flicker pass per column along row 0, until a key; Escape also ends the
// show, the keys that move end the hold. The pixel under the indicator is
// always put back before leaving.
static void pauseShow() {
    int16_t x = 0;
    bool right = true;
    for (;;) {
        uint8_t saved = peekFrameBuffer(x);
        for (int v = 0; v < 256; v += 4) {
            pokeFrameBuffer(x, uint8_t(v));
            delayMs(1);
        }
        pokeFrameBuffer(x, saved);
        x = int16_t(right ? x + 1 : x - 1);
        if (x > 318 || x < 1) right = !right;
        KeyAction action = takeKeyPress();
        if (action == KeyAction::none) continue;
        act(action);
        // A key that goes nowhere (Left on the first picture) leaves the
        // pause as any other key does.
        return;
    }
}

// A pause takes the place of the rest of its step: the steps left after it
// still follow.
static void holdPicture() {
    move = KeyAction::none;
    for (int16_t holdCount = 0; holdCount < holdSteps && keepShowing; ++holdCount) {
        delayMs(msPerHoldStep);
        KeyAction action = takeKeyPress();
        if (action == KeyAction::none) continue;
        if (action == KeyAction::other) {
            pauseShow();
            if (move != KeyAction::none) return;
        } else if (act(action)) {
            return;
        }
    }
}

// After a hold whose key asked for another picture than the next. A pipe
// cannot go back: that is said, and the show goes on.
static void goTo(ByteSource& source, KeyAction action) {
    const auto& starts = place.index.starts;
    int target = action == KeyAction::first ? 0 : place.current - 1;
    if (target < 0) target = int(starts.size()) - 1;  // before the first comes the last
    if (!seekSource(source, starts[size_t(target)]))
        std::fprintf(stderr, "Cannot go back in %s: it cannot be read again\n", source.name);
}

int runSlideshow(ByteSource& source, bool selfContained, int64_t coreLength, int64_t dataEnd) {
    std::memset(shownPalette, 0, sizeof shownPalette);
    keepShowing = false;
    dropKeys();
    place = Place{indexPictures(source, selfContained, dataEnd), -1, selfContained};
    int failedAllocations = 0;
    long formIndex = 0;
    long formsSpoken = 0;  // what is said about a FORM is said once, however often it is shown
    bool saidReadError = false;
    setVideoMode(0x13);
    do {
        move = KeyAction::none;
        auto* picture = static_cast<uint8_t*>(pictureAllocator(pictureSize, 1));
        if (!picture) {
            std::fputs("Cannot Allocate temporary buffer\n", stderr);
            if (++failedAllocations == maxFailedAllocations) keepShowing = false;
        } else {
            failedAllocations = 0;
            int64_t start = sourceTell(source);
            int known = pictureAt(place.index, start);
            if (known >= 0) formIndex = known;
            PictureReport report;
            ReadStatus status =
                readPicture(source, picture, widthLimit, heightLimit, loadedPalette, paletteCapacity, &report);
            std::string message = pictureMessage(source.name, formIndex, status, report);
            if (source.readError && !saidReadError) {
                // The data ended there: that, not the cut, is the news.
                std::fprintf(stderr, "Cannot read %s: %s\n", source.name, std::strerror(source.readError));
                saidReadError = true;
            } else if (formIndex >= formsSpoken && !message.empty()) {
                std::fprintf(stderr, "%s\n", message.c_str());
            }
            if (formIndex >= formsSpoken) formsSpoken = formIndex + 1;
            ++formIndex;
            keepShowing = status == ReadStatus::formRead;
            if (keepShowing) {
                place.current = known;
                if (presentPicture(picture))
                    holdPicture();
                else
                    keepShowing = false;  // Escape in a fade
            }
            std::free(picture);
        }
        // Fewer than 4 bytes cannot begin another FORM: the pictures start over.
        if (selfContained && sourceTell(source) > dataEnd - 4) {
            if (!seekSource(source, coreLength)) {
                std::fprintf(stderr, "Cannot go back to the first picture in %s\n", source.name);
                keepShowing = false;
            }
            formIndex = 0;
        }
        if (keepShowing && move != KeyAction::none && move != KeyAction::next) goTo(source, move);
    } while (keepShowing && !source.eof);
    setVideoMode(0x03);
    return closeSource(source);
}
