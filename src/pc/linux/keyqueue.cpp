// SPDX-License-Identifier: MIT
#include "keyqueue.h"

#include <mutex>

static std::mutex queueMutex;
static uint8_t codes[256];
static unsigned head = 0;  // next code out
static unsigned size = 0;

void pushKey(const PcKey& key) {
    std::lock_guard lock(queueMutex);
    // Type-ahead beyond this is dropped, as a BIOS buffer drops it.
    if (size + unsigned(key.count) > sizeof codes) return;
    for (int i = 0; i < key.count; ++i) codes[(head + size++) % sizeof codes] = key.codes[i];
}

bool keyWaiting() {
    std::lock_guard lock(queueMutex);
    return size > 0;
}

int popKeyCode() {
    std::lock_guard lock(queueMutex);
    if (size == 0) return -1;
    int code = codes[head];
    head = (head + 1) % sizeof codes;
    --size;
    return code;
}
