// SPDX-License-Identifier: MIT
#pragma once
// What WASI leaves out of POSIX, for the parts of the program the page never
// runs (-a and -c, which replace files): the web build includes this in every
// file. The page's one file is in memory and read only, and it has no users,
// permission bits, owners or temporary names, so each of these fails as a
// read-only file system would. (flock, which WASI declares and leaves out,
// is in posix.cpp.)
#include <cerrno>
#include <sys/types.h>

static inline char* realpath(const char*, char*) { return errno = EROFS, nullptr; }
static inline int mkostemp(char*, int) { return errno = EROFS, -1; }
static inline int fchmod(int, mode_t) { return errno = EROFS, -1; }
static inline int fchown(int, uid_t, gid_t) { return errno = EROFS, -1; }
static inline uid_t geteuid() { return 0; }  // no users: the owner of everything
