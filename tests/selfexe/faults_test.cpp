// SPDX-License-Identifier: MIT
// What the maintenance modes do when the world goes wrong around them:
// closed standard streams, read errors, two runs at once, signals, files
// past 2 GiB, another user planting names. Every file is checked byte for
// byte afterwards, and nothing may be left behind.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>

#include <chrono>
#include <functional>
#include <thread>

#include "showdir.h"

namespace {

using namespace std::chrono_literals;

using Faults = ShowDir;

bool haveStrace() {
    static const bool ok = std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
    return ok;
}
#define NEEDS_STRACE() \
    if (!haveStrace()) GTEST_SKIP() << "strace cannot trace here (not installed, or ptrace not allowed)"

// Polls until done() holds; false after ten seconds.
bool waitFor(const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

// Whether some process holds a lock on the file at path.
bool lockedByAnother(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

bool hasHidden(const std::string& where) {
    for (const std::string& name : entries(where))
        if (name[0] == '.') return true;
    return false;
}

// A program started in cwd: stdin /dev/null, stderr to a file, stdout to a
// pipe (small, so that its progress lines soon fill it) or to a file. The
// signals have their default actions, as from a terminal, but for one the
// caller ignores, as nohup does.
struct Child {
    pid_t pid = -1;
    int pipe = -1;  // the reading end, when stdout is a pipe
};

Child start(const std::vector<std::string>& args, const std::string& cwd, const std::string& errPath,
            const std::string& outPath = "", int ignored = 0) {
    int ends[2] = {-1, -1};
    if (outPath.empty()) {
        if (::pipe2(ends, O_CLOEXEC) != 0) return {};
        fcntl(ends[1], F_SETPIPE_SZ, 4096);
    }
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = outPath.empty() ? ends[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (ends[1] >= 0) close(ends[1]);
    return {pid, ends[0]};
}

int finish(Child& child) {
    int waited = 0;
    if (child.pid > 0) waitpid(child.pid, &waited, 0);
    if (child.pipe >= 0) close(child.pipe);
    child = {};
    return statusOf(waited);
}

// Reads the child's output to its end, so that it can run to its own end.
int drainAndFinish(Child& child) {
    char buffer[4096];
    while (child.pipe >= 0 && read(child.pipe, buffer, sizeof buffer) > 0) {}
    return finish(child);
}

// Whether the child waits in a write to its stdout: its pipe is full.
bool stuckWritingOutput(const Child& child) {
    std::istringstream call(slurp("/proc/" + std::to_string(child.pid) + "/syscall"));
    long number = -1;
    std::string fd;
    call >> number >> fd;
    return number == SYS_write && fd == "0x1";
}

// A standard stream closed at the start must not become the executable or
// a picture: what the program writes goes nowhere, what it reads is empty.
TEST_F(Faults, ClosedStandardStreamsTakeNoFile) {
    spit(dir + "/p1.lbm", picture(5000, 1));
    spit(dir + "/p2.lbm", picture(3000, 2));
    const std::string withPictures = core() + picture(5000, 1) + picture(3000, 2);
    const std::pair<const char*, std::string> runs[] = {
        {"./myshow -a p1.lbm p2.lbm <&- >&-", withPictures},
        {"./myshow -c <&- >&- 2>&-", core()},
        {"./myshow -a p1.lbm p2.lbm <&- >&- 2>&-", withPictures},
        {"./myshow -c >&-", core()},
    };
    for (const auto& [command, after] : runs) {
        int status = statusOf(std::system(("cd '" + dir + "' && " + command).c_str()));
        EXPECT_EQ(status, 0) << command;
        EXPECT_EQ(slurp(exe), after) << command;
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"myshow", "p1.lbm", "p2.lbm"})) << command;
    }
}

// The number (from 1) of the first read of a whole block from file in a
// traced run of command: where the copy proper begins.
int firstBlockRead(const std::string& file, const std::string& command, const std::string& cwd) {
    const std::string log = cwd + "/../reads.log";
    std::system(
        ("cd '" + cwd + "' && strace -o '" + log + "' -P " + file + " -e trace=read " + command + " >/dev/null 2>&1")
            .c_str());
    std::istringstream lines(slurp(log));
    unlink(log.c_str());
    int n = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("read(")) {
            n++;
            if (line.find(", 65536) = 65536") != std::string::npos) return n;
        }
    return 0;
}

