// SPDX-License-Identifier: MIT
#pragma once
// The show's keys. A key press is read whole: an extended key (0, then its
// scan code) is one press. Between fade levels the keys typed are taken into
// the show's own queue: an Escape, or a key that moves to another picture,
// acts at once, while any other key waits for the hold, as a key typed in a
// fade always has.
enum class KeyAction {
    none,      // no key waiting
    escape,    // Escape, q: ends the show
    next,      // Right, Page Down
    previous,  // Left, Page Up
    first,     // Home
    last,      // End
    other,     // any other key: pauses, or resumes
};

constexpr bool isMove(KeyAction a) {
    return a == KeyAction::next || a == KeyAction::previous || a == KeyAction::first || a == KeyAction::last;
}

// A key press whole: its code, or extendedPress + the scan code of an
// extended key (which the platform gives as 0 and then the scan code).
constexpr int extendedPress = 0x100;
int readKeyPress();

// Takes every key waiting into the queue; true when an Escape is among them.
bool escapeTyped();
// Takes every key waiting into the queue and returns what must act at once:
// escape when an Escape is among them, else the first move (taken out of
// the queue), else none.
KeyAction urgentKey();
// The next key press, from the queue first; none when no key is waiting.
KeyAction takeKeyPress();
// Empties the queue (a show starts with none).
void dropKeys();
