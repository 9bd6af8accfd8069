// SPDX-License-Identifier: GPL-3.0-or-later
#include "budget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr size_t megabyte = size_t(1) << 20;
// Enough for many photos at once on the smallest machine: a few progressive
// photos of 24 megapixels (75 MB each, their coefficients) side by side.
constexpr size_t leastTotal = 120 * megabyte;

size_t fromProcFile(const char* path, const char* key) {
    FILE* f = std::fopen(path, "r");
    if (!f) return SIZE_MAX;
    char line[256];
    size_t value = SIZE_MAX;
    size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, keyLength) == 0) {
            value = size_t(std::strtoull(line + keyLength, nullptr, 10)) * 1024;
            break;
        }
    std::fclose(f);
    return value;
}

size_t readNumber(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return SIZE_MAX;
    char text[64] = "";
    bool got = std::fgets(text, sizeof text, f) != nullptr;
    std::fclose(f);
    if (!got || std::strncmp(text, "max", 3) == 0) return SIZE_MAX;
    return size_t(std::strtoull(text, nullptr, 10));
}

// What the cgroup this process runs in still allows: version 2's
// memory.max, or version 1's memory controller.
size_t cgroupRoom() {
    FILE* f = std::fopen("/proc/self/cgroup", "r");
    if (!f) return SIZE_MAX;
    char line[4096];
    std::string unified, v1;
    while (std::fgets(line, sizeof line, f)) {
        std::string l = line;
        while (!l.empty() && l.back() == '\n') l.pop_back();
        if (l.rfind("0::", 0) == 0) unified = l.substr(3);
        size_t colon = l.find(':'), second = l.find(':', colon + 1);
        if (colon != std::string::npos && second != std::string::npos &&
            l.substr(colon + 1, second - colon - 1) == "memory")
            v1 = l.substr(second + 1);
    }
    std::fclose(f);
    size_t room = SIZE_MAX;
    auto within = [&](size_t max, size_t current) {
        if (max == SIZE_MAX || max >= (size_t(1) << 60)) return;  // no limit
        room = std::min(room, current == SIZE_MAX || current >= max ? 0 : max - current);
    };
    if (!unified.empty()) {
        std::string dir = "/sys/fs/cgroup" + (unified == "/" ? std::string() : unified);
        within(readNumber(dir + "/memory.max"), readNumber(dir + "/memory.current"));
    }
    if (!v1.empty()) {
        std::string dir = "/sys/fs/cgroup/memory" + (v1 == "/" ? std::string() : v1);
        within(readNumber(dir + "/memory.limit_in_bytes"), readNumber(dir + "/memory.usage_in_bytes"));
    }
    return room;
}

// What the address-space limit (ulimit -v) leaves of it.
size_t addressSpaceRoom() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    size_t used = fromProcFile("/proc/self/status", "VmSize:");
    if (used == SIZE_MAX) used = 0;
    return used >= limit.rlim_cur ? 0 : size_t(limit.rlim_cur) - used;
}

}  // namespace

void sizeBudget(MemoryBudget& budget, size_t asked) {
    if (asked) {
        budget.total = budget.largest = asked;
        return;
    }
    size_t room = std::min({fromProcFile("/proc/meminfo", "MemAvailable:"), cgroupRoom(), addressSpaceRoom()});
    // A picture alone may take half of what is left; the rest is for the
    // threads, the libraries and whatever else the machine runs. Pictures
    // side by side take a quarter, so that a folder of large photos keeps
    // every core at work on a machine of some memory, and leaves the machine
    // most of it.
    budget.largest = room == SIZE_MAX ? SIZE_MAX : room / 2;
    budget.total = std::min(std::max(leastTotal, room == SIZE_MAX ? leastTotal : room / 4), budget.largest);
}

bool acquireMemory(MemoryBudget& budget, size_t bytes) {
    if (bytes > budget.largest) return false;
    std::unique_lock lock(budget.mutex);
    budget.released.wait(lock, [&] { return budget.holders == 0 || budget.inUse + bytes <= budget.total; });
    budget.inUse += bytes;
    ++budget.holders;
    return true;
}

void releaseMemory(MemoryBudget& budget, size_t bytes) {
    std::lock_guard lock(budget.mutex);
    budget.inUse -= bytes;
    --budget.holders;
    budget.released.notify_all();
}
