// SPDX-License-Identifier: MIT
#pragma once
// Files of ours being written, removed before a signal ends the program
// (only SIGKILL can leave one behind). Each name is kept with the file it led
// to when it was registered (device and inode), and is removed only while it
// still leads there: a name taken over since, by another run that waited for
// ours or by a rename that put our file in its place, is left alone. A few at
// a time. The thread that registers is the one that takes the ending
// signals: the handler may run between any two of its steps and still finds
// each entry whole.

// Registers path, which must exist; nothing when it cannot be looked at or
// the list is full.
void doomFile(const char* path);
// Lets path go: a signal no longer removes it.
void spareFile(const char* path);
// Removes each registered file that is still the one registered, and forgets
// them all. Async-signal-safe: lstat and unlink only.
void removeDoomedFiles();