TEST_F(Faults, AReadErrorInAPictureFailsThatFileAlone) {
    NEEDS_STRACE();
    const std::string a = picture(300000, 3), b = picture(20000, 4);
    spit(dir + "/a.lbm", a);
    spit(dir + "/b.lbm", b);
    const std::string command = "./myshow -a a.lbm b.lbm";
    int first = firstBlockRead(dir + "/a.lbm", command, dir);
    spit(exe, core());
    ASSERT_GT(first, 0);
    // The second block of a.lbm fails, after the first was copied.
    Outcome r = run("strace -o /dev/null -P " + dir +
                    "/a.lbm -e trace=read -e inject=read:error=EIO:when=" + std::to_string(first + 1) + " " + command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot read a.lbm: Input/output error\n");
    EXPECT_NE(r.out.find("65536/300000  \r"), std::string::npos);
    EXPECT_EQ(r.out.find("65792/300000"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with(appendLines("b.lbm", exe, 20000) + appendDone));
    EXPECT_EQ(slurp(exe), core() + b);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.lbm", "b.lbm", "myshow"}));
}

TEST_F(Faults, AReadErrorInTheExecutableFailsTheStrip) {
    NEEDS_STRACE();
    const std::string before = core() + pattern(5000, 5);
    spit(exe, before);
    int first = firstBlockRead(exe, "./myshow -c", dir);
    spit(exe, before);
    ASSERT_GT(first, 0);
    Outcome r = run("strace -o /dev/null -P " + exe +
                    " -e trace=read -e inject=read:error=EIO:when=" + std::to_string(first + 1) + " ./myshow -c");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot read " + exe + ": Input/output error\n");
    EXPECT_TRUE(r.out.ends_with(stripDone));
    EXPECT_EQ(r.out.find("Removing"), std::string::npos);
    EXPECT_EQ(slurp(exe), before);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"myshow"});
}

// Each run's reads of one file slowed, so that the second starts while
// the first holds its lock.
std::vector<std::string> slowed(const std::string& file, const std::vector<std::string>& command) {
    std::vector<std::string> args = {
        "strace", "-o", "/dev/null", "-P", file, "-e", "trace=read", "-e", "inject=read:delay_enter=150000"};
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

TEST_F(Faults, TwoAppendsToOneShowTakeTurns) {
    NEEDS_STRACE();
    spit(dir + "/a.lbm", picture(300000, 6));
    spit(dir + "/b.lbm", picture(7000, 7));
    Child first = start(slowed(dir + "/a.lbm", {"./myshow", "-a", "a.lbm"}), dir, root + "/err1", root + "/out1");
    ASSERT_TRUE(waitFor([&] { return lockedByAnother(exe); }));
    Child second = start({"./myshow", "-a", "b.lbm"}, dir, root + "/err2", root + "/out2");
    EXPECT_EQ(finish(first), 0);
    EXPECT_EQ(finish(second), 0);
    EXPECT_EQ(slurp(root + "/err2"), "");
    EXPECT_EQ(slurp(root + "/out2"), banner() + sizeLine() + appendLines("b.lbm", exe, 7000) + appendDone);
    EXPECT_EQ(slurp(exe), core() + picture(300000, 6) + picture(7000, 7));
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.lbm", "b.lbm", "myshow"}));
}

TEST_F(Faults, TwoStripsInOneDirectoryTakeTurnsWithViewTmp) {
    NEEDS_STRACE();
    mkdir((dir + "/a").c_str(), 0755);
    mkdir((dir + "/b").c_str(), 0755);
    const std::string exeA = placeExe(dir + "/a", pattern(9000, 8));
    // Show B is another program: the same one with a section more.
    spit(root + "/variant", pattern(50000, 9));
    const std::string exeB = dir + "/b/myshow";
    if (run("objcopy --add-section .variant='" + root + "/variant' " VGASHOW_EXE " " + exeB).status != 0)
        GTEST_SKIP() << "objcopy cannot make a second program";
    const std::string coreB = slurp(exeB);
    ASSERT_NE(coreB, core());
    spit(exeB, coreB + pattern(4000, 10));
    Child first = start(slowed(exeA, {"a/myshow", "-c"}), dir, root + "/err1", root + "/out1");
    ASSERT_TRUE(waitFor([&] { return lockedByAnother(dir + "/view.tmp"); }));
    Child second = start({"b/myshow", "-c"}, dir, root + "/err2", root + "/out2");
    EXPECT_EQ(finish(first), 0);
    EXPECT_EQ(finish(second), 0);
    EXPECT_EQ(slurp(root + "/err1") + slurp(root + "/err2"), "");
    EXPECT_EQ(slurp(exeA), core());
    EXPECT_EQ(slurp(exeB), coreB);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a", "b", "myshow"}));
}

// A signal that ends the program while it writes removes what it wrote:
// the hidden new executable beside the show, or view.tmp. It is caught
// with its output stuck in a full pipe, the copy half done.
struct Ending {
    const char* name;
    int sig;  // SIGPIPE: the reader of its output goes away
};

class SignalDuring : public Faults, public testing::WithParamInterface<Ending> {
protected:
    void endIt(Child& child) {
        if (GetParam().sig == SIGPIPE) {
            close(child.pipe);
            child.pipe = -1;
        } else {
            kill(child.pid, GetParam().sig);
        }
        EXPECT_EQ(finish(child), 128 + GetParam().sig);
    }
};

TEST_P(SignalDuring, AppendLeavesNothing) {
    const std::string before = core() + picture(4000, 11);
    spit(exe, before);
    spit(dir + "/a.lbm", picture(1 << 20, 12));
    Child child = start({"./myshow", "-a", "a.lbm"}, dir, root + "/err");
    ASSERT_TRUE(waitFor([&] { return hasHidden(dir) && stuckWritingOutput(child); }));
    endIt(child);
    EXPECT_EQ(slurp(exe), before);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.lbm", "myshow"}));
}

TEST_P(SignalDuring, StripLeavesNothing) {
    const std::string before = core() + pattern(4000, 13);
    spit(exe, before);
    Child child = start({"./myshow", "-c"}, dir, root + "/err");
    ASSERT_TRUE(waitFor([&] { return statOf(dir + "/view.tmp").st_size > 0 && stuckWritingOutput(child); }));
    endIt(child);
    EXPECT_EQ(slurp(exe), before);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"myshow"});
}

