// SPDX-License-Identifier: MIT
// The maintenance modes of the built program and the start of a bare one:
// each path, its messages, its status and the files it leaves.
#include "showdir.h"

namespace {

using Modes = ShowDir;

TEST_F(Modes, AppendShowsProgressForEachFileAndAppendsThemInOrder) {
    // The lengths lie around the 256-byte step of the progress display: one byte short of a step,
    // exactly one, exactly two, 31 steps and 18 bytes, and 12, which is as long as a bare FORM
    // header with its type.
    const std::vector<long> lengths = {255, 256, 512, 7954, 12};
    std::string command = "./myshow -a", expected = banner() + sizeLine(), added;
    for (size_t i = 0; i < lengths.size(); i++) {
        std::string name = std::to_string(lengths[i]) + ".lbm";
        spit(dir + "/" + name, picture(size_t(lengths[i]), int(i)));
        // The bytes expected in the executable are gathered in the order of the command line,
        // beside the expected output, so that one run checks both.
        added += picture(size_t(lengths[i]), int(i));
        command += " " + name;
        expected += appendLines(name, exe, lengths[i]);
    }
    Outcome r = run(command);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected + appendDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(exe), core() + added);
    // The program that ran and replaced its own file went on to its end; the
    // new file runs, and its core length is the same.
    r = run("./myshow -a");
    EXPECT_EQ(r.status, 0);
    // The size line is the same as before although pictures now follow the core, so the program
    // must not take its file's whole length for the core's.
    EXPECT_EQ(r.out, banner() + sizeLine() + appendDone);
}

// A missing file between two good ones costs only itself: both neighbours are appended and the
// closing line is printed, but the status is 1.
TEST_F(Modes, AppendNamesAFileItCannotTakeAndGoesOn) {
    spit(dir + "/a.lbm", picture(700, 1));
    spit(dir + "/c.lbm", picture(300, 2));
    const std::string command = "./myshow -a a.lbm missing.lbm c.lbm";
    Outcome r = run(command);
    EXPECT_EQ(r.status, 1);
    // The missing file is announced like the others, with a length of 0 as no byte of it was
    // copied.
    EXPECT_EQ(r.out, banner() + sizeLine() + appendLines("a.lbm", exe, 700) + appendLines("missing.lbm", exe, 0) +
                         appendLines("c.lbm", exe, 300) + appendDone);
    EXPECT_EQ(r.err, "Cannot read missing.lbm: No such file or directory\n");
    EXPECT_EQ(slurp(exe), core() + picture(700, 1) + picture(300, 2));

    // The first run appended two pictures, so the bare core is put back before the same command
    // runs again.
    spit(exe, core());
    // With both streams in one, the order shows: the error stands right after the announcement of
    // its own file, before the next file begins. This would fail if standard output were still
    // held in a buffer when the error is written.
    EXPECT_EQ(merged(command),
              banner() + sizeLine() + appendLines("a.lbm", exe, 700) + appendLines("missing.lbm", exe, 0) +
                  "Cannot read missing.lbm: No such file or directory\n" + appendLines("c.lbm", exe, 300) + appendDone);
}

// Names reach the terminal as ls -b shows them: a name cannot set its
// title, clear it or colour it, and a failure stays one line.
TEST_F(Modes, AppendShowsNamesSafely) {
    // The name holds raw escape sequences: one that sets a terminal's title and ends in BEL, one
    // that clears the screen and one that turns text red.
    spit(dir + "/x\033]0;PWNED\007\033[2J\033[31mRED.lbm", picture(300, 1));
    spit(dir + "/two\nlines.txt", "shopping list\n");
    // The doubled backslashes leave the escapes to the shell's printf, which makes the same bytes
    // as in the file names above. The double quotes around each substitution keep a name with a
    // line end in it one argument.
    Outcome r =
        run("./myshow -a \"$(printf 'x\\033]0;PWNED\\007\\033[2J\\033[31mRED.lbm')\" \"$(printf 'two\\nlines.txt')\"");
    EXPECT_EQ(r.status, 1);
    // ESC comes out as \033, BEL as \a and the line end as \n, each as visible characters.
    EXPECT_EQ(r.out, banner() + sizeLine() + appendLines("x\\033]0;PWNED\\a\\033[2J\\033[31mRED.lbm", exe, 300) +
                         appendLines("two\\nlines.txt", exe, 0) + appendDone);
    EXPECT_EQ(r.err, "Cannot append two\\nlines.txt: not an IFF picture (mkshow converts photos)\n");
    EXPECT_EQ(slurp(exe), core() + picture(300, 1));
}

