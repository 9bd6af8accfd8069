// SPDX-License-Identifier: MIT
#include "folders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "naturalorder.h"
#include "safetext.h"

// The form types the reader shows; the FORM's own first four bytes are not
// looked at, as the reader does not look at them.
static bool isPicture(const std::string& path) {
    // Never blocks on a FIFO or a device that happens to lie in the folder.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    unsigned char head[12];
    bool picture = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read(fd, head, sizeof head) == sizeof head &&
                   (std::memcmp(head + 8, "PBM ", 4) == 0 || std::memcmp(head + 8, "ILBM", 4) == 0);
    close(fd);
    return picture;
}

static void addFolder(const std::string& path, ShowFiles& files) {
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        files.failures += "Cannot open " + safeText(path) + ": " + std::strerror(errno) + "\n";
        return;
    }
    files.anyFolderOpened = true;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end(), naturalLess);
    const std::string prefix = path.back() == '/' ? path : path + "/";
    size_t before = files.paths.size();
    for (const std::string& name : names)
        if (isPicture(prefix + name)) files.paths.push_back(prefix + name);
    if (files.paths.size() == before)
        files.failures +=
            safeText(path) + ": no IFF pictures in this folder (FORM PBM or ILBM); mkshow converts photos\n";
}

ShowFiles showFiles(int count, char** arguments) {
    ShowFiles files;
    for (int i = 0; i < count; ++i) {
        struct stat st;
        if (*arguments[i] && stat(arguments[i], &st) == 0 && S_ISDIR(st.st_mode))
            addFolder(arguments[i], files);
        else
            files.paths.push_back(arguments[i]);
    }
    return files;
}
