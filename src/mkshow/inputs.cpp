// SPDX-License-Identifier: GPL-3.0-or-later
#include "inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "form.h"
#include "iff.h"
#include "naturalorder.h"
#include "selfexe.h"
#include "sniff.h"

namespace {

// What one open of a file tells about it, kept so that sorting by kind and spotting mkshow's own
// output need no second read. After a failed readHead only `why` has meaning; `kind` is then still
// unknown.
struct Head {
    Kind kind = Kind::unknown;
    uint8_t bytes[1024] = {};  // enough for mkshow's mark, after a whole CMAP
    size_t size = 0;
    long long fileSize = 0;
    std::string why;
};

// The first bytes of a regular file, without blocking on a FIFO or a device.
bool readHead(const std::string& path, Head& head) {
    // O_NONBLOCK lets the open of a FIFO return though nobody writes to it. The type is then asked
    // of the descriptor, not the path, so it is that of the very file being read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        // Taken before close, which may change errno.
        head.why = std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        head.why = "not a file (mkshow reads pictures from files)";
        close(fd);
        return false;
    }
    ssize_t n = read(fd, head.bytes, sizeof head.bytes);
    if (n < 0) head.why = std::strerror(errno);
    close(fd);
    if (n < 0) return false;
    // An empty file gets here with size 0 and counts as read; addFile words its failure from that
    // size.
    head.size = size_t(n);
    head.fileSize = st.st_size;
    head.kind = sniffKind(head.bytes, head.size);
    return true;
}

// The picture FORMs lying back to back from `offset` on.
std::vector<long long> formsFrom(const std::string& path, long long offset, long long fileSize) {
    std::vector<long long> forms;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return forms;
    uint8_t head[12];
    // The walk ends at the first header that is cut short or not a FORM. A FORM that showsForm
    // turns down is stepped over, and those behind it are still found.
    while (offset + 12 <= fileSize && fseeko(f, off_t(offset), SEEK_SET) == 0 && std::fread(head, 1, 12, f) == 12 &&
           std::memcmp(head, "FORM", 4) == 0) {
        if (showsForm(be32(head), be32(head + 8), false)) forms.push_back(offset);
        // Header and contents, padded to an even length: a size of 5 steps 8 + 6 = 14 bytes, a
        // size of 4 steps 12. The sum is made in 64 bits, as a size of 0xFFFFFFFF would wrap to 0
        // in 32.
        offset += 8 + ((long long)be32(head + 4) + 1) / 2 * 2;
    }
    std::fclose(f);
    return forms;
}

// "a.b.png" gives "a.b"; a name whose only dot comes first stays whole.
std::string stemOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void addFile(const std::string& path, const Head& head, size_t argument, std::vector<InputFile>& files,
             std::vector<PictureSource>& pictures) {
    // Taken before anything is added, so it is the index of the file's first picture. With the
    // count set below it marks the file's run in `pictures`; a file with a failure has a count of
    // 0.
    InputFile file{path, "", pictures.size(), 0};
    std::vector<long long> forms;
    if (head.kind == Kind::iff) {
        forms = formsFrom(path, 0, head.fileSize);
        if (forms.size() < 2) forms = {0};  // one FORM, or none: its reader says which
    } else if (head.kind == Kind::program) {
        // The pictures lie behind the program's own `core` bytes, so even a single one keeps its
        // found offset instead of 0.
        int32_t core = exeCoreLength(path.c_str());
        if (core > 0) forms = formsFrom(path, core, head.fileSize);
        if (forms.empty()) file.failure = "Cannot read " + path + ": a program with no pictures in it";
    } else if (head.kind == Kind::unknown) {
        file.failure = "Cannot read " + path + ": " + (head.size ? notAPicture : "an empty file");
    } else {
        forms = {0};
    }
    for (long long at : forms) pictures.push_back({path, at, argument});
    file.pictures = forms.size();
    files.push_back(file);
}