// A file that -a refuses before a byte of it is appended.
struct Refused {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    // "true" where nothing has to be prepared. A command that fails stops the test before the
    // program runs.
    const char* setup;  // shell command run in the user's directory
    // Goes into the shell command unquoted and is expected unchanged in the output, so it must
    // hold no character that the shell or the program would treat specially.
    const char* file;
    // The whole message without its line end, which the test adds.
    const char* err;
};

class AppendRefuses : public Modes, public testing::WithParamInterface<Refused> {};

TEST_P(AppendRefuses, TheFileWithItsReason) {
    const Refused& p = GetParam();
    // The executable already carries a picture, so a refusal must also keep what earlier runs
    // appended.
    const std::string before = core() + picture(600, 3);
    spit(exe, before);
    ASSERT_EQ(run(p.setup).status, 0);
    // Taken after the setup, so the files that it made are expected and only what the program
    // leaves behind counts as a change.
    const std::vector<std::string> names = entries(dir);
    // A run that hangs, as opening or reading a pipe can, is ended after ten seconds; timeout then
    // returns 124, which fails the status check.
    Outcome r = run(std::string("timeout 10 ./myshow -a ") + p.file);
    EXPECT_EQ(r.status, 1);
    // Nothing went in: no "Done".
    EXPECT_EQ(r.out, banner() + sizeLine() + appendLines(p.file, exe, 0));
    EXPECT_EQ(r.err, std::string(p.err) + "\n");
    EXPECT_EQ(slurp(exe), before);
    EXPECT_EQ(entries(dir), names);
}

// A literal rather than a constant, so that it joins the file's message at compile time inside the
// table.
#define NOT_A_PICTURE ": not an IFF picture (mkshow converts photos)"

