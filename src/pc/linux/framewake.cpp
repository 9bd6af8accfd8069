// SPDX-License-Identifier: MIT
#include "framewake.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "pc.h"

// Lets a drawing thread sleep in one ppoll over an eventfd, written to wake it at once, and a
// timer set for the frame that is due. The descriptors must be open before the timer is set, and a
// sleep that was woken empties both, so the next one blocks again.
void openFrameWake(FrameWake& w) {
    if (w.nowFd < 0) w.nowFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (w.frameFd < 0) w.frameFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
}

void wakeNow(FrameWake& w) {
    if (w.nowFd < 0) return;
    // In a signal handler, the interrupted code may still have to read its own errno.
    int savedErrno = errno;
    uint64_t one = 1;
    ssize_t n = write(w.nowFd, &one, sizeof one);
    (void)n;  // full: woken already
    errno = savedErrno;
}

void wakeAtFrame(FrameWake& w) {
    int64_t due = w.dueNs.load(std::memory_order_relaxed);
    // This also catches a dueNs of 0, which would disarm the timer instead of firing it.
    if (due <= monotonicNs()) return wakeNow(w);
    int savedErrno = errno;
    itimerspec at{{0, 0}, {time_t(due / 1'000'000'000), long(due % 1'000'000'000)}};
    bool armed = timerfd_settime(w.frameFd, TFD_TIMER_ABSTIME, &at, nullptr) == 0;
    errno = savedErrno;
    if (!armed) wakeNow(w);
}

void sleepUntilWoken(FrameWake& w, int64_t untilNs, int otherFd) {
    pollfd fds[3] = {{w.nowFd, POLLIN, 0}, {w.frameFd, POLLIN, 0}, {otherFd, POLLIN, 0}};
    timespec timeout{}, *limit = nullptr;
    if (untilNs != INT64_MAX) {
        // ppoll refuses a negative timeout; 0 still looks at the descriptors once.
        int64_t left = std::max<int64_t>(untilNs - monotonicNs(), 0);
        timeout = {time_t(left / 1'000'000'000), long(left % 1'000'000'000)};
        limit = &timeout;
    }
    if (ppoll(fds, otherFd >= 0 ? 3 : 2, limit, nullptr) <= 0) return;
    // Input on otherFd is left unread for its own reader.
    for (int i = 0; i < 2; ++i)
        if (fds[i].revents) {
            uint64_t count;
            ssize_t n = read(fds[i].fd, &count, sizeof count);
            (void)n;
        }
}
