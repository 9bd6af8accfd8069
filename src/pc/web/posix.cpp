// SPDX-License-Identifier: MIT
#include <cerrno>
#include <sys/file.h>

// No locks in the page (posix.h): a lone run goes on without one.
int flock(int, int) { return errno = ENOSYS, -1; }
