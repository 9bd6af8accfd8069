// SPDX-License-Identifier: MIT
#pragma once
// Two runs at once on one file take turns. The lock is flock's, on the file
// itself; but a file that is replaced whole (a new one renamed over its name)
// leaves the lock behind on the old one, so whoever waited must check that
// the name still leads to the file it locked, and if not, open it again.

// Waits for an exclusive lock on the file open as fd, which was opened as
// path. True once it is held and path still leads to that file (through a
// symbolic link only where followLinks); false with errno 0 when path has
// been replaced or removed meanwhile (close fd and open path again), or with
// the system's errno. On a file system that has no locks it only checks.
bool lockStill(int fd, const char* path, bool followLinks);

// Opens path with flags (without O_CREAT) and holds an exclusive lock on the
// file that path leads to once it returns: the file descriptor, or -1 with
// errno. Closing the descriptor lets the lock go.
int openLocked(const char* path, int flags);
