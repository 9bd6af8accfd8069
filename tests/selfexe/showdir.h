// SPDX-License-Identifier: MIT
#pragma once
// The built program run as a user would run it, on copies of it in scratch
// directories: what it writes, what it leaves, and how it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Bytes that show a skipped or repeated one.
inline std::string pattern(size_t length, int seed) {
    std::string s(length, '\0');
    for (size_t i = 0; i < length; i++) s[i] = char((i * 13 + seed + i / 253) & 0xFF);
    return s;
}

inline std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A file of exactly length bytes (at least 12) that -a takes for a picture:
// a FORM "PBM " header, then the pattern.
inline std::string picture(size_t length, int seed) {
    return "FORM" + be32(uint32_t(length - 8)) + "PBM " + pattern(length - 12, seed);
}

inline struct stat statOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// The names in a directory, in order, hidden ones too.
inline std::vector<std::string> entries(const std::string& where) {
    std::vector<std::string> names;
    if (DIR* d = opendir(where.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Outcome {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

inline int statusOf(int waited) {
    if (WIFEXITED(waited)) return WEXITSTATUS(waited);
    if (WIFSIGNALED(waited)) return 128 + WTERMSIG(waited);
    return -1;
}

inline const std::string& core() {
    static const std::string bytes = slurp(VGASHOW_EXE);
    return bytes;
}

// The banner is whatever the program prints before anything else.
inline const std::string& banner() {
    static const std::string text = [] {
        std::string out = std::string("/tmp/vgashow-banner-") + std::to_string(getpid());
        std::system((std::string(VGASHOW_EXE) + " /nonexistent/picture >" + out + " 2>/dev/null").c_str());
        std::string b = slurp(out);
        unlink(out.c_str());
        return b;
    }();
    return text;
}

inline std::string sizeLine() { return "Executable size=" + std::to_string(core().size()) + "\n"; }

inline std::string appendLines(const std::string& file, const std::string& exe, long length) {
    std::string s = "Appending File " + file + " to " + exe + "\n";
    for (long done = 256; done <= length; done += 256)
        s += std::to_string(done) + "/" + std::to_string(length) + "  \r";
    return s;
}

inline const char appendDone[] = "Done              \n";
inline const char stripDone[] = "Done               \n";
inline const char stripReplace[] = "Removing old executable...\nRenaming temporary file as new executable...\n";

inline std::string stripStart(const std::string& exe) {
    return sizeLine() + "Copying executable core " + exe + " to temporary file view.tmp...\n";
}

inline std::string stripCountdown() {
    std::string s;
    for (long n = long(core().size()) / 256 * 256; n >= 256; n -= 256) s += std::to_string(n) + "  \r";
    return s;
}

class ShowDir : public testing::Test {
protected:
    std::string root, dir, exe;  // dir (the user's) inside root, the streams' files beside it
    std::vector<std::string> mounts;

    void SetUp() override {
        char tmpl[] = "/tmp/vgashow-modes-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        char real[PATH_MAX];
        ASSERT_TRUE(realpath(tmpl, real));
        root = real;
        chmod(root.c_str(), 0755);  // a second user's runs go through it
        dir = root + "/user";
        mkdir(dir.c_str(), 0755);
        exe = placeExe(dir);
    }
    void TearDown() override {
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
        std::system(("rm -rf '" + root + "'").c_str());
    }

    std::string placeExe(const std::string& where, const std::string& extra = "", const std::string& name = "myshow") {
        std::string path = where + "/" + name;
        spit(path, core() + extra);
        chmod(path.c_str(), 0751);
        return path;
    }

    // Runs a shell command in cwd (the user's directory by default), the
    // program's streams apart; merged() gives them in one, to see their order.
    Outcome run(const std::string& command, const std::string& cwd = "") {
        const std::string where = cwd.empty() ? dir : cwd;
        const std::string out = root + "/out", err = root + "/err";
        std::string line = "cd '" + where + "' && " + command + " >'" + out + "' 2>'" + err + "' </dev/null";
        Outcome r{statusOf(std::system(line.c_str())), slurp(out), slurp(err)};
        unlink(out.c_str());
        unlink(err.c_str());
        return r;
    }
    std::string merged(const std::string& command) {
        const std::string both = root + "/both";
        std::system(("cd '" + dir + "' && " + command + " >'" + both + "' 2>&1 </dev/null").c_str());
        std::string s = slurp(both);
        unlink(both.c_str());
        return s;
    }

    // A small tmpfs of its own; false where this machine does not allow it.
    bool mountTmpfs(const std::string& where, long bytes) {
        mkdir(where.c_str(), 0755);
        std::string options = "size=" + std::to_string(bytes);
        if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
        mounts.push_back(where);
        return true;
    }
};

// A second user for the runs that root's rights would spoil; "" where there
// is none to be had.
inline std::string otherUser() {
    static const std::string name = [] {
        return std::system("id -u nobody >/dev/null 2>&1") == 0 ? std::string("nobody") : std::string();
    }();
    return name;
}

// A command run as that user (and its group), with no other groups.
inline std::string asOtherUser(const std::string& command) {
    return "setpriv --reuid=" + otherUser() + " --regid=$(id -g " + otherUser() + ") --clear-groups sh -c '" + command +
           "'";
}
