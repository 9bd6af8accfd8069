// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory for the pictures being converted at once. Each conversion asks for
// what it will hold before it holds it; the sum stays within the budget, and
// one that needs more than the budget runs alone, so any number of pictures of
// any size fits the same memory. Sized from what this process may use: the
// machine's free memory, a cgroup's limit and the address-space limit; or as
// the user says (--memory).
#include <condition_variable>
#include <cstddef>
#include <mutex>

struct MemoryBudget {
    size_t total = 0;    // what running conversions may hold together
    size_t largest = 0;  // what one conversion may hold when it runs alone
    size_t inUse = 0;
    int holders = 0;
    std::mutex mutex;
    std::condition_variable released;
};

// Sets total and largest from the limits in force now: a quarter of the
// room for all (never under 120 MB), half of it for one alone. With `asked`
// bytes, both are that.
void sizeBudget(MemoryBudget& budget, size_t asked = 0);

// Waits until `bytes` fit; false at once when they never can.
bool acquireMemory(MemoryBudget& budget, size_t bytes);
void releaseMemory(MemoryBudget& budget, size_t bytes);
