// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing of anyone's is lost: what mkshow may replace, what a signal leaves,
// what a hostile or enormous file does to it.
#include <csignal>
#include <sys/resource.h>

#include "e2e.h"

namespace {

// A sanitizer's shadow memory does not fit under an address-space limit, so
// the sanitizer builds leave out the runs under one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool addressSpaceLimits = false;
#else
constexpr bool addressSpaceLimits = true;
#endif

TEST_F(MkshowE2e, ReplacesOnlyAShowOrItsOwnPicturesAndNeverAnInput) {
    ASSERT_TRUE(writePng(path("a.png"), quadrants(64, 48)));
    ASSERT_TRUE(writeJpeg(path("b.jpg"), quadrants(64, 48)));
    ASSERT_TRUE(writeBytes(path("notes.txt"), {'m', 'y', ' ', 'n', 'o', 't', 'e', 's', '\n'}));
    fs::copy_file(VGASHOW, path("oldshow"));
    std::vector<uint8_t> png = readBytes(path("a.png")), jpg = readBytes(path("b.jpg")),
                         notes = readBytes(path("notes.txt"));
    const std::string notAShow = ": it is not a show, and mkshow replaces only shows (--force replaces it)\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // empty: made
    };
    for (const Case& c : {
             // The show's name forgotten: the first photo is not a show.
             Case{{"-o", path("b.jpg"), path("a.png")}, 1, "Cannot write " + path("b.jpg") + notAShow},
             Case{{"-o", path("notes.txt"), path("a.png")}, 1, "Cannot write " + path("notes.txt") + notAShow},
             Case{{"--force", "-o", path("a.png"), path("a.png")},
                  1,
                  "Cannot write " + path("a.png") + ": it is one of the pictures\n"},
             Case{{"-o", path("."), path("a.png")}, 1, "Cannot write " + path(".") + ": it is a folder\n"},
             Case{{"-o", path("oldshow"), path("a.png")}, 0, ""},
             Case{{"-o", path("oldshow"), path("b.jpg")}, 0, ""},  // a show with pictures is a show too
         }) {
        std::vector<std::string> args{"--viewer", VGASHOW};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = mkshow(args);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(readBytes(path("a.png")) == png);
        EXPECT_TRUE(readBytes(path("b.jpg")) == jpg);
        EXPECT_TRUE(readBytes(path("notes.txt")) == notes);
        EXPECT_EQ(names(), (std::vector<std::string>{"a.png", "b.jpg", "notes.txt", "oldshow"}));
    }
    EXPECT_EQ(readForms(path("oldshow"), long(fs::file_size(VGASHOW))).size(), 1u);
    Result r = mkshow({"--viewer", VGASHOW, "--force", "-o", path("notes.txt"), path("a.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readForms(path("notes.txt"), long(fs::file_size(VGASHOW))).size(), 1u);
}

TEST_F(MkshowE2e, ReplacesALbmOnlyIfItMadeIt) {
    ASSERT_TRUE(writePng(path("painting.png"), quadrants(64, 48)));
    // Someone's own picture of that name: a 320 x 200 ILBM.
    std::vector<uint8_t> pixels(64000, 3), palette(768, 40);
    IffPicture own;
    own.pixels = pixels.data(), own.palette = palette.data();
    Bytes theirs = makeIlbmForm(own);
    ASSERT_TRUE(writeBytes(path("painting.lbm"), theirs));
    Result r = mkshow({path("painting.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot write " + path("painting.lbm") +
                         ": it is not a picture mkshow made (--force replaces it)\n1 of 1 pictures failed\n");
    EXPECT_TRUE(readBytes(path("painting.lbm")) == theirs);
    // Given itself, it would be its own output: not even --force writes it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{path("painting.lbm")}, {"--force", path("painting.lbm")}}) {
        r = mkshow(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "Cannot write " + path("painting.lbm") +
                      ": it is one of the pictures (mkshow -o SHOW makes a show of it)\n1 of 1 pictures failed\n");
        EXPECT_TRUE(readBytes(path("painting.lbm")) == theirs);
    }
    r = mkshow({"--force", path("painting.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> made = readBytes(path("painting.lbm"));
    ASSERT_FALSE(made == theirs);
    // Its own picture it replaces, and a copy of an input it passes through.
    ASSERT_TRUE(writePng(path("painting.png"), quadrants(80, 48)));
    r = mkshow({path("painting.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(readBytes(path("painting.lbm")) == made);
    ASSERT_TRUE(writeBytes(path("copy.iff"), theirs));
    ASSERT_TRUE(writeBytes(path("copy.lbm"), theirs));
    r = mkshow({path("copy.iff")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readBytes(path("copy.lbm")) == theirs);
    EXPECT_EQ(names(), (std::vector<std::string>{"copy.iff", "copy.lbm", "painting.lbm", "painting.png"}));
}

TEST_F(MkshowE2e, OneLbmForOnePictureAndNeverOverAPicture) {
    // Two pictures of one name: the first makes a.lbm, the second is refused,
    // also when it comes by another path to the same .lbm. A .lbm that is
    // one of the pictures by a link is refused too.
    ASSERT_TRUE(writePng(path("a.png"), quadrants(64, 48)));
    ASSERT_TRUE(writeJpeg(path("a.jpg"), quadrants(64, 48)));
    ASSERT_TRUE(writePng(path("b.png"), quadrants(32, 24)));
    fs::create_symlink("b.png", path("c.lbm"));
    ASSERT_TRUE(writePng(path("c.png"), quadrants(32, 24)));
    fs::create_directory(path("in"));
    ASSERT_TRUE(writePng(path("in/d.png"), quadrants(32, 24)));
    fs::create_directory_symlink("in", path("also"));
    ASSERT_EQ(mkshow({path("in/d.png")}).status, 0);  // in/d.lbm, which also/d.png would make too
    std::vector<uint8_t> b = readBytes(path("b.png"));
    Result r =
        mkshow({path("a.png"), path("b.png"), path("a.jpg"), path("c.png"), path("in/d.png"), path("also/d.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot write " + path("a.lbm") + ": " + path("a.png") + " makes it too\n" + "Cannot write " +
                         path("c.lbm") + ": it is one of the pictures (mkshow -o SHOW makes a show of it)\n" +
                         "Cannot write " + path("also/d.lbm") + ": " + path("in/d.png") +
                         " makes it too\n3 of 6 pictures failed\n");
    EXPECT_TRUE(readBytes(path("b.png")) == b);
    EXPECT_EQ(readForms(path("a.lbm")).size(), 1u);
}

// A minimal web viewer page: what mkshow looks for in one, and room for a
// full disk to show.
std::string fakeViewerPage(size_t padding) {
    return "<!DOCTYPE html><html><head><title>vgashow</title></head><body>\n"
           "<script type=\"application/octet-stream\" id=\"viewer\">AGFzbQ==</script>\n<!--" +
           std::string(padding, 'x') + "-->\n<script type=\"application/octet-stream\" id=\"pictures\"></script>\n"
           "</body></html>\n";
}

TEST_F(MkshowE2e, WhatItReplacesKeepsItsModeOwnerAndGroup) {
    ASSERT_TRUE(writePng(path("photo.png"), quadrants(64, 48)));
    std::string page = fakeViewerPage(10);
    ASSERT_TRUE(writeBytes(path("page.html"), std::vector<uint8_t>(page.begin(), page.end())));
    ASSERT_EQ(mkshow({path("photo.png")}).status, 0);
    ASSERT_EQ(mkshow({"--viewer", VGASHOW, "-o", path("show"), path("photo.png")}).status, 0);
    ASSERT_EQ(mkshow({"--viewer", path("page.html"), "-o", path("show.html"), path("photo.png")}).status, 0);
    // Only root may give a file away; others see their modes kept.
    bool root = geteuid() == 0;
    struct Case {
        std::string name;
        mode_t mode;
        std::vector<std::string> args;
    };
    for (const Case& c : {Case{"photo.lbm", 0600, {path("photo.png")}},
                          Case{"show", 0700, {"--viewer", VGASHOW, "-o", path("show"), path("photo.png")}},
                          Case{"show.html", 0640, {"--viewer", path("page.html"), "-o", path("show.html"), path("photo.png")}}}) {
        ASSERT_EQ(chmod(path(c.name).c_str(), c.mode), 0);
        if (root) {
            ASSERT_EQ(chown(path(c.name).c_str(), 1234, 5678), 0);
        }
        struct stat before, after;
        ASSERT_EQ(stat(path(c.name).c_str(), &before), 0);
        Result r = mkshow(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(stat(path(c.name).c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << c.name << " was not replaced";
        EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
        if (root) {
            EXPECT_EQ(std::make_pair(after.st_uid, after.st_gid), std::make_pair(uid_t(1234), gid_t(5678))) << c.name;
        }
    }
}

TEST_F(MkshowE2e, NoFifoStopsItAndAnyLegalNameWorks) {
    ASSERT_TRUE(writePng(path("photo.png"), quadrants(64, 48)));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(path("fifo.lbm").c_str(), 0600), 0);
    fs::copy_file(path("photo.png"), path("fifo.png"));
    // Before, each of these waited for a writer for ever.
    for (const auto& [args, err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--viewer", VGASHOW, "-o", path("fifo"), path("photo.png")},
              "Cannot write " + path("fifo") + ": it is not a file\n"},
             {{"--viewer", path("fifo"), "-o", path("show"), path("photo.png")},
              "Cannot find the viewer " + path("fifo") + " (make build makes it; --viewer names another)\n"},
             {{path("fifo.png")}, "Cannot write " + path("fifo.lbm") + ": it is not a file\n1 of 1 pictures failed\n"},
             {{"--force", "-o", path("fifo"), "--viewer", VGASHOW, path("photo.png")},
              "Cannot write " + path("fifo") + ": it is not a file\n"}}) {
        Result r = mkshow(args, "", "timeout 60");
        EXPECT_NE(r.status, 124) << "stopped on a FIFO";
        EXPECT_EQ(r.err, err);
    }
    // A picture's name of 250 bytes: its .lbm's scratch name is longer still.
    const std::string stem(246, 'n');
    fs::copy_file(path("photo.png"), path(stem + ".png"));
    Result r = mkshow({path(stem + ".png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote " + path(stem + ".lbm") + "\n");
    // And the viewer's -a on a show of such a name.
    fs::copy_file(VGASHOW, path(stem + ".run"));
    EXPECT_EQ(shell("cd " + quote(dir) + " && ./" + stem + ".run -a " + stem + ".lbm >/dev/null 2>&1"), 0);
    EXPECT_EQ(fs::file_size(path(stem + ".run")), fs::file_size(VGASHOW) + fs::file_size(path(stem + ".lbm")));
}

TEST_F(MkshowE2e, AFullDiskIsSaidToBeFull) {
    fs::create_directory(path("disk"));
    if (shell("mount -t tmpfs -o size=600k tmpfs " + quote(path("disk")) + " 2>/dev/null") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (as root it can): the full disk is left out";
    ASSERT_TRUE(writePng(path("photo.png"), quadrants(64, 48)));
    std::string page = fakeViewerPage(700000);
    ASSERT_TRUE(writeBytes(path("page.html"), std::vector<uint8_t>(page.begin(), page.end())));
    Result web = mkshow({"--viewer", path("page.html"), "-o", path("disk/show.html"), path("photo.png")});
    // The pieces fit, the show does not.
    ASSERT_TRUE(writeBytes(path("disk/fill"), std::vector<uint8_t>(600 * 1024 - 16 * 1024, 'x')));
    Result pieces = mkshow({"--viewer", VGASHOW, "-o", path("disk/show"), path("photo.png")});
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(path("disk"))) left.push_back(e.path().filename());
    shell("umount " + quote(path("disk")));
    EXPECT_EQ(web.status, 1);
    EXPECT_EQ(web.err, "Cannot make " + path("disk/show.html") + ": No space left on device\n");
    EXPECT_EQ(pieces.status, 1);
    EXPECT_NE(pieces.err.find(": No space left on device\n"), std::string::npos) << pieces.err;
    EXPECT_EQ(std::count(pieces.err.begin(), pieces.err.end(), '\n'), 1) << pieces.err;
    EXPECT_EQ(left, std::vector<std::string>{"fill"});
}

TEST_F(MkshowE2e, ASignalTakesAwayWhatMkshowMadeAndEndsItAsTheSignalWould) {
    ASSERT_EQ(shell("cd " + quote(dir) + " && convert -size 3000x2000 gradient:red-blue -depth 8 big.png"), 0);
    std::vector<std::string> inputs;
    for (int i = 0; i < 40; ++i) {
        fs::create_hard_link(path("big.png"), path("big" + std::to_string(i) + ".png"));
        inputs.push_back(path("big" + std::to_string(i) + ".png"));
    }
    std::vector<std::string> before = names();
    // Every signal whose default ends a process; SIGQUIT's core is not written.
    rlimit noCore{0, 0}, core;
    getrlimit(RLIMIT_CORE, &core);
    setrlimit(RLIMIT_CORE, &noCore);
    const int endings[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGXCPU, SIGALRM, SIGRTMIN};
    for (int sig : endings) {
        std::vector<std::string> args{MKSHOW, "--viewer", VGASHOW, "-o", path("show")};
        args.insert(args.end(), inputs.begin(), inputs.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The signals' default actions, however the tests were started (nohup).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : endings) sigaddset(&defaults, s);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, MKSHOW, &actions, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        // Once its working folder is there (the user's alone), the pictures are under way.
        bool working = false;
        for (int tries = 0; tries < 2000 && !working; ++tries) {
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().starts_with(".mkshow-")) {
                    working = true;
                    EXPECT_EQ(fs::status(e.path()).permissions() & fs::perms::all, fs::perms::owner_all);
                }
            if (!working) usleep(5000);
        }
        EXPECT_TRUE(working);
        usleep(100000);
        kill(pid, sig);
        int status;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ", status " << status;
        EXPECT_EQ(names(), before) << "signal " << sig;
    }
    setrlimit(RLIMIT_CORE, &core);
    // Past the file size limit the show's write fails, said as a failed
    // write, and its partial file goes (the limit holds in blocks of 512 or
    // of 1024 bytes).
    Result r = mkshow({"--viewer", VGASHOW, "-o", path("show"), path("big.png")}, "ulimit -f 64");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(names(), before);
}

TEST_F(MkshowE2e, HostileAndEnormousFilesGiveOneLineEachEvenUnderAMemoryLimit) {
    ASSERT_TRUE(writePng(path("good.png"), quadrants(64, 48)));
    // A PNG declaring 14142 x 14142 with a little data, and a GIF of 103
    // bytes whose screen is 14000 x 14000.
    std::vector<uint8_t> png = claimingSize(readBytes(path("good.png")), 14142, 14142);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(writeBytes(path("huge" + std::to_string(i) + ".png"), png));
    // Header, screen and two colours, a 1 x 1 frame, the trailer; padded with
    // a comment block to 103 bytes.
    std::vector<uint8_t> gif{'G', 'I', 'F',  '8', '9', 'a', 0xB0, 0x36, 0xB0, 0x36, 0x80, 0, 0, 0, 0,    0,    255,
                             255, 255, 0x2C, 0,   0,   0,   0,    1,    0,    1,    0,    0, 2, 2, 0x4C, 0x01, 0};
    std::vector<uint8_t> comment{0x21, 0xFE, 66};
    comment.resize(comment.size() + 66, 'x');
    comment.push_back(0);
    gif.insert(gif.end(), comment.begin(), comment.end());
    gif.push_back(0x3B);
    ASSERT_TRUE(writeBytes(path("screen.gif"), gif));
    std::vector<std::string> args{"/dev/zero"};
    for (int i = 0; i < 4; ++i) args.push_back(path("huge" + std::to_string(i) + ".png"));
    args.push_back(path("screen.gif"));
    args.push_back(path("good.png"));
    for (const std::string limit : {"", "ulimit -v 400000"}) {
        if (!limit.empty() && !addressSpaceLimits) continue;  // no room for the sanitizer's shadow
        Result r = mkshow(args, limit.empty() ? "ulimit -t 60" : limit + "; ulimit -t 60");
        EXPECT_EQ(r.status, 1) << limit << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("Cannot read /dev/zero: not a file (mkshow reads pictures from files)\n", 0), 0u)
            << r.err;
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(r.err.find("Cannot read " + path("huge" + std::to_string(i) + ".png") +
                                 ": it claims 14142 × 14142 pixels in " + std::to_string(png.size()) + " bytes\n"),
                      std::string::npos)
                << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 6) << r.err;
        EXPECT_NE(r.out.find("Wrote " + path("screen.lbm")), std::string::npos) << r.out << r.err;
        EXPECT_NE(r.out.find("Wrote " + path("good.lbm")), std::string::npos) << r.out;
    }
    // A picture that truly needs more than the limit leaves is named, and
    // the others go on: a progressive JPEG holds all its coefficients.
    ASSERT_EQ(shell("cd " + quote(dir) + " && convert -size 6000x6000 gradient:red-blue -interlace JPEG big.jpg"), 0);
    // The same when the memory is given (the picture's coefficients are 100 MB).
    for (const auto& [args, limit] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{path("big.jpg"), path("good.png")}, "ulimit -v 200000"},
             {{"--memory", "50", path("big.jpg"), path("good.png")}, ""}}) {
        if (!limit.empty() && !addressSpaceLimits) continue;
        Result r = mkshow(args, limit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "Cannot read " + path("big.jpg") + ": too large for the memory available\n1 of 2 pictures failed\n");
        EXPECT_EQ(r.out, "Wrote " + path("good.lbm") + "\n");
    }
    Result r = mkshow({"--memory", "15", path("good.png")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "mkshow: --memory takes a number of megabytes, at least 16\n");
}

}  // namespace