// stat follows links, so a link to a folder is a folder too. A path that cannot be looked up gives
// false, and readHead then finds the reason.
bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The pictures of a folder, and with `recursive` those of its sub-folders in
// their places; false when it could not be read. `folders` counts the
// sub-folders met.
bool addFolderPictures(const std::string& path, size_t argument, bool recursive, int depth,
                       std::vector<InputFile>& files, std::vector<PictureSource>& pictures, size_t& folders) {
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        files.push_back({path, "Cannot read " + path + ": " + std::strerror(errno), pictures.size(), 0});
        return false;
    }
    std::vector<std::string> names;
    // This also drops "." and "..", which would lead the recursion back into the same folder or
    // out of it.
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
    // readdir promises no order.
    std::sort(names.begin(), names.end(), naturalLess);
    std::string prefix = path.back() == '/' ? path : path + "/";
    struct Entry {
        std::string name;
        Head head;
        bool folder = false;
    };
    // Two passes are needed: a picture mkshow made may sort before the one it came from, so all
    // stems must be known before any file is dropped.
    std::vector<Entry> found;
    std::set<std::string> stems;
    for (const std::string& name : names) {
        Entry e{name, {}, isFolder(prefix + name)};
        if (e.folder) {
            ++folders;
            // Its place among the files; a link that leads back is not followed
            // for ever.
            if (recursive && depth < 32) found.push_back(e);
            continue;
        }
        // Files of no kind mkshow reads are passed over in silence.
        if (!readHead(prefix + name, e.head) || e.head.kind == Kind::unknown) continue;
        // Only files not made by mkshow leave a stem, so two of its outputs with the same stem do
        // not hide each other.
        if (!madeByMkshow(e.head.bytes, e.head.size)) stems.insert(stemOf(name));
        found.push_back(e);
    }
    for (const Entry& e : found) {
        const std::string& name = e.name;
        const Head& head = e.head;
        if (e.folder) {
            // Thrown away, as is the result: a sub-folder that cannot be read has already put its
            // own failure in `files`.
            size_t inner = 0;
            addFolderPictures(prefix + name, argument, recursive, depth + 1, files, pictures, inner);
            continue;
        }
        // A picture mkshow made from another one beside it is that one again.
        if (madeByMkshow(head.bytes, head.size) && stems.count(stemOf(name))) continue;
        addFile(prefix + name, head, argument, files, pictures);
    }
    return true;
}

void addFolder(const std::string& path, size_t argument, bool recursive, std::vector<InputFile>& files,
               std::vector<PictureSource>& pictures) {
    // Sizes before the walk, to tell afterwards whether it added a picture or a failure. Only when
    // it added neither does the folder itself get a failure.
    size_t before = pictures.size(), failed = files.size(), folders = 0;
    if (!addFolderPictures(path, argument, recursive, 0, files, pictures, folders)) return;
    if (pictures.size() > before || files.size() > failed) return;
    if (folders && !recursive)
        files.push_back({path, "Cannot read " + path + ": no pictures in it, only folders (-r reads them too)",
                         pictures.size(), 0});
    else
        files.push_back({path, "Cannot read " + path + ": no pictures in it", pictures.size(), 0});
}

}  // namespace

// Keeps the order of the arguments, and each leaves at least one entry in `files`, be it a
// failure.
void expandInputs(const std::vector<std::string>& arguments, std::vector<InputFile>& files,
                  std::vector<PictureSource>& pictures, bool recursive) {
    for (size_t a = 0; a < arguments.size(); ++a) {
        const std::string& path = arguments[a];
        if (isFolder(path)) {
            addFolder(path, a, recursive, files, pictures);
            continue;
        }
        Head head;
        if (!readHead(path, head)) {
            files.push_back({path, "Cannot read " + path + ": " + head.why, pictures.size(), 0});
            continue;
        }
        // A file named outright is not filtered as in a folder: an unknown kind becomes a failure,
        // and a picture mkshow made stays even beside its source.
        addFile(path, head, a, files, pictures);
    }
}