// Every signal whose default ends a process, from the terminal's to a CPU
// limit's and the real-time ones.
INSTANTIATE_TEST_SUITE_P(Signals, SignalDuring,
                         testing::Values(Ending{"Term", SIGTERM}, Ending{"Int", SIGINT}, Ending{"Hup", SIGHUP},
                                         Ending{"Pipe", SIGPIPE}, Ending{"Quit", SIGQUIT}, Ending{"Usr1", SIGUSR1},
                                         Ending{"Usr2", SIGUSR2}, Ending{"Alrm", SIGALRM}, Ending{"Xcpu", SIGXCPU},
                                         Ending{"Vtalrm", SIGVTALRM}, Ending{"Prof", SIGPROF}, Ending{"Io", SIGIO},
                                         Ending{"Pwr", SIGPWR}, Ending{"Rtmin", SIGRTMIN}, Ending{"Rtmax", SIGRTMAX}),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// Past the file size limit (ulimit -f) the write fails, said as any failed
// write is; nothing is left behind and the executable is as it was. (The
// limits hold whether the shell counts blocks of 512 or of 1024 bytes.)
TEST_F(Faults, TheFileSizeLimitFailsTheWrite) {
    const std::string before = core() + picture(4000, 11);
    spit(exe, before);
    spit(dir + "/a.lbm", picture(4 << 20, 12));
    Outcome r = run("ulimit -f " + std::to_string((before.size() + 65536) / 512) + " && ./myshow -a a.lbm");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot append to " + exe + ": File too large\n");
    EXPECT_EQ(slurp(exe), before);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.lbm", "myshow"}));

    spit(exe, core() + pattern(4 << 20, 13));
    r = run("ulimit -f " + std::to_string(core().size() / 2048) + " && ./myshow -c");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot write view.tmp: File too large\n");
    EXPECT_EQ(slurp(exe), core() + pattern(4 << 20, 13));
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.lbm", "myshow"}));
}

// Stripped by another run while its introduction waits for a key, the show
// says so after the key, instead of ending as if it had shown its pictures.
TEST_F(Faults, AShowStrippedWhileItWaitsSaysSo) {
    spit(exe, core() + picture(3000, 5));
    const std::string out = root + "/show-out", err = root + "/show-err";  // run() has out and err
    FILE* keys = popen(
        ("cd '" + dir + "' && exec env -u DISPLAY -u WAYLAND_DISPLAY ./myshow >'" + out + "' 2>'" + err + "'").c_str(),
        "w");
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(waitFor([&] { return slurp(out).ends_with("Press any key to begin."); }));
    EXPECT_EQ(run("./myshow -c").status, 0);
    std::fputs(" ", keys);
    std::fflush(keys);
    EXPECT_EQ(statusOf(pclose(keys)), 2);
    // (Its keys' pipe closed, it may first have looked for a display.)
    EXPECT_TRUE(slurp(err).ends_with("No pictures are appended to " + exe +
                                     " any more: it was stripped while the show waited for a key\n"))
        << slurp(err);
    EXPECT_EQ(slurp(exe), core());
}

// A signal that whoever started the run ignores (nohup, a shell's background
// job) does not end it: the picture is appended whole.
TEST_F(Faults, ASignalIgnoredAtTheStartStaysIgnored) {
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        const std::string before = core() + picture(4000, 11);
        spit(exe, before);
        spit(dir + "/a.lbm", picture(1 << 20, 12));
        Child child = start({"./myshow", "-a", "a.lbm"}, dir, root + "/err", "", sig);
        ASSERT_TRUE(waitFor([&] { return hasHidden(dir) && stuckWritingOutput(child); })) << strsignal(sig);
        kill(child.pid, sig);
        EXPECT_EQ(drainAndFinish(child), 0) << strsignal(sig);
        EXPECT_EQ(slurp(root + "/err"), "") << strsignal(sig);
        EXPECT_TRUE(slurp(exe) == before + picture(1 << 20, 12)) << strsignal(sig);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.lbm", "myshow"})) << strsignal(sig);
    }
}

