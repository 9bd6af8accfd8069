// SPDX-License-Identifier: MIT
#include "keyqueue.h"

#include <mutex>

#include "pc.h"
#include "wakeup.h"

static std::mutex queueMutex;
static uint8_t codes[256];
static int64_t cameNs[256];  // when each code was put in
static unsigned head = 0;    // next code out
static unsigned size = 0;

void pushKey(const PcKey& key) {
    {
        std::lock_guard lock(queueMutex);
        // Type-ahead beyond this is dropped, as a BIOS buffer drops it.
        if (size + unsigned(key.count) > sizeof codes) return;
        int64_t now = monotonicNs();
        for (int i = 0; i < key.count; ++i) {
            unsigned at = (head + size++) % sizeof codes;
            codes[at] = key.codes[i];
            cameNs[at] = now;
        }
    }
    // A key test asleep sees it at once.
    wakeShowThread();
}

bool keyWaiting(int64_t byNs) {
    std::lock_guard lock(queueMutex);
    return size > 0 && cameNs[head] <= byNs;
}

int popKeyCode() {
    std::lock_guard lock(queueMutex);
    if (size == 0) return -1;
    int code = codes[head];
    head = (head + 1) % sizeof codes;
    --size;
    return code;
}
