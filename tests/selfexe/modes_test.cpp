// SPDX-License-Identifier: MIT
// The maintenance modes of the built program, run as a user would run them,
// on copies of it in scratch directories.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string pattern(size_t length, int seed) {
    std::string s(length, '\0');
    for (size_t i = 0; i < length; i++) s[i] = char((i * 13 + seed + i / 253) & 0xFF);
    return s;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

struct Outcome {
    int status;
    std::string out, err;
};

const std::string core = slurp(VGASHOW_EXE);

// The banner is whatever the program prints before anything else.
const std::string banner = [] {
    std::string out = std::string("/tmp/vgashow-banner-") + std::to_string(getpid());
    std::system((std::string(VGASHOW_EXE) + " /nonexistent/picture >" + out + " 2>/dev/null").c_str());
    std::string b = slurp(out);
    unlink(out.c_str());
    return b;
}();

std::string sizeLine() { return "Executable size=" + std::to_string(core.size()) + "\n"; }

std::string appendLines(const std::string& file, const std::string& exe, long length) {
    std::string s = "Appending File " + file + " to " + exe + "\n";
    for (long done = 256; done <= length; done += 256)
        s += std::to_string(done) + "/" + std::to_string(length) + "  \r";
    return s;
}

const char appendDone[] = "Done              \n";
const char stripDone[] = "Done               \n";

std::string stripStart(const std::string& exe) {
    return sizeLine() + "Copying executable core " + exe + " to temporary file view.tmp...\n";
}

std::string stripCountdown() {
    std::string s;
    for (long n = long(core.size()) / 256 * 256; n >= 256; n -= 256) s += std::to_string(n) + "  \r";
    return s;
}

const char stripReplace[] = "Removing old executable...\nRenaming temporary file as new executable...\n";

class Modes : public testing::Test {
protected:
    std::string root, dir, exe;  // dir (the user's) inside root, the streams' files beside it
    std::vector<std::string> mounts;

    void SetUp() override {
        char tmpl[] = "/tmp/vgashow-modes-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        char real[PATH_MAX];
        ASSERT_TRUE(realpath(tmpl, real));
        root = real;
        dir = root + "/user";
        mkdir(dir.c_str(), 0755);
        exe = placeExe(dir);
    }
    void TearDown() override {
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
        std::system(("rm -rf '" + root + "'").c_str());
    }

    std::string placeExe(const std::string& where, const std::string& extra = "") {
        std::string path = where + "/myshow";
        spit(path, core + extra);
        chmod(path.c_str(), 0751);
        return path;
    }

    // Runs a shell command in cwd (the user's directory by default), the
    // program's streams apart; merged() gives them in one, to see their order.
    Outcome run(const std::string& command, const std::string& cwd = "") {
        const std::string where = cwd.empty() ? dir : cwd;
        const std::string out = root + "/out", err = root + "/err";
        std::string line = "cd '" + where + "' && " + command + " >'" + out + "' 2>'" + err + "' </dev/null";
        int status = std::system(line.c_str());
        Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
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

    std::vector<std::string> entries(const std::string& where) {
        std::vector<std::string> names;
        Outcome r = run("ls -A", where);
        std::istringstream in(r.out);
        for (std::string name; std::getline(in, name);) names.push_back(name);
        return names;
    }
};

TEST_F(Modes, AppendShowsProgressForEachFileAndAppendsThemInOrder) {
    const std::vector<long> lengths = {255, 256, 512, 7954, 0};
    std::string command = "./myshow -a", expected = banner + sizeLine(), added;
    for (size_t i = 0; i < lengths.size(); i++) {
        std::string name = "f" + std::to_string(lengths[i]);
        spit(dir + "/" + name, pattern(size_t(lengths[i]), int(i)));
        added += pattern(size_t(lengths[i]), int(i));
        command += " " + name;
        expected += appendLines(name, exe, lengths[i]);
    }
    Outcome r = run(command);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected + appendDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(exe), core + added);
    // The program that ran and replaced its own file went on to its end; the
    // new file runs, and its core length is the same.
    r = run("./myshow -a");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + sizeLine() + appendDone);
}

TEST_F(Modes, AppendReportsAnUnreadableFileAndGoesOn) {
    spit(dir + "/a.lbm", pattern(700, 1));
    spit(dir + "/c.lbm", pattern(300, 2));
    const std::string command = "./myshow -a a.lbm missing.lbm c.lbm";
    const std::string expectedOut = banner + sizeLine() + appendLines("a.lbm", exe, 700) +
                                    appendLines("missing.lbm", exe, 0) + appendLines("c.lbm", exe, 300) + appendDone;
    Outcome r = run(command);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expectedOut);
    EXPECT_EQ(r.err, "Cannot read missing.lbm\n");
    EXPECT_EQ(slurp(exe), core + pattern(700, 1) + pattern(300, 2));

    spit(exe, core);
    std::string both = merged(command);
    EXPECT_EQ(both, banner + sizeLine() + appendLines("a.lbm", exe, 700) + appendLines("missing.lbm", exe, 0) +
                        "Cannot read missing.lbm\n" + appendLines("c.lbm", exe, 300) + appendDone);
}

