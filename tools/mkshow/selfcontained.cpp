// SPDX-License-Identifier: GPL-3.0-or-later
#include "selfcontained.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "outputs.h"
#include "replace.h"

// Copies the viewer into a new file, runs that copy so that it appends the pictures, then judges
// the result by its log and its exact size as well as its exit status. The target path changes
// only in the last step, the rename; a failure before that discards the new file and leaves a
// reason in `why`.
extern char** environ;

namespace {

long long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// The viewer's first "Cannot" line, which is how its "-a" reports trouble
// (it always exits with 0).
std::string firstComplaint(const std::string& logPath) {
    // A log that cannot be opened counts as no complaint, so the caller also needs its size check.
    FILE* f = std::fopen(logPath.c_str(), "r");
    if (!f) return "";
    char line[1024];
    std::string found;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "Cannot", 6) == 0) {
            found = line;
            while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
            break;
        }
    std::fclose(f);
    return found;
}

}  // namespace

std::string defaultViewerPath() {
    if (const char* env = std::getenv("MKSHOW_VIEWER"); env && *env) return env;
    char self[PATH_MAX];
    // readlink writes no terminating zero, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "vgashow";
    self[n] = 0;
    return directoryOf(self) + "/vgashow";
}

bool makeShow(const std::string& viewerPath, const std::string& showPath, const std::vector<std::string>& pictures,
              std::string& why) {
    FILE* viewer = std::fopen(viewerPath.c_str(), "rb");
    struct stat viewerStat;
    if (!viewer || fstat(fileno(viewer), &viewerStat) != 0) {
        why = "cannot read the viewer " + viewerPath + ": " + std::strerror(errno);
        if (viewer) std::fclose(viewer);
        return false;
    }
    NewFile show;
    // Cleared so that a failure that sets no errno is reported as EIO, not as some stale error.
    errno = 0;
    bool ok = createBeside(showPath, show) && copyAll(viewer, show.stream);
    std::fclose(viewer);
    if (ok) {
        // The owner bits are forced on because the copy must be run and must write to itself: a
        // viewer of mode 0644 with a mask of 022 gives 0744.
        ok = finishFile(show.stream, (viewerStat.st_mode & 0777 & ~creationMask()) | S_IRWXU);
        show.stream = nullptr;
    }
    if (!ok) {
        why = std::strerror(errno ? errno : EIO);
        discard(show);
        return false;
    }
    std::string logPath = show.path + ".log";
    // Run by a path with a slash, so that no $PATH search finds another.
    std::string program = show.path[0] == '/' ? show.path : "./" + show.path;
    std::vector<char*> argv{program.data(), const_cast<char*>("-a")};
    for (const auto& p : pictures) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of 1, so that stderr joins stdout in the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (err) {
        why = "cannot run the viewer: " + std::string(std::strerror(err));
        ok = false;
    } else {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        long long expected = fileSize(viewerPath);
        // An unreadable picture adds -1, which spoils the match: a 1000-byte viewer and one
        // missing picture expect 999, less than the bare copy.
        for (const auto& p : pictures) expected += fileSize(p);
        std::string complaint = firstComplaint(logPath);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !complaint.empty() || fileSize(show.path) != expected) {
            why = "the viewer's -a did not append the pictures" +
                  (complaint.empty() ? std::string() : " (" + complaint + ")");
            ok = false;
        }
    }
    unlink(logPath.c_str());
    // Both paths share a directory, so the rename stays within it.
    if (ok && !renameOver(show.path, showPath)) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) discard(show);
    return ok;
}
