// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pool of workers: the pictures converted side by side, a thread a core,
// each result handed to the main thread in the pictures' order. Workers run
// only a few pictures ahead of what the main thread has taken, so the results
// waiting in memory stay few however many pictures there are. The workers
// take none of the cleanup signals (cleanup.h).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include "authoring.h"
#include "budget.h"
#include "convert.h"

// What one picture became.
struct Converted {
    std::vector<uint8_t> form;
    std::string failure;  // "Cannot read ..."
    bool done = false;
};

struct Pool {
    ConvertOptions options;
    const std::vector<PictureSource>* pictures = nullptr;
    const std::vector<Authoring>* authoring = nullptr;  // what the author chose for each
    std::vector<Converted> results;
    std::vector<bool> skip;  // no conversion: an empty result
    MemoryBudget budget;
    std::atomic<size_t> next{0};
    size_t taken = 0;   // results before it have been taken
    size_t window = 0;  // how far workers may run ahead of what was taken
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<pthread_t> workers;
};

// Starts converting the pictures. When no thread can be started, they are
// all converted here before it returns.
void startPool(Pool& pool, const std::vector<PictureSource>& pictures, const std::vector<Authoring>& authoring,
               std::vector<bool> skip, const ConvertOptions& options);

// Picture i's result once it is done; each is taken once, in order.
Converted takeResult(Pool& pool, size_t i);

// Waits for the workers, once every result has been taken.
void joinPool(Pool& pool);