// The sound file is two whole FORMs of length 4, type 8SVX, so the search has to pass the first,
// reach the end and still find no picture. The pipe's writer runs in the background because it
// waits until someone opens the pipe for reading; in the foreground the setup would never return.
INSTANTIATE_TEST_SUITE_P(
    Files, AppendRefuses,
    testing::Values(
        Refused{"Missing", "true", "missing.lbm", "Cannot read missing.lbm: No such file or directory"},
        Refused{"Directory", "mkdir adir", "adir", "Cannot read adir: Is a directory"},
        Refused{"Text", "echo shopping list >notes.txt", "notes.txt", "Cannot append notes.txt" NOT_A_PICTURE},
        Refused{"Photo", "printf '\\377\\330\\377\\340\\0\\020JFIF' >photo.jpg", "photo.jpg",
                "Cannot append photo.jpg" NOT_A_PICTURE},
        Refused{"Empty", ": >empty.lbm", "empty.lbm", "Cannot append empty.lbm" NOT_A_PICTURE},
        Refused{"OnlyAFormHeader", "printf FORM >short.lbm", "short.lbm", "Cannot append short.lbm" NOT_A_PICTURE},
        // FORMs, but none of them a picture.
        Refused{"Sounds", "printf 'FORM\\0\\0\\0\\0048SVXFORM\\0\\0\\0\\0048SVX' >sound.iff", "sound.iff",
                "Cannot append sound.iff" NOT_A_PICTURE},
        Refused{"NullDevice", "true", "/dev/null", "Cannot append /dev/null" NOT_A_PICTURE},
        // Its length cannot be known, nor its FORMs walked.
        Refused{"Pipe", "mkfifo pipe.lbm && (printf 'FORM\\0\\0\\0\\004PBM ' >pipe.lbm &)", "pipe.lbm",
                "Cannot read pipe.lbm: Illegal seek"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST_F(Modes, APictureBehindAnotherKindOfFormIsTaken) {
    // The sound FORM has an odd length, 5, so a padding byte follows that the length does not
    // count. The picture starts at 8 + 5 + 1 = 14; a walk that forgets the padding looks at 13 and
    // misses it. The file goes in whole, with the sound.
    const std::string file = "FORM" + be32(5) + "8SVXx" + std::string(1, '\0') + picture(300, 4);
    spit(dir + "/mixed.iff", file);
    Outcome r = run("./myshow -a mixed.iff");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(exe), core() + file);
}

// An animation goes in as it is; a bare Large Page file inside a FORM of
// its bytes, made up to an even length.
TEST_F(Modes, AnAnimationGoesInAsItIsALargePageFileInAForm) {
    const std::string anim = "FORM" + be32(4) + "ANIM";
    // 4 + 12 + 4 + 3 = 23 bytes, an odd length on purpose, with "ANIM" at offset 16.
    std::string lpf = "LPF " + std::string(12, '\1') + "ANIM" + std::string(3, '\2');
    spit(dir + "/a.anim", anim);
    spit(dir + "/b.anm", lpf);
    Outcome r = run("./myshow -a a.anim b.anm");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The FORM gives the length as 23, and the zero byte that makes it even stands outside that
    // count, as IFF wants it.
    EXPECT_EQ(slurp(exe), core() + anim + "FORM" + be32(uint32_t(lpf.size())) + lpf + std::string(1, '\0'));
}

TEST_F(Modes, AppendWithNoFilesLeavesTheExecutableAsItIs) {
    // An append puts a new file in the executable's place, which would change the inode number.
    // The same number afterwards shows that the file was not replaced by an equal copy.
    ino_t before = statOf(exe).st_ino;
    Outcome r = run("./myshow -a");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + sizeLine() + appendDone);
    EXPECT_EQ(statOf(exe).st_ino, before);
    EXPECT_EQ(slurp(exe), core());
    EXPECT_EQ(entries(dir), std::vector<std::string>{"myshow"});
}

// The strip works on what the append left, so the last comparison covers both options in upper
// case.
TEST_F(Modes, OptionsInUpperCase) {
    spit(dir + "/a.lbm", picture(1000, 3));
    Outcome r = run("./myshow -A a.lbm");
    EXPECT_EQ(r.out, banner() + sizeLine() + appendLines("a.lbm", exe, 1000) + appendDone);
    EXPECT_EQ(slurp(exe), core() + picture(1000, 3));
    r = run("./myshow -C");
    EXPECT_EQ(r.out, banner() + stripStart(exe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(slurp(exe), core());
}

TEST_F(Modes, StripCutsBackToTheCoreOverAnExistingViewTmp) {
    // 70000 bytes are more than one block of 65536.
    spit(exe, core() + pattern(70000, 4));
    // If the old content were only overwritten, its last 5000 bytes would stay behind the core and
    // become part of the executable.
    spit(dir + "/view.tmp", pattern(core().size() + 5000, 5));  // longer than the core: must be emptied
    Outcome r = run("./myshow -c");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + stripStart(exe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(exe), core());
    // view.tmp was made with a mode of its own, yet the result must have the executable's. The
    // mask drops the file type and keeps the set-id and sticky bits in the comparison.
    EXPECT_EQ(statOf(exe).st_mode & 07777, 0751u);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"myshow"});
}

// With nothing to cut off, the strip still makes its copy and replaces the file, with the same
// messages as ever.
TEST_F(Modes, StripOfABareCoreKeepsItByteForByte) {
    Outcome r = run("./myshow -c");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + stripStart(exe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(slurp(exe), core());
    r = run("./myshow -c");  // and the result runs
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(exe), core());
}

TEST_F(Modes, ExecuteBitsSurviveBothModes) {
    spit(dir + "/a.lbm", picture(300, 6));
    // Each round ends with the bare core, so the next mode starts from the same content. The mode
    // is checked after each step because both put a new file in the old one's place.
    for (mode_t mode : {0751u, 0700u, 0755u}) {
        chmod(exe.c_str(), mode);
        EXPECT_EQ(run("./myshow -a a.lbm").status, 0);
        EXPECT_EQ(statOf(exe).st_mode & 07777, mode);
        EXPECT_EQ(slurp(exe).size(), core().size() + 300);
        EXPECT_EQ(run("./myshow -c").status, 0);
        EXPECT_EQ(statOf(exe).st_mode & 07777, mode);
        EXPECT_EQ(slurp(exe), core());
    }
}

TEST_F(Modes, ThroughASymbolicLinkTheTargetIsRewrittenAndTheLinkStays) {
    mkdir((dir + "/bin").c_str(), 0755);
    std::string real = placeExe(dir + "/bin");
    // The executable in the user's directory makes way for a link of the same name.
    unlink(exe.c_str());
    ASSERT_EQ(symlink("bin/myshow", exe.c_str()), 0);
    spit(dir + "/a.lbm", picture(600, 7));
    Outcome r = run("./myshow -a a.lbm");
    // The messages name the file behind the link, not the link that was typed.
    EXPECT_EQ(r.out, banner() + sizeLine() + appendLines("a.lbm", real, 600) + appendDone);
    // Renaming the new file onto the link's own name would turn the link into a regular file and
    // leave the target as it was.
    EXPECT_TRUE(S_ISLNK(statOf(exe).st_mode));
    EXPECT_EQ(slurp(real), core() + picture(600, 7));
    r = run("./myshow -c");
    EXPECT_EQ(r.out, banner() + stripStart(real) + stripCountdown() + stripReplace + stripDone);
    EXPECT_TRUE(S_ISLNK(statOf(exe).st_mode));
    EXPECT_EQ(slurp(real), core());
}

// What may lie under the name "view.tmp" that must not be written through.
struct Planted {
    const char* name;
    const char* plant;  // shell command run in the scratch directory
    // Shows that the planted thing is still there as it was, not removed or replaced.
    const char* check;  // shell test that holds afterwards
    // The part of the message after "Cannot write view.tmp: ".
    const char* reason;
    // The program's name in the directory; it differs only where the executable itself has been
    // moved to view.tmp.
    const char* runAs = "myshow";
};

class ViewTmpPlanted : public Modes, public testing::WithParamInterface<Planted> {};

TEST_P(ViewTmpPlanted, IsNotWrittenThrough) {
    const Planted& p = GetParam();
    const std::string before = core() + pattern(1000, 8);
    spit(exe, before);
    // The file that the planted links lead to; its content shows whether something was written
    // through them.
    spit(dir + "/victim", "precious");
    ASSERT_EQ(run(p.plant).status, 0);
    const std::string ran = dir + "/" + p.runAs;
    // Opening a FIFO for writing can wait for a reader without end, so the time limit turns a hang
    // into a failure.
    Outcome r = run(std::string("timeout 10 ./") + p.runAs + " -c");
    EXPECT_EQ(r.status, 1);
    // Neither the countdown nor the replacing appears: view.tmp is refused before a byte is
    // copied.
    EXPECT_EQ(r.out, banner() + stripStart(ran) + stripDone);
    EXPECT_EQ(r.err, std::string("Cannot write view.tmp: ") + p.reason + "\n");
    EXPECT_EQ(slurp(dir + "/victim"), "precious");
    EXPECT_EQ(run(p.check).status, 0) << p.check;
    EXPECT_EQ(slurp(ran), before);
}

// The dangling link also checks that "nowhere" does not exist afterwards, as opening through such
// a link with O_CREAT would create it. For the hard link, -ef tells whether both names still mean
// one file. Giving a file to nobody takes root's rights.
INSTANTIATE_TEST_SUITE_P(
    Names, ViewTmpPlanted,
    testing::Values(Planted{"SymbolicLink", "ln -s victim view.tmp", "test -L view.tmp", "it is a symbolic link"},
                    Planted{"DanglingLink", "ln -s nowhere view.tmp", "test -L view.tmp && ! test -e nowhere",
                            "it is a symbolic link"},
                    Planted{"HardLink", "ln victim view.tmp", "test view.tmp -ef victim",
                            "it has other names (hard links)"},
                    Planted{"Fifo", "mkfifo view.tmp", "test -p view.tmp", "not a regular file"},
                    Planted{"Directory", "mkdir view.tmp", "test -d view.tmp", "Is a directory"},
                    // Whoever owns it may hold it open, and would write into the executable it became.
                    Planted{"AnotherUsersFile", "echo theirs >view.tmp && chmod 666 view.tmp && chown nobody view.tmp",
                            "test \"$(cat view.tmp)\" = theirs", "it belongs to another user"},
                    // Run as ./view.tmp: the running executable is never opened for writing.
                    Planted{"TheExecutable", "mv myshow view.tmp", "test -x view.tmp", "Text file busy", "view.tmp"}),
    [](const testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });

TEST_F(Modes, AFullDiskLeavesTheExecutableAsItWas) {
    // Room for the executable and its new copy, not for the picture as well.
    const std::string small = dir + "/small";
    // The executable and its copy each take the core and 5000 bytes, which leaves about 65536 -
    // 10000 = 55536 bytes for a picture of 1 MiB. So the disk fills up in the middle of the
    // picture, after some progress was shown.
    if (!mountTmpfs(small, long(core().size()) * 2 + 64 * 1024)) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string before = core() + picture(5000, 9);
    std::string smallExe = placeExe(small, picture(5000, 9));
    spit(dir + "/big.lbm", picture(1 << 20, 10));
    Outcome r = run(smallExe + " -a " + dir + "/big.lbm", small);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot append to " + smallExe + ": No space left on device\n");
    EXPECT_TRUE(r.out.starts_with(banner() + sizeLine() + "Appending File " + dir + "/big.lbm to " + smallExe + "\n"));
    // The output breaks off at a progress count, with no closing line after it.
    EXPECT_TRUE(r.out.ends_with("  \r"));
    EXPECT_EQ(slurp(smallExe), before);
    EXPECT_EQ(statOf(smallExe).st_mode & 07777, 0751u);
    EXPECT_EQ(entries(small), std::vector<std::string>{"myshow"});

    // No room even for the copy of the executable: nothing is read.
    spit(small + "/filler", pattern(core().size() + 32 * 1024, 11));
    r = run(smallExe + " -a " + dir + "/big.lbm", small);
    EXPECT_EQ(r.status, 1);
    // No file is announced, since the copy of the executable comes before the first picture.
    EXPECT_EQ(r.out, banner() + sizeLine());
    EXPECT_EQ(r.err, "Cannot append to " + smallExe + ": No space left on device\n");
    EXPECT_EQ(slurp(smallExe), before);
    EXPECT_EQ(entries(small), (std::vector<std::string>{"filler", "myshow"}));
}

TEST_F(Modes, AFullDiskForViewTmpLeavesTheExecutableAsItWas) {
    const std::string small = dir + "/small";
    // view.tmp is made in the current directory, so it is this small file system that fills up,
    // while the executable lies on another. The test relies on a core larger than 64 KiB.
    if (!mountTmpfs(small, 64 * 1024)) GTEST_SKIP() << "cannot mount a tmpfs here";
    spit(exe, core() + pattern(3000, 12));
    Outcome r = run(exe + " -c", small);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot write view.tmp: No space left on device\n");
    EXPECT_TRUE(r.out.starts_with(banner() + stripStart(exe)));
    EXPECT_TRUE(r.out.ends_with(stripDone));
    // The old executable may be removed only once view.tmp is complete, so a failed copy must not
    // get as far as that message.
    EXPECT_EQ(r.out.find("Removing"), std::string::npos);
    EXPECT_EQ(slurp(exe), core() + pattern(3000, 12));
    // The part of view.tmp that was written is gone too.
    EXPECT_TRUE(entries(small).empty());
}

TEST_F(Modes, StripFromAnotherFileSystemThanTheExecutable) {
    const std::string elsewhere = dir + "/elsewhere";
    if (!mountTmpfs(elsewhere, 16 << 20)) GTEST_SKIP() << "cannot mount a tmpfs here";
    spit(exe, core() + pattern(9000, 13));
    // rename cannot move a file between file systems, so the core has to be copied over to the
    // executable's directory. The output is the same as for a plain rename.
    Outcome r = run(exe + " -c", elsewhere);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + stripStart(exe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(exe), core());
    EXPECT_EQ(statOf(exe).st_mode & 07777, 0751u);
    EXPECT_TRUE(entries(elsewhere).empty());
    // "elsewhere" is just the mount point; no helper file from the copying is left beside the
    // executable.
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"elsewhere", "myshow"}));
}

