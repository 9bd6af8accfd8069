// SPDX-License-Identifier: GPL-3.0-or-later
#include "pool.h"

#include <algorithm>
#include <cstdint>
#include <omp.h>
#include <thread>

#include "cleanup.h"

namespace {

void* worker(void* arg) {
    auto& w = *static_cast<Pool*>(arg);
    // Pictures are converted side by side already: the quantiser's own
    // threads would only spin waiting for each other.
    omp_set_num_threads(1);
    for (;;) {
        size_t i;
        {
            std::unique_lock lock(w.mutex);
            i = w.next;
            if (i >= w.results.size()) return nullptr;
            // Results wait in memory for those before them: bounded.
            w.changed.wait(lock, [&] { return w.next > i || i < w.taken + w.window; });
            if (w.next > i) continue;
            w.next = i + 1;
        }
        Converted r;
        if (!w.skip[i]) {
            const PictureSource& source = (*w.pictures)[i];
            std::string why;
            if (!convertPicture(source, w.options, w.budget, r.form, why))
                r.failure = "Cannot read " + source.path + ": " + why;
            else if (!authorForm(r.form, (*w.authoring)[i], why))
                r.failure = "Cannot caption " + source.path + ": " + why;
        }
        std::lock_guard lock(w.mutex);
        r.done = true;
        w.results[i] = std::move(r);
        w.changed.notify_all();
    }
}

}  // namespace

void startPool(Pool& pool, const std::vector<PictureSource>& pictures, const std::vector<Authoring>& authoring,
               std::vector<bool> skip, const ConvertOptions& options) {
    pool.options = options;
    pool.pictures = &pictures;
    pool.authoring = &authoring;
    pool.results.resize(pictures.size());
    pool.skip = std::move(skip);
    sizeBudget(pool.budget, options.memory);
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    size_t threads = std::min<size_t>(cores, pictures.size());
    pool.window = threads * 4;

    // The workers block the cleanup signals, so that the handler runs in the
    // main thread, where the names it removes are set.
    blockCleanupSignals();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 2u << 20);
    for (size_t t = 0; t < threads; ++t) {
        pthread_t id;
        if (pthread_create(&id, &attributes, worker, &pool) != 0) break;  // fewer threads, same work
        pool.workers.push_back(id);
    }
    pthread_attr_destroy(&attributes);
    unblockCleanupSignals();
    if (pool.workers.empty() && !pictures.empty()) {
        pool.window = SIZE_MAX;  // no thread could start: all the work here, first
        worker(&pool);
    }
}

Converted takeResult(Pool& pool, size_t i) {
    std::unique_lock lock(pool.mutex);
    pool.changed.wait(lock, [&] { return pool.results[i].done; });
    Converted r = std::move(pool.results[i]);
    pool.results[i] = Converted{};
    pool.results[i].done = true;
    pool.taken = i + 1;
    pool.changed.notify_all();
    return r;
}

void joinPool(Pool& pool) {
    for (pthread_t id : pool.workers) pthread_join(id, nullptr);
    pool.workers.clear();
}