TEST_F(Modes, AppendWithNoFilesLeavesTheExecutableAsItIs) {
    ino_t before = statOf(exe).st_ino;
    Outcome r = run("./myshow -a");
    EXPECT_EQ(r.out, banner + sizeLine() + appendDone);
    EXPECT_EQ(statOf(exe).st_ino, before);
    EXPECT_EQ(slurp(exe), core);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"myshow"});
}

TEST_F(Modes, OptionsInUpperCase) {
    spit(dir + "/a.lbm", pattern(1000, 3));
    Outcome r = run("./myshow -A a.lbm");
    EXPECT_EQ(r.out, banner + sizeLine() + appendLines("a.lbm", exe, 1000) + appendDone);
    EXPECT_EQ(slurp(exe), core + pattern(1000, 3));
    r = run("./myshow -C");
    EXPECT_EQ(r.out, banner + stripStart(exe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(slurp(exe), core);
}

TEST_F(Modes, StripCutsBackToTheCoreOverAnExistingViewTmp) {
    spit(exe, core + pattern(70000, 4));
    spit(dir + "/view.tmp", pattern(core.size() + 5000, 5));  // longer than the core: must be emptied
    Outcome r = run("./myshow -c");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + stripStart(exe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(exe), core);
    EXPECT_EQ(statOf(exe).st_mode & 07777, 0751u);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"myshow"});
}

TEST_F(Modes, StripOfABareCoreKeepsItByteForByte) {
    Outcome r = run("./myshow -c");
    EXPECT_EQ(r.out, banner + stripStart(exe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(slurp(exe), core);
    r = run("./myshow -c");  // and the result runs
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(exe), core);
}

TEST_F(Modes, ExecuteBitsSurviveBothModes) {
    spit(dir + "/a.lbm", pattern(300, 6));
    for (mode_t mode : {0751u, 0700u, 0755u}) {
        chmod(exe.c_str(), mode);
        run("./myshow -a a.lbm");
        EXPECT_EQ(statOf(exe).st_mode & 07777, mode);
        EXPECT_EQ(slurp(exe).size(), core.size() + 300);
        run("./myshow -c");
        EXPECT_EQ(statOf(exe).st_mode & 07777, mode);
        EXPECT_EQ(slurp(exe), core);
    }
}

TEST_F(Modes, ThroughASymbolicLinkTheTargetIsRewrittenAndTheLinkStays) {
    mkdir((dir + "/bin").c_str(), 0755);
    std::string real = placeExe(dir + "/bin");
    unlink(exe.c_str());
    ASSERT_EQ(symlink("bin/myshow", exe.c_str()), 0);
    spit(dir + "/a.lbm", pattern(600, 7));
    Outcome r = run("./myshow -a a.lbm");
    EXPECT_EQ(r.out, banner + sizeLine() + appendLines("a.lbm", real, 600) + appendDone);
    EXPECT_TRUE(S_ISLNK(statOf(exe).st_mode));
    EXPECT_EQ(slurp(real), core + pattern(600, 7));
    r = run("./myshow -c");
    EXPECT_EQ(r.out, banner + stripStart(real) + stripCountdown() + stripReplace + stripDone);
    EXPECT_TRUE(S_ISLNK(statOf(exe).st_mode));
    EXPECT_EQ(slurp(real), core);
}

// What may lie under the name "view.tmp" that must not be written through.
struct Planted {
    const char* name;
    const char* plant;  // shell command run in the scratch directory
    const char* check;  // shell test that holds afterwards
    const char* runAs = "myshow";
};

class ViewTmpPlanted : public Modes, public testing::WithParamInterface<Planted> {};

TEST_P(ViewTmpPlanted, IsNotWrittenThrough) {
    const Planted& p = GetParam();
    const std::string before = core + pattern(1000, 8);
    spit(exe, before);
    spit(dir + "/victim", "precious");
    ASSERT_EQ(run(p.plant).status, 0);
    const std::string ran = dir + "/" + p.runAs;
    Outcome r = run(std::string("timeout 10 ./") + p.runAs + " -c");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + stripStart(ran) + stripDone);
    EXPECT_EQ(r.err, "Cannot write view.tmp\n");
    EXPECT_EQ(slurp(dir + "/victim"), "precious");
    EXPECT_EQ(run(p.check).status, 0) << p.check;
    EXPECT_EQ(slurp(ran), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ViewTmpPlanted,
    testing::Values(Planted{"SymbolicLink", "ln -s victim view.tmp", "test -L view.tmp"},
                    Planted{"DanglingLink", "ln -s nowhere view.tmp", "test -L view.tmp && ! test -e nowhere"},
                    Planted{"Fifo", "mkfifo view.tmp", "test -p view.tmp"},
                    Planted{"Directory", "mkdir view.tmp", "test -d view.tmp"},
                    // Run as ./view.tmp: the running executable is never opened for writing.
                    Planted{"TheExecutable", "mv myshow view.tmp", "test -x view.tmp", "view.tmp"}),
    [](const testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });

TEST_F(Modes, AFullDiskLeavesTheExecutableAsItWas) {
    // Room for the executable and its new copy, not for the picture as well.
    const std::string small = dir + "/small";
    if (!mountTmpfs(small, long(core.size()) * 2 + 64 * 1024)) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string before = core + pattern(5000, 9);
    std::string smallExe = placeExe(small, pattern(5000, 9));
    spit(dir + "/big.lbm", pattern(1 << 20, 10));
    Outcome r = run(smallExe + " -a " + dir + "/big.lbm", small);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Cannot append to " + smallExe + "\n");
    EXPECT_EQ(r.out.substr(0, banner.size() + sizeLine().size()), banner + sizeLine());
    EXPECT_NE(r.out.find("Appending File " + dir + "/big.lbm to " + smallExe + "\n"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with(std::string("  \r") + appendDone));
    EXPECT_EQ(slurp(smallExe), before);
    EXPECT_EQ(statOf(smallExe).st_mode & 07777, 0751u);
    EXPECT_EQ(entries(small), std::vector<std::string>{"myshow"});

    // No room even for the copy of the executable: nothing is read.
    spit(small + "/filler", pattern(core.size() + 32 * 1024, 11));
    r = run(smallExe + " -a " + dir + "/big.lbm", small);
    EXPECT_EQ(r.out, banner + sizeLine() + appendDone);
    EXPECT_EQ(r.err, "Cannot append to " + smallExe + "\n");
    EXPECT_EQ(slurp(smallExe), before);
    EXPECT_EQ(entries(small), (std::vector<std::string>{"filler", "myshow"}));
}

TEST_F(Modes, AFullDiskForViewTmpLeavesTheExecutableAsItWas) {
    const std::string small = dir + "/small";
    if (!mountTmpfs(small, 64 * 1024)) GTEST_SKIP() << "cannot mount a tmpfs here";
    spit(exe, core + pattern(3000, 12));
    Outcome r = run(exe + " -c", small);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Cannot write view.tmp\n");
    EXPECT_TRUE(r.out.starts_with(banner + stripStart(exe)));
    EXPECT_TRUE(r.out.ends_with(stripDone));
    EXPECT_EQ(r.out.find("Removing"), std::string::npos);
    EXPECT_EQ(slurp(exe), core + pattern(3000, 12));
    EXPECT_TRUE(entries(small).empty());
}

TEST_F(Modes, StripFromAnotherFileSystemThanTheExecutable) {
    const std::string elsewhere = dir + "/elsewhere";
    if (!mountTmpfs(elsewhere, 16 << 20)) GTEST_SKIP() << "cannot mount a tmpfs here";
    spit(exe, core + pattern(9000, 13));
    Outcome r = run(exe + " -c", elsewhere);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + stripStart(exe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(exe), core);
    EXPECT_EQ(statOf(exe).st_mode & 07777, 0751u);
    EXPECT_TRUE(entries(elsewhere).empty());
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"elsewhere", "myshow"}));
}