TEST_F(Modes, StripFailingToBringViewTmpOverKeepsBoth) {
    // The executable's file system has no room for a copy of the core.
    const std::string small = dir + "/small";
    const std::string before = core() + pattern(20000, 14);
    // Beside the executable 16 KiB stay free, less than the core needs. view.tmp itself is made in
    // the user's directory, where there is room, so the failure comes only when it is brought
    // over.
    if (!mountTmpfs(small, long(before.size()) + 16 * 1024)) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string smallExe = placeExe(small, pattern(20000, 14));
    Outcome r = run(smallExe + " -c");
    EXPECT_EQ(r.status, 1);
    // Standard output reads as in a successful run; the failure shows in the error message and the
    // status.
    EXPECT_EQ(r.out, banner() + stripStart(smallExe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(r.err, "Cannot rename view.tmp to " + smallExe +
                         ": No space left on device; view.tmp keeps the stripped program\n");
    EXPECT_EQ(slurp(smallExe), before);
    // The stripped program is whole and can still be put in place by hand, so it is not cleaned up
    // as a half-written one would be.
    EXPECT_EQ(slurp(dir + "/view.tmp"), core());
    EXPECT_EQ(entries(small), std::vector<std::string>{"myshow"});
}

TEST_F(Modes, AnExecutableThatCannotBeReplaced) {
    const std::string ro = dir + "/ro";
    if (!mountTmpfs(ro, 16 << 20)) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string roExe = placeExe(ro, pattern(2000, 15));
    // Made read-only after the executable was placed, as nothing can be written there afterwards.
    if (mount("tmpfs", ro.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) GTEST_SKIP() << "cannot remount";
    spit(dir + "/a.lbm", picture(400, 16));
    Outcome r = run(roExe + " -a a.lbm");
    EXPECT_EQ(r.status, 1);
    // The append fails before the first picture is announced, because its new file is made beside
    // the executable.
    EXPECT_EQ(r.out, banner() + sizeLine());
    EXPECT_EQ(r.err, "Cannot append to " + roExe + ": Read-only file system\n");
    r = run(roExe + " -c");
    EXPECT_EQ(r.status, 1);
    // Written out instead of using stripReplace, because the run stops at the removal. view.tmp
    // lies in the writable directory, so the countdown before it is complete.
    EXPECT_EQ(r.out, banner() + stripStart(roExe) + stripCountdown() + "Removing old executable...\n" + stripDone);
    EXPECT_EQ(r.err, "Cannot remove " + roExe + ": Read-only file system; view.tmp keeps the stripped program\n");
    EXPECT_EQ(slurp(roExe), core() + pattern(2000, 15));
    EXPECT_EQ(slurp(dir + "/view.tmp"), core());
}

// Both tests that start a show without pictures expect this text. The path appears twice: as the
// file that lacks pictures and in the command to type.
std::string noPictures(const std::string& exe) {
    return "No pictures are appended to " + exe + ": add some with \"" + exe +
           " -a PICTURE.lbm...\", or make a show with mkshow\n";
}

TEST_F(Modes, ABareProgramSaysHowToAddPictures) {
    for (const std::string& behind : {std::string(), std::string("abc")}) {  // 3 bytes hold no FORM
        spit(exe, core() + behind);
        Outcome r = run("timeout 10 ./myshow");
        // Status 2 sets a show without pictures apart from failures such as an unreadable file,
        // which give 1.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner());
        EXPECT_EQ(r.err, noPictures(exe));
    }
}

// An execute-only copy run by another user: the system runs it, but it
// cannot read itself.
TEST_F(Modes, AnOwnFileThatCannotBeReadIsSaidInEveryModeThatNeedsIt) {
    if (otherUser().empty()) GTEST_SKIP() << "no second user (nobody) on this machine";
    // Others may execute the file but not read it, so the system starts it and its own attempt to
    // open it fails.
    chmod(exe.c_str(), 0711);
    spit(dir + "/a.lbm", picture(300, 17));
    const std::string start = "Cannot read its own file " + exe + " (Permission denied): ";
    const std::pair<const char*, std::string> runs[] = {
        {"timeout 10 ./myshow", start + "the pictures inside cannot be shown"},
        {"./myshow -a a.lbm", start + "nothing can be appended to it"},
        {"./myshow -c", start + "it cannot be stripped"},
    };
    for (const auto& [command, err] : runs) {
        Outcome r = run(asOtherUser(command));
        EXPECT_EQ(r.status, 1) << command;
        // The banner stands alone: the failure comes before the size line of -a and the first
        // strip message.
        EXPECT_EQ(r.out, banner()) << command;
        EXPECT_EQ(r.err, err + "\n") << command;
        EXPECT_EQ(slurp(exe), core()) << command;
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.lbm", "myshow"})) << command;
    }
}

// Without /proc, the program is found by the name the system executed.
TEST_F(Modes, WithoutProcTheOwnFileIsStillFound) {
    // A trial run, since making a mount namespace takes rights that the tests may not have.
    if (run("unshare --mount --propagation private true").status != 0) GTEST_SKIP() << "no mount namespaces here";
    spit(dir + "/a.lbm", picture(300, 18));
    auto withoutProc = [&](const std::string& command) {
        // Private propagation keeps the unmounting inside the namespace, so the machine's own
        // /proc stays. If /proc/self still exists, the chain stops before the command and the
        // status fails the test. The command stands between single quotes and so must hold none
        // itself.
        return run("unshare --mount --propagation private sh -c 'umount -l /proc && ! test -e /proc/self && " +
                   command + "'");
    };
    Outcome r = withoutProc("timeout 10 ./myshow");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, noPictures(exe));
    r = withoutProc("./myshow -a a.lbm");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, banner() + sizeLine() + appendLines("a.lbm", exe, 300) + appendDone);
    EXPECT_EQ(slurp(exe), core() + picture(300, 18));
    // Started by a path with ".." in it, the program must still report the plain path of its file.
    r = withoutProc("../user/myshow -c");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + stripStart(exe) + stripCountdown() + stripReplace + stripDone);
    EXPECT_EQ(slurp(exe), core());
}

}  // namespace
