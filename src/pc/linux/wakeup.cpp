// SPDX-License-Identifier: MIT
#include "wakeup.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

// Made at the first use (startPlatform makes it before any thread or signal
// handler could), so nothing has to be set up in order.
static int fd = -1;

int wakeUpFd() {
    if (fd < 0) fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

void wakeShowThread() {
    if (fd < 0) return;
    int savedErrno = errno;
    uint64_t one = 1;
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;  // full (2^64 - 2 wake-ups pending): woken already
    errno = savedErrno;
}

void clearWakeUps() {
    if (fd < 0) return;
    uint64_t count;
    ssize_t n = read(fd, &count, sizeof count);
    (void)n;  // nothing pending
}
