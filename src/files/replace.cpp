// SPDX-License-Identifier: MIT
#include "replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// Writes new content to a scratch file in the target's own directory, then puts it in the target's
// place with a rename. A caller fills the stream from createBeside, ends it with finishFile or
// finishFileLike, and passes the path to renameOver; discard undoes an attempt that failed. The
// finishing functions close the stream even when they fail and know nothing of NewFile, so its
// stream must be set to null before discard may be called.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string realTarget(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) return resolved;
    return path;
}

bool createBeside(const std::string& target, NewFile& file) {
    size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // "." + name + ".XXXXXX" must fit the directory's longest name, whatever
    // the target's length: a long name is cut for its scratch file.
    const std::string dir = directoryOf(target);
    long longest = pathconf(dir.c_str(), _PC_NAME_MAX);
    // The 8 bytes are the leading dot and ".XXXXXX": a limit of 255 leaves 247 for the name.
    // pathconf gives -1 when it has no answer, and NAME_MAX then stands in.
    size_t fits = size_t(longest > 8 ? longest : NAME_MAX) - 8;
    if (name.size() > fits) name.resize(fits);
    std::string pattern = dir + "/." + name + ".XXXXXX";
    // mkostemp writes the name it chose over the X's in pattern, which is why the path is taken
    // from there afterwards.
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    file.path = pattern;
    file.stream = fdopen(fd, "wb");
    if (!file.stream) {
        close(fd);
        unlink(file.path.c_str());
        file.path.clear();
        return false;
    }
    return true;
}

int createExclusive(const std::string& path, mode_t mode) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

FILE* createExclusiveStream(const std::string& path, mode_t mode) {
    int fd = createExclusive(path, mode);
    FILE* stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !stream) {
        // close may set errno itself, which would hide why fdopen failed.
        int why = errno;
        close(fd);
        errno = why;
    }
    return stream;
}

// The first failure's errno is the one kept.
bool settleFile(FILE* stream, mode_t mode) {
    int fd = fileno(stream);
    if (std::fflush(stream) != 0) return false;
    // An earlier write may have failed though this flush succeeds; its errno may be gone by now,
    // so EIO stands for it.
    if (std::ferror(stream)) {
        errno = EIO;
        return false;
    }
    // The mask drops the file type from a st_mode, 0100644 becoming 0644. fsync comes last so that
    // it covers the new mode too.
    return fchmod(fd, mode & 07777) == 0 && fsync(fd) == 0;
}

bool settleFileLike(FILE* stream, const struct stat& like) {
    // Owner first: a change of owner clears the set-id bits.
    [[maybe_unused]] int owned = fchown(fileno(stream), like.st_uid, like.st_gid);
    return settleFile(stream, like.st_mode);
}

static bool closeAfter(FILE* stream, bool settled) {
    int why = errno;
    bool closed = std::fclose(stream) == 0;
    // A failed settling keeps its own errno whatever fclose did; otherwise the errno of a failed
    // fclose stands.
    if (!settled) errno = why;
    return settled && closed;
}

bool finishFile(FILE* stream, mode_t mode) { return closeAfter(stream, settleFile(stream, mode)); }

bool finishFileLike(FILE* stream, const struct stat& like) { return closeAfter(stream, settleFileLike(stream, like)); }

bool renameOver(const std::string& from, const std::string& target) {
    if (rename(from.c_str(), target.c_str()) != 0) return false;
    int dir = open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The rename has already taken effect, so a failure to sync the directory is not reported.
        fsync(dir);
        close(dir);
    }
    return true;
}

void discard(NewFile& file) {
    int why = errno;
    if (file.stream) std::fclose(file.stream);
    file.stream = nullptr;
    if (!file.path.empty()) unlink(file.path.c_str());
    file.path.clear();
    errno = why;
}

bool canReplace(const std::string& target) { return access(directoryOf(target).c_str(), W_OK | X_OK) == 0; }

bool copyAll(FILE* source, FILE* target) {
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, source)) > 0)
        if (std::fwrite(buffer, 1, got, target) != got) return false;
    // fread returns 0 at the end and on an error alike. True does not mean written out: target may
    // still hold bytes in its buffer.
    return !std::ferror(source);
}
