#include "show.h"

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

#include "files.h"

extern char** environ;

namespace {

long long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

bool copyInto(const std::string& from, int toFd, std::string& why) {
    int in = open(from.c_str(), O_RDONLY);
    if (in < 0) {
        why = "cannot read the viewer " + from + ": " + std::strerror(errno);
        return false;
    }
    char block[65536];
    ssize_t n;
    bool ok = true;
    while ((n = read(in, block, sizeof block)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        ssize_t done = 0;
        while (n > 0 && done < n) {
            ssize_t w = write(toFd, block + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += w;
        }
        if (n < 0 || done < n) {
            why = std::strerror(errno ? errno : EIO);
            ok = false;
            break;
        }
    }
    close(in);
    return ok;
}

// The viewer's first "Cannot" line, which is how its "-a" reports trouble
// (it always exits with 0).
std::string firstComplaint(const std::string& logPath) {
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
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "vgashow";
    self[n] = 0;
    return directoryOf(self) + "/vgashow";
}

bool makeShow(const std::string& viewerPath, const std::string& showPath, const std::vector<std::string>& pictures,
              std::string& why) {
    std::string temp = directoryOf(showPath) + "/.mkshow-show-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat viewerStat;
    bool ok = stat(viewerPath.c_str(), &viewerStat) == 0;
    if (!ok) why = "cannot find the viewer " + viewerPath + ": " + std::strerror(errno);
    ok = ok && copyInto(viewerPath, fd, why);
    if (ok) fchmod(fd, (viewerStat.st_mode & 0777 & ~creationMask()) | S_IRWXU);
    close(fd);
    std::string logPath = temp + ".log";
    if (ok) {
        // Run by a path with a slash, so that no $PATH search finds another.
        std::string program = temp[0] == '/' ? temp : "./" + temp;
        std::vector<char*> argv{program.data(), const_cast<char*>("-a")};
        for (const auto& p : pictures) argv.push_back(const_cast<char*>(p.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
            for (const auto& p : pictures) expected += fileSize(p);
            std::string complaint = firstComplaint(logPath);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !complaint.empty() || fileSize(temp) != expected) {
                why = "the viewer's -a did not append the pictures" +
                      (complaint.empty() ? std::string() : " (" + complaint + ")");
                ok = false;
            }
        }
    }
    unlink(logPath.c_str());
    if (ok && rename(temp.c_str(), showPath.c_str()) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}
