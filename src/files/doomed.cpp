// SPDX-License-Identifier: MIT
#include "doomed.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Doomed {
    std::atomic<bool> used;  // lock-free, so a handler may read it
    dev_t dev;
    ino_t ino;
    char path[PATH_MAX];
};
Doomed doomed[4];
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void doomFile(const char* path) {
    struct stat st;
    if (std::strlen(path) >= PATH_MAX || lstat(path, &st) != 0) return;
    for (Doomed& d : doomed) {
        if (d.used) continue;
        std::strcpy(d.path, path);
        d.dev = st.st_dev;
        d.ino = st.st_ino;
        // The entry is whole before a handler can see it used.
        d.used.store(true, std::memory_order_release);
        return;
    }
}

void spareFile(const char* path) {
    for (Doomed& d : doomed)
        if (d.used && std::strcmp(d.path, path) == 0) d.used = false;
}

void removeDoomedFiles() {
    for (Doomed& d : doomed) {
        struct stat st;
        if (d.used && lstat(d.path, &st) == 0 && st.st_dev == d.dev && st.st_ino == d.ino) unlink(d.path);
        d.used = false;
    }
}
