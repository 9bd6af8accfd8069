// SPDX-License-Identifier: MIT
#pragma once
// Replacing a file whole. A running executable cannot be opened for writing,
// and removing a file before a rename that may fail would lose it; so new
// content goes to a fresh file in the same directory, which is flushed to
// disk, given its permission bits and renamed over the old one in one step.
// Until that step the old file is exactly as it was.
#include <cstdio>
#include <string>
#include <sys/stat.h>

// "dir/name" -> "dir"; "name" -> "."; "/name" -> "/".
std::string directoryOf(const std::string& path);

// The file that path names, through any symbolic links, so that a link is
// kept and its target rewritten; path itself where it cannot be resolved.
std::string realTarget(const char* path);

struct NewFile {
    FILE* stream = nullptr;
    std::string path;
};

// A fresh, empty file beside target, readable by its owner only until finished.
bool createBeside(const std::string& target, NewFile& file);

// A file made at path for this run alone: nothing may be there yet, not even
// a symbolic link. Open for reading and writing, closed on exec; -1 with
// errno when it cannot be made.
int createExclusive(const std::string& path, mode_t mode);
// The same as a stream to write; nullptr with errno.
FILE* createExclusiveStream(const std::string& path, mode_t mode);

// Flushes stream to disk, gives its file the permission bits `mode` and
// closes it. False if any byte or the flush failed; errno says why.
bool finishFile(FILE* stream, mode_t mode);
// The same with the owner (where allowed: only root may give a file away)
// and the permission bits of like.
bool finishFileLike(FILE* stream, const struct stat& like);
// Both without closing the stream (a lock held on it stays).
bool settleFile(FILE* stream, mode_t mode);
bool settleFileLike(FILE* stream, const struct stat& like);

// Renames from over target in one step; the directory entry is then synced.
bool renameOver(const std::string& from, const std::string& target);

// Closes (if still open) and removes an unfinished file; errno is kept.
void discard(NewFile& file);

// Whether target's directory lets its entry be replaced.
bool canReplace(const std::string& target);

// Copies every byte of source onto target; false on a read or write error,
// which errno names.
bool copyAll(FILE* source, FILE* target);
