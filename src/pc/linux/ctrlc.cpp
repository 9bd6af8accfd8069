// SPDX-License-Identifier: MIT
#include "ctrlc.h"

#include <atomic>

#include "bus.h"
#include "pc.h"
#include "wakeup.h"

static std::atomic<void (*)(int)> handler{nullptr};
static std::atomic<bool> pending{false};
static_assert(std::atomic<void (*)(int)>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler notes Ctrl-C");

void installCtrlCHandler(void (*h)(int)) { handler.store(h); }

bool noteCtrlC() {
    if (!handler.load()) return false;
    pending.store(true);
    wakeShowThread();
    return true;
}

bool ctrlCPending() { return pending.load(); }

void actOnCtrlC() {
    if (!pending.exchange(false)) return;
    if (void (*h)(int) = handler.load()) {
        // The handler ends the show at once: its text mode does not wait for
        // the bus to catch up.
        busStopWaiting();
        h(2);
    }
}
