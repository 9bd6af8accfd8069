// SPDX-License-Identifier: MIT
#include "title.h"

#include <mutex>

#include "pc.h"
#include "vga.h"

// Keeps the title and a change counter under one mutex, so a reader's last seen number tells
// whether to copy.
static std::mutex titleMutex;
static std::string current = "vgashow";
static unsigned generation = 1;

void setShowTitle(const char* title) {
    {
        std::lock_guard lock(titleMutex);
        if (current == title) return;
        current = title;
        ++generation;
    }
    // Called after the lock's scope ends, so the wake callback does not run under titleMutex.
    wakeScreenWatcher();
}

bool takeShowTitle(unsigned* seen, std::string* title) {
    std::lock_guard lock(titleMutex);
    if (*seen == generation) return false;
    *seen = generation;
    *title = current;
    return true;
}