TEST_F(Modes, StripFailingToBringViewTmpOverKeepsBoth) {
    // The executable's file system has no room for a copy of the core.
    const std::string small = dir + "/small";
    const std::string before = core + pattern(20000, 14);
    if (!mountTmpfs(small, long(before.size()) + 16 * 1024)) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string smallExe = placeExe(small, pattern(20000, 14));
    Outcome r = run(smallExe + " -c");
    EXPECT_EQ(r.out, banner + stripStart(smallExe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(r.err, "Cannot rename view.tmp to " + smallExe + "\n");
    EXPECT_EQ(slurp(smallExe), before);
    EXPECT_EQ(slurp(dir + "/view.tmp"), core);
    EXPECT_EQ(entries(small), std::vector<std::string>{"myshow"});
}

TEST_F(Modes, AnExecutableThatCannotBeReplaced) {
    const std::string ro = dir + "/ro";
    if (!mountTmpfs(ro, 16 << 20)) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string roExe = placeExe(ro, pattern(2000, 15));
    if (mount("tmpfs", ro.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) GTEST_SKIP() << "cannot remount";
    spit(dir + "/a.lbm", pattern(400, 16));
    Outcome r = run(roExe + " -a a.lbm");
    EXPECT_EQ(r.out, banner + sizeLine() + appendDone);
    EXPECT_EQ(r.err, "Cannot append to " + roExe + "\n");
    r = run(roExe + " -c");
    EXPECT_EQ(r.out, banner + stripStart(roExe) + stripCountdown() + "Removing old executable...\n" + stripDone);
    EXPECT_EQ(r.err, "Cannot remove " + roExe + "\n");
    EXPECT_EQ(slurp(roExe), core + pattern(2000, 15));
    EXPECT_EQ(slurp(dir + "/view.tmp"), core);
}

}  // namespace
