// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What mkshow has made and not finished goes when a signal ends it (any whose
// default ends the process, files/endingsignals.h): its working folder with
// all inside it, the partial file beside an output, the viewer it runs; then
// it ends as the signal would. SIGXFSZ is ignored: the write fails instead.
// Only the main thread takes these signals (the others block them), so a
// name set here never changes under the handler's feet.
#include <sys/types.h>

void installCleanup();
// Blocks the signals in the calling thread and in threads it starts.
void blockCleanupSignals();
void unblockCleanupSignals();

void cleanupFolder(const char* path);  // nullptr: none
// The partial file, removed only while its name still leads to the file it
// led to when set (files/doomed.h); it must exist. nullptr: none.
void cleanupFile(const char* path);
void cleanupChild(pid_t child);  // 0: none

// Removes every entry of the folder, then the folder; safe in a signal handler.
void removeFolder(const char* path);
