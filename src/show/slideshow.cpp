// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <cstring>
#include <string>

#include "iff.h"
#include "pc.h"
#include "show.h"

void* (*pictureAllocator)(size_t count, size_t size) = std::calloc;

constexpr int escapeKey = 27;
constexpr int16_t holdSteps = 50;
constexpr uint16_t msPerHoldStep = 100;

// After a picture has been shown a failed allocation leaves the show going,
// and the retry comes at once with no key test: without a bound a machine out
// of memory would print for ever and not even Escape could stop it.
constexpr int maxFailedAllocations = 3;

static bool keepShowing;

// One flicker pass per column along row 0, until a key; Escape also ends the
// show. The pixel under the indicator is always put back before leaving.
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
        if (keyAvailable()) {
            if (readKey() == escapeKey) keepShowing = false;
            return;
        }
    }
}

// A pause takes the place of the rest of its step: the steps left after it
// still follow.
static void holdPicture() {
    for (int16_t holdCount = 0; holdCount < holdSteps && keepShowing; ++holdCount) {
        holdWait(msPerHoldStep);
        if (keyAvailable()) {
            if (readKey() == escapeKey)
                keepShowing = false;
            else
                pauseShow();
        }
    }
}

int runSlideshow(ByteSource& source, bool selfContained, int64_t coreLength, int64_t dataEnd) {
    std::memset(shownPalette, 0, sizeof shownPalette);
    keepShowing = false;
    int failedAllocations = 0;
    long formIndex = 0;
    bool firstPass = true;  // what is said about a FORM is said once
    bool saidReadError = false;
    setVideoMode(0x13);
    do {
        auto* picture = static_cast<uint8_t*>(pictureAllocator(pictureSize, 1));
        if (!picture) {
            std::fputs("Cannot Allocate temporary buffer\n", stderr);
            if (++failedAllocations == maxFailedAllocations) keepShowing = false;
        } else {
            failedAllocations = 0;
            PictureReport report;
            ReadStatus status =
                readPicture(source, picture, widthLimit, heightLimit, loadedPalette, paletteCapacity, &report);
            std::string message = pictureMessage(source.name, formIndex++, status, report);
            if (source.readError && !saidReadError) {
                // The data ended there: that, not the cut, is the news.
                std::fprintf(stderr, "Cannot read %s: %s\n", source.name, std::strerror(source.readError));
                saidReadError = true;
            } else if (firstPass && !message.empty()) {
                std::fprintf(stderr, "%s\n", message.c_str());
            }
            keepShowing = status == ReadStatus::formRead;
            if (keepShowing) {
                presentPicture(picture);
                startCycling(report.ranges, report.rangeCount);
                holdPicture();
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
            firstPass = false;
        }
    } while (keepShowing && !source.eof);
    setVideoMode(0x03);
    return closeSource(source);
}
