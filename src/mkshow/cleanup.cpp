// SPDX-License-Identifier: GPL-3.0-or-later
#include "cleanup.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "doomed.h"
#include "endingsignals.h"

namespace {

char folder[PATH_MAX];
std::string partial;  // the one registered with doomFile; the handler reads the list only
volatile pid_t child = 0;

void onSignal(int sig) {
    if (child > 0) {
        kill(child, sig);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    }
    removeDoomedFiles();
    if (folder[0]) removeFolder(folder);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

struct linuxDirent64 {
    ino64_t ino;
    off64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[];
};

}  // namespace

void removeFolder(const char* path) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // getdents64 rather than readdir, which may not be called in a handler.
        alignas(8) char buffer[4096];
        for (long n; (n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;)
            for (long at = 0; at < n;) {
                auto* e = reinterpret_cast<linuxDirent64*>(buffer + at);
                if (std::strcmp(e->name, ".") != 0 && std::strcmp(e->name, "..") != 0) unlinkat(fd, e->name, 0);
                at += e->reclen;
            }
        close(fd);
    }
    rmdir(path);
}

void installCleanup() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigfillset(&action.sa_mask);
    forEachEndingSignal([&](int sig) {
        struct sigaction old;
        // A signal ignored by whoever started mkshow stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
        sigaction(sig, &action, nullptr);
    });
    // Past the file size limit a write fails (EFBIG) and is said as any
    // failed write, its partial file removed.
    signal(SIGXFSZ, SIG_IGN);
}

static void maskSignals(int how) {
    sigset_t set = endingSignalSet();
    pthread_sigmask(how, &set, nullptr);
}

void blockCleanupSignals() { maskSignals(SIG_BLOCK); }
void unblockCleanupSignals() { maskSignals(SIG_UNBLOCK); }

void cleanupFolder(const char* path) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    if (path && std::strlen(path) < PATH_MAX)
        std::strcpy(folder, path);
    else
        folder[0] = 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void cleanupFile(const char* path) {
    if (!partial.empty()) spareFile(partial.c_str());
    partial = path ? path : "";
    if (path) doomFile(path);
}
void cleanupChild(pid_t pid) { child = pid; }
