// SPDX-License-Identifier: GPL-3.0-or-later
#include "target.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "replace.h"

namespace {

// Works out which machine a viewer is built for and finds a viewer for a given machine. The table
// of machines ties each name to its ELF machine number; viewerMachine and knownMachine both go by
// it, so a name missing there is unknown to both. findViewer builds its candidates from
// ownDirectory and thisMachine, and takes the first that can be read.
struct Machine {
    const char* name;
    uint16_t elfMachine;
};
constexpr Machine machines[] = {{"linux-x86_64", 62}, {"linux-arm64", 183}};

}  // namespace

std::string ownDirectory() {
    char self[PATH_MAX];
    // readlink adds no terminating zero, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = 0;
    return directoryOf(self);
}

std::string viewerMachine(const std::string& viewerPath) {
    uint8_t header[20];
    // Without blocking on a FIFO: only a file can be a viewer.
    int fd = open(viewerPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    ssize_t got = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? read(fd, header, sizeof header) : -1;
    if (fd >= 0) close(fd);
    if (got != ssize_t(sizeof header) || header[0] != 0x7f || header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
        return "";
    // Byte 5 gives the byte order, 2 being big-endian. In a little-endian file, bytes 62 and 0
    // make 62, which is linux-x86_64.
    const uint16_t machine = header[5] == 2 ? header[18] << 8 | header[19] : header[19] << 8 | header[18];
    for (const Machine& m : machines)
        if (m.elfMachine == machine) return m.name;
    return "";
}

std::string thisMachine() {
#if defined(__aarch64__)
    return "linux-arm64";
#else
    return "linux-x86_64";
#endif
}

bool knownMachine(const std::string& machine) {
    for (const Machine& m : machines)
        if (machine == m.name) return true;
    return false;
}

std::string findViewer(const std::string& machine, std::string& looked) {
    // A path from the variable is returned without a test that it can be read, and looked keeps
    // its old value.
    if (machine == thisMachine())
        if (const char* env = std::getenv("MKSHOW_VIEWER"); env && *env) return env;
    const std::string here = ownDirectory(), name = "vgashow-" + machine;
    // For another machine the first entry is empty and skipped below, as the plain name stands for
    // this machine's viewer.
    std::string candidates[] = {machine == thisMachine() ? here + "/vgashow" : "", here + "/" + name,
                                here + "/../dist/" + name};
    looked.clear();
    for (const std::string& c : candidates) {
        if (c.empty()) continue;
        if (access(c.c_str(), R_OK) == 0) return c;
        looked += (looked.empty() ? "" : ", ") + c;
    }
    return "";
}
