// SPDX-License-Identifier: MIT
#include "lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Waits for an flock, then compares the device and inode behind the descriptor with those the path
// names now, so a waiter learns whether the file was swapped meanwhile; openLocked closes and
// reopens until the two agree.
bool lockStill(int fd, const char* path, bool followLinks) {
    int locked;
    while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
    // A file system without locks still lets a lone run do its work.
    if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    struct stat held, named;
    if (fstat(fd, &held) != 0) return false;
    if ((followLinks ? stat(path, &named) : lstat(path, &named)) != 0) {
        if (errno != ENOENT) return false;
        // A vanished name counts as replaced: openLocked tries again, and its open reports ENOENT
        // if the name is still missing.
        errno = 0;
        return false;
    }
    if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) return true;
    errno = 0;
    return false;
}

int openLocked(const char* path, int flags) {
    for (;;) {
        int fd = open(path, flags | O_CLOEXEC);
        if (fd < 0) return -1;
        if (lockStill(fd, path, !(flags & O_NOFOLLOW))) return fd;
        // Saved first, since close may change errno; zero means another round.
        int why = errno;
        close(fd);
        if (why != 0) {
            errno = why;
            return -1;
        }
    }
}
