// SPDX-License-Identifier: MIT
#include "replace.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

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
    std::string pattern = directoryOf(target) + "/." + name + ".XXXXXX";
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

bool finishFile(FILE* stream, mode_t mode) {
    bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
    int fd = fileno(stream);
    if (fchmod(fd, mode & 07777) != 0) ok = false;
    if (fsync(fd) != 0) ok = false;
    if (std::fclose(stream) != 0) ok = false;
    return ok;
}

bool finishFileLike(FILE* stream, const struct stat& like) {
    // Owner first: a change of owner clears the set-id bits.
    [[maybe_unused]] int owned = fchown(fileno(stream), like.st_uid, like.st_gid);
    return finishFile(stream, like.st_mode);
}

bool renameOver(const std::string& from, const std::string& target) {
    if (rename(from.c_str(), target.c_str()) != 0) return false;
    int dir = open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void discard(NewFile& file) {
    if (file.stream) std::fclose(file.stream);
    file.stream = nullptr;
    if (!file.path.empty()) unlink(file.path.c_str());
    file.path.clear();
}

bool canReplace(const std::string& target) { return access(directoryOf(target).c_str(), W_OK | X_OK) == 0; }

bool copyAll(FILE* source, FILE* target) {
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, source)) > 0)
        if (std::fwrite(buffer, 1, got, target) != got) return false;
    return !std::ferror(source);
}
