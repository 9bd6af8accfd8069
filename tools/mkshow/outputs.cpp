/*
 * Decides where output files go and writes them so that a reader finds the old file or the
 * complete new one. The path helpers work on the text of a name alone, while sameFile asks the
 * file system. writeFileWhole builds on directoryOf and creationMask, whose first call belongs
 * before any threads start.
 */
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

mode_t creationMask() {
    // umask can only be read by setting it; done once, before any thread.
    static const mode_t mask = [] {
        mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

// Compares device and inode, so links and different spellings match; false if either path cannot
// be examined.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "a/b.png" gives "a/b.lbm", while the dot in "a.d/b" belongs to the folder and gives "a.d/b.lbm".
std::string lbmPathFor(const std::string& input) {
    size_t slash = input.rfind('/');
    size_t dot = input.rfind('.');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot (".hidden") starts a name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return input + ".lbm";
    return input.substr(0, dot) + ".lbm";
}

bool writeFileWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why) {
    // In the target's own folder, because rename cannot cross file systems.
    std::string temp = directoryOf(path) + "/.mkshow-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    int err = done == bytes.size() ? 0 : errno ? errno : EIO;
    if (!err && fsync(fd) != 0) err = errno;
    // mkstemp makes the file 0600; an ordinary output gets the usual bits.
    fchmod(fd, 0666 & ~creationMask());
    if (close(fd) != 0 && !err) err = errno;
    if (!err && rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        unlink(temp.c_str());
        why = std::strerror(err);
        return false;
    }
    return true;
}
