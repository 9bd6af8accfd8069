// SPDX-License-Identifier: MIT
#include "keys.h"

#include "pc.h"
#include "pckey.h"

// Presses taken between fade levels; beyond this many, type-ahead is dropped,
// as a BIOS buffer drops it.
static int queued[16];
static int queuedCount = 0;
// Kept apart from the queue, so an Escape typed when all 16 places are taken still counts; only
// dropKeys clears it.
static bool escapeQueued = false;

int readKeyPress() {
    int code = readKey();
    // Both codes of an extended key arrive together.
    if (code == 0 && keyAvailable()) return extendedPress | readKey();
    return code;
}

static KeyAction actionOf(int press) {
    switch (press) {
    case keyCode::escape:
    case 'q':
    case 'Q': return KeyAction::escape;
    case extendedPress | scanCode::right:
    case extendedPress | scanCode::pageDown: return KeyAction::next;
    case extendedPress | scanCode::left:
    case extendedPress | scanCode::pageUp: return KeyAction::previous;
    case extendedPress | scanCode::home: return KeyAction::first;
    case extendedPress | scanCode::end: return KeyAction::last;
    default: return KeyAction::other;
    }
}

bool escapeTyped() {
    while (keyAvailable()) {
        int press = readKeyPress();
        if (actionOf(press) == KeyAction::escape) escapeQueued = true;
        if (queuedCount < int(sizeof queued / sizeof queued[0])) queued[queuedCount++] = press;
    }
    return escapeQueued;
}

// Closes the gap so the other presses keep their order; at must be below queuedCount, which is not
// checked here.
static int takeQueued(int at) {
    int press = queued[at];
    for (int i = at + 1; i < queuedCount; ++i) queued[i - 1] = queued[i];
    --queuedCount;
    return press;
}

KeyAction urgentKey() {
    if (escapeTyped()) return KeyAction::escape;
    // The oldest move wins and earlier keys stay: with Space, Right queued, this returns next and
    // leaves Space for the hold.
    for (int i = 0; i < queuedCount; ++i)
        if (isMove(actionOf(queued[i]))) return actionOf(takeQueued(i));
    return KeyAction::none;
}

KeyAction takeKeyPress() {
    // The keyboard is read only once the queue is empty, so presses are handled in the order
    // typed.
    if (queuedCount == 0) return keyAvailable() ? actionOf(readKeyPress()) : KeyAction::none;
    return actionOf(takeQueued(0));
}

// The flag must go too, or the next urgentKey would return escape with no key typed.
void dropKeys() {
    queuedCount = 0;
    escapeQueued = false;
}
