// SPDX-License-Identifier: MIT
#include "hold.h"

#include <algorithm>
#include <cstdio>

#include "pc.h"
#include "show.h"

constexpr uint32_t msPerHoldStep = 100;

KeyAction ending(KeyAction action, bool (*canMove)(KeyAction)) {
    if (action == KeyAction::escape) return action;
    if (isMove(action)) return canMove(action) ? action : KeyAction::none;
    return KeyAction::none;
}

// One flicker pass per column along row 0, until a key; returns what it
// ended. The pixel under the indicator is always put back before leaving.
static KeyAction pauseShow(bool (*canMove)(KeyAction)) {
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
        // Any key leaves the pause, one that goes nowhere too.
        if (action != KeyAction::none) return ending(action, canMove);
    }
}

// A pause takes the place of the rest of its step: the steps left after it
// still follow. A hold of 0 still looks at the keys once, so that a show of
// no holds and no fades can be ended. An animation is held at least until
// its frames have played once through.
KeyAction holdPicture(uint32_t holdMs, bool (*canMove)(KeyAction), const char* title) {
    uint32_t held = 0;
    auto left = [&] { return std::max(held < holdMs ? holdMs - held : 0, heldAnimationLeftMs()); };
    do {
        uint16_t step = uint16_t(std::min(msPerHoldStep, left()));
        holdWait(step);
        held += step;
        KeyAction action = takeKeyPress();
        if (action == KeyAction::none) continue;
        KeyAction end;
        if (action == KeyAction::other) {
            // One pixel is easy to miss in a large window.
            char paused[600];
            std::snprintf(paused, sizeof paused, "%s \u2014 paused", title);
            setShowTitle(paused);
            end = pauseShow(canMove);
            setShowTitle(title);
        } else {
            end = ending(action, canMove);
        }
        if (end != KeyAction::none) return end;
    } while (left() > 0);
    return KeyAction::none;
}
