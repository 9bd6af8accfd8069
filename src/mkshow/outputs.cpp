// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "cleanup.h"
#include "form.h"
#include "selfcontained.h"
#include "webshow.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The first bytes of a file; empty when it cannot be read.
std::vector<uint8_t> headOf(const std::string& path, size_t n) {
    std::vector<uint8_t> bytes(n);
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ssize_t got = fd >= 0 ? read(fd, bytes.data(), n) : -1;
    if (fd >= 0) close(fd);
    bytes.resize(got > 0 ? size_t(got) : 0);
    return bytes;
}

bool sameBytes(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0 || sa.st_size != sb.st_size) return false;
    FILE* fa = std::fopen(a.c_str(), "rb");
    FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa && fb;
    char x[65536], y[65536];
    for (size_t n; same && (n = std::fread(x, 1, sizeof x, fa)) > 0;)
        same = std::fread(y, 1, n, fb) == n && std::memcmp(x, y, n) == 0;
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

std::optional<FileId> fileId(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// Both name the same existing file (also through links or other spellings).
bool sameFile(const std::string& a, const std::string& b) {
    auto id = fileId(a);
    return id && id == fileId(b);
}

bool isInput(const std::string& path, const Inputs& in) {
    if (in.paths.count(path)) return true;
    auto id = fileId(path);
    return id && in.files.count(*id);
}

// Why an existing .lbm may not be replaced; empty when it may.
std::string lbmRefusal(const std::string& lbm, const InputFile& file, bool force) {
    if (!exists(lbm)) return "";
    struct stat st;
    if (stat(lbm.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "it is not a file";
    std::vector<uint8_t> head = headOf(lbm, 4096);
    // Its own picture, or a copy of the picture it comes from (an IFF
    // picture the viewer shows as it is): replacing it loses nothing.
    if (force || madeByMkshow(head.data(), head.size()) || sameBytes(lbm, file.path)) return "";
    return "it is not a picture mkshow made (--force replaces it)";
}

}  // namespace

mode_t creationMask() {
    // umask can only be read by setting it; done once, before any thread.
    static const mode_t mask = [] {
        mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

std::string lbmPathFor(const std::string& input) {
    size_t slash = input.rfind('/');
    size_t dot = input.rfind('.');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot (".hidden") starts a name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return input + ".lbm";
    return input.substr(0, dot) + ".lbm";
}

Inputs inputsOf(const std::vector<InputFile>& files, const std::vector<std::string>& arguments) {
    Inputs in;
    auto add = [&](const std::string& path) {
        in.paths.insert(path);
        if (auto id = fileId(path)) in.files.insert(*id);
    };
    for (const auto& f : files) add(f.path);
    for (const auto& a : arguments) add(a);
    return in;
}

std::string showRefusal(const std::string& show, const std::string& target, const std::string& viewer, bool webShow,
                        bool force, const Inputs& inputs) {
    struct stat st;
    bool there = stat(target.c_str(), &st) == 0;
    // A show among its own pictures is made anew of them, beside it and
    // renamed over it as any show; any other input is never written over.
    // Only a file is looked into: a FIFO would keep the look waiting.
    bool remade = !webShow && there && S_ISREG(st.st_mode) && isShow(target, viewer);
    if (!remade && (isInput(show, inputs) || isInput(target, inputs))) return "it is one of the pictures";
    if (sameFile(show, viewer)) return "it is the viewer itself";
    if (there && S_ISDIR(st.st_mode)) return "it is a folder";
    // A FIFO or a device is no show, and looking inside one could wait for ever.
    if (there && !S_ISREG(st.st_mode)) return "it is not a file";
    if (exists(target) && !force && !(webShow ? isWebShow(target) : isShow(target, viewer)))
        return "it is not a show, and mkshow replaces only shows (--force replaces it)";
    return "";
}

std::vector<std::string> lbmTargets(std::vector<InputFile>& files, const Inputs& inputs, bool force) {
    std::vector<std::string> lbms(files.size());
    // The .lbm files already to be written, by path and by file: the first
    // picture that makes each.
    std::map<std::string, size_t> madeAt;
    std::map<FileId, size_t> madeAsFile;
    for (size_t f = 0; f < files.size(); ++f) {
        InputFile& file = files[f];
        if (!file.failure.empty()) continue;
        const std::string lbm = lbmPathFor(file.path), target = realTarget(lbm.c_str());
        std::string refusal;
        // An IFF picture named .lbm would be its own output: a show can take it.
        if (isInput(lbm, inputs) || isInput(target, inputs))
            refusal = "it is one of the pictures (mkshow -o SHOW makes a show of it)";
        if (refusal.empty()) {
            size_t first = files.size();
            if (auto at = madeAt.find(lbm); at != madeAt.end()) first = at->second;
            if (auto id = fileId(lbm))
                if (auto as = madeAsFile.find(*id); as != madeAsFile.end()) first = std::min(first, as->second);
            if (first < files.size()) refusal = files[first].path + " makes it too";
        }
        if (refusal.empty()) refusal = lbmRefusal(lbm, file, force);
        if (!refusal.empty()) file.failure = "Cannot write " + lbm + ": " + refusal;
        lbms[f] = target;
        if (file.failure.empty()) {
            madeAt.emplace(target, f);
            if (auto id = fileId(target)) madeAsFile.emplace(*id, f);
        }
    }
    return lbms;
}

bool writePiece(const std::string& path, const std::vector<uint8_t>& form) {
    int fd = createExclusive(path, 0600);
    if (fd < 0) return false;
    bool ok = writeAll(fd, form.data(), form.size());
    int why = errno;
    if (close(fd) != 0 && ok) return false;
    errno = why;
    return ok;
}

bool writeAll(int fd, const void* bytes, size_t size) {
    auto* p = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        // A short write is followed by one that says why it stopped.
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool replacedLike(const std::string& target, struct stat& like) {
    return stat(target.c_str(), &like) == 0 && S_ISREG(like.st_mode);
}

bool addToLbm(LbmOutput& out, const std::string& target, const std::vector<uint8_t>& form) {
    if (out.failed) return false;
    if (!out.file.stream && createBeside(target, out.file)) cleanupFile(out.file.path.c_str());
    if (!out.file.stream || std::fwrite(form.data(), 1, form.size(), out.file.stream) != form.size()) {
        out.failed = true;
        out.why = errno ? errno : EIO;
    }
    if (out.failed) errno = out.why;
    return !out.failed;
}

bool finishLbm(LbmOutput& out, const std::string& target) {
    // A .lbm replaced keeps its mode, owner and group; a new one has the usual bits.
    struct stat like;
    bool replacing = replacedLike(target, like);
    bool ok = !out.failed && (replacing ? finishFileLike(out.file.stream, like)
                                        : finishFile(out.file.stream, 0666 & ~creationMask()));
    if (!out.failed) out.file.stream = nullptr;  // closed, whatever finishFile says
    if (ok) ok = renameOver(out.file.path, target);
    if (!ok) discard(out.file);
    int why = out.failed ? out.why : errno;
    cleanupFile(nullptr);
    errno = why;
    return ok;
}
