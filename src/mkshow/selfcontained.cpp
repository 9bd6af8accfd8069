// SPDX-License-Identifier: GPL-3.0-or-later
#include "selfcontained.h"

#include <algorithm>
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

#include "cleanup.h"
#include "outputs.h"
#include "replace.h"
#include "selfexe.h"

extern char** environ;

namespace {

long long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

bool readPrefix(const std::string& path, long long n, std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.resize(size_t(std::max(n, 0LL)));
    bool ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    return ok;
}

// What the viewer's stderr said, on one line.
std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ';');
    return text;
}

bool appendPicture(const std::string& picture, FILE* show) {
    FILE* f = std::fopen(picture.c_str(), "rb");
    bool ok = f && copyAll(f, show);
    if (f) std::fclose(f);
    return ok;
}

// The copy at program appends the pictures to itself with its own -a; false,
// with why, unless its status says it appended them all.
bool viewerAppends(std::string& program, const std::vector<std::string>& pictures, std::string& why) {
    // Its messages go nowhere; its complaints come back through a pipe, to
    // be passed on when its status says it failed.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return false;
    }
    std::vector<char*> argv{program.data(), const_cast<char*>("-a")};
    for (const auto& p : pictures) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    pid_t pid;
    int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (err) {
        close(pipeEnds[0]);
        why = "cannot run the viewer: " + std::string(std::strerror(err));
        return false;
    }
    cleanupChild(pid);
    std::string complaints;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (complaints.size() < 4096) complaints.append(buffer, size_t(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    cleanupChild(0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    why = "the viewer's -a did not append every picture";
    if (WIFEXITED(status))
        why += " (status " + std::to_string(WEXITSTATUS(status)) + ")";
    else if (WIFSIGNALED(status))
        why += std::string(" (") + strsignal(WTERMSIG(status)) + ")";
    if (!oneLine(complaints).empty()) why += ": " + oneLine(complaints);
    return false;
}

}  // namespace

bool isShow(const std::string& path, const std::string& viewerPath) {
    int32_t core = exeCoreLength(path.c_str());
    std::string bytes, viewer;
    if (core <= 0 || !readPrefix(path, core, bytes)) return false;
    int32_t viewerCore = exeCoreLength(viewerPath.c_str());
    if (viewerCore == core && readPrefix(viewerPath, viewerCore, viewer) && viewer == bytes) return true;
    // A show made by another build of the viewer: it says what only the
    // viewer says (assembled here, so that mkshow itself does not say it).
    std::string appending = std::string("Appending") + " File ", temporary = std::string("view") + ".tmp";
    return bytes.find(appending) != std::string::npos && bytes.find(temporary) != std::string::npos;
}

bool makeShow(const std::string& viewerPath, bool viewerRunsHere, const std::string& workDir,
              const std::string& showPath, const std::vector<std::string>& pictures, std::string& why) {
    FILE* viewer = std::fopen(viewerPath.c_str(), "rb");
    struct stat viewerStat;
    if (!viewer || fstat(fileno(viewer), &viewerStat) != 0) {
        why = "cannot read the viewer " + viewerPath + ": " + std::strerror(errno);
        if (viewer) std::fclose(viewer);
        return false;
    }
    std::string program = workDir + "/show";
    // The errno of the first call that failed: later calls may set their own.
    int failure = 0;
    auto failing = [&](bool ok) {
        if (!ok && !failure) failure = errno ? errno : EIO;
        return ok;
    };
    errno = 0;
    FILE* show = createExclusiveStream(program, 0700);
    bool ok = failing(show != nullptr) && failing(copyAll(viewer, show));
    std::fclose(viewer);
    for (size_t i = 0; ok && !viewerRunsHere && i < pictures.size(); ++i) ok = failing(appendPicture(pictures[i], show));
    if (show && !failing(std::fclose(show) == 0)) ok = false;
    if (!ok) {
        why = std::strerror(failure);
        return false;
    }

    if (viewerRunsHere && !viewerAppends(program, pictures, why)) return false;
    long long expected = viewerStat.st_size;
    for (const auto& p : pictures) expected += fileSize(p);
    if (fileSize(program) != expected) {
        why = viewerRunsHere ? "the viewer's -a did not append every picture" : "not every picture was appended";
        return false;
    }
    // A show replaced keeps its mode, owner and group (only root may give a
    // file away: elsewhere the owner stays the user's); a new one has the
    // viewer's bits, and its owner may always run it.
    struct stat like;
    bool replacing = replacedLike(showPath, like);
    int done = open(program.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ok = failing(done >= 0) && failing(fsync(done) == 0);
    if (ok && replacing) {
        [[maybe_unused]] int owned = fchown(done, like.st_uid, like.st_gid);
        ok = failing(fchmod(done, like.st_mode & 07777) == 0);
    } else if (ok) {
        ok = failing(fchmod(done, (viewerStat.st_mode & 0777 & ~creationMask()) | S_IRWXU) == 0);
    }
    if (done >= 0) close(done);
    if (ok) ok = failing(renameOver(program, showPath));
    if (!ok) why = std::strerror(failure);
    return ok;
}