// Sparse files: sizes past 2 GiB cost no disk.
std::string sparse(const std::string& path, const std::string& head, off_t size) {
    spit(path, head);
    return truncate(path.c_str(), size) == 0 ? path : "";
}

TEST_F(Faults, APictureOver2GiBIsCountedWhole) {
    const off_t size = 2'300'000'000;
    const std::string small = dir + "/small";
    if (!mountTmpfs(small, long(core().size()) * 2 + (1 << 20))) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string smallExe = placeExe(small, picture(300, 14));
    ASSERT_NE(sparse(dir + "/huge.lbm", "FORM" + be32(uint32_t(size - 8)) + "PBM ", size), "");
    Outcome r = run(smallExe + " -a huge.lbm");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.starts_with(banner() + sizeLine() + "Appending File huge.lbm to " + smallExe + "\n" +
                                  "256/2300000000  \r512/2300000000  \r"));
    EXPECT_EQ(r.err, "Cannot append to " + smallExe + ": No space left on device\n");
    EXPECT_EQ(slurp(smallExe), core() + picture(300, 14));
    EXPECT_EQ(entries(small), std::vector<std::string>{"myshow"});
}

TEST_F(Faults, AShowOver2GiBIsStripped) {
    ASSERT_NE(sparse(exe, core() + "FORM" + be32(2'200'000'000u) + "PBM ", off_t(core().size()) + 2'200'000'008), "");
    Outcome r = run("./myshow -c");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, banner() + stripStart(exe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(slurp(exe), core());
    EXPECT_EQ(entries(dir), std::vector<std::string>{"myshow"});
}

// Another user keeps planting "view.tmp" in a shared directory (sticky and
// open to all, as /tmp is) while the show's owner strips it there again
// and again: a link to the owner's file, or a file of their own that they
// could keep open. Nothing of the owner's is written through, and the show
// is either stripped whole or left as it was.
TEST_F(Faults, AnotherUserPlantingViewTmpWinsNothing) {
    if (otherUser().empty()) GTEST_SKIP() << "no second user (nobody) on this machine";
    const std::string shared = root + "/shared";
    mkdir(shared.c_str(), 0755);
    chmod(shared.c_str(), 01777);
    spit(dir + "/victim", "precious");
    const passwd* user = getpwnam(otherUser().c_str());
    ASSERT_NE(user, nullptr);
    const std::string planter = "umask 0 && while :; do ln -s '" + dir +
                                "/victim' view.tmp; rm -f view.tmp; echo theirs >view.tmp; rm -f view.tmp; done";
    Child loop = start({"setpriv", "--reuid=" + std::to_string(user->pw_uid), "--regid=" + std::to_string(user->pw_gid),
                        "--clear-groups", "sh", "-c", planter},
                       shared, "/dev/null", "/dev/null");
    ASSERT_TRUE(waitFor([&] { return statOf(shared + "/view.tmp").st_uid == user->pw_uid; }));
    const std::string before = core() + pattern(2000, 15);
    int stripped = 0, refused = 0;
    for (int i = 0; i < 40; i++) {
        spit(exe, before);
        run("rm -f view.tmp", shared);
        Outcome r = run(exe + " -c", shared);
        ASSERT_EQ(slurp(dir + "/victim"), "precious");
        ASSERT_EQ(statOf(exe).st_uid, 0u);
        if (r.status == 0) {
            stripped++;
            ASSERT_EQ(r.err, "");
            ASSERT_EQ(slurp(exe), core());
        } else {
            refused++;
            ASSERT_EQ(r.status, 1);
            ASSERT_TRUE(r.err == "Cannot write view.tmp: it is a symbolic link\n" ||
                        r.err == "Cannot write view.tmp: it belongs to another user\n")
                << r.err;
            ASSERT_EQ(slurp(exe), before);
        }
    }
    kill(loop.pid, SIGKILL);
    finish(loop);
    EXPECT_GT(refused, 0);
    RecordProperty("stripped", stripped);
}

}  // namespace
